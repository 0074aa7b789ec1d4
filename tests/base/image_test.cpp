/*
 * Exercises the image container: shaping by Reset, ownership of pixels, size limits and in-place
 * edits. Reset derives the layout from a format code and points the pixel pointer either at the
 * image's own storage or at memory supplied by the caller. Copies, moves and later resets must
 * keep that pointer consistent with whoever owns the bytes.
 */
#include "base/image.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Image, ResetDerivesSizesFromTheFormat)
{
    struct Case {
        int format, channels, bits, bytesPerPixel;
    } cases[] = {
        {LRV_IMAGE_GREY8, 1, 8, 1},   {LRV_IMAGE_RGB8, 3, 8, 3},   {LRV_IMAGE_RGBA8, 4, 8, 4},
        {LRV_IMAGE_GREY16, 1, 16, 2}, {LRV_IMAGE_RGBA16, 4, 16, 8}, {LRV_IMAGE_RGB32F, 3, 32, 12},
    };
    for (const Case& c : cases) {
        LRV_Image image;
        image.Reset(5, 3, c.format);
        EXPECT_EQ(image.channels, c.channels) << std::hex << c.format;
        EXPECT_EQ(image.bitsPerChannel, c.bits) << std::hex << c.format;
        EXPECT_EQ(image.bytesPerPixel, c.bytesPerPixel) << std::hex << c.format;
        EXPECT_EQ(image.depth, 1);
        EXPECT_EQ(image.pixelCount, 15);
        EXPECT_EQ(image.loadedPixelCount, 15);
        // Width x height x bytes per pixel: for RGB32F that is 5 x 3 x 12 = 180 bytes.
        ASSERT_EQ(image.storage.size(), size_t(15 * c.bytesPerPixel));
        EXPECT_EQ(image.pixels, image.storage.data());
        for (uint8_t b : image.storage)
            ASSERT_EQ(b, 0);
    }
}

TEST(Image, NegativeOrZeroSizeCountsAsNotLoaded)
{
    LRV_Image image;
    // The negative width is clamped to 0, which makes the pixel count 0 although the height is
    // valid.
    image.Reset(-4, 10, LRV_IMAGE_RGBA8);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.loadedPixelCount, 0);
    EXPECT_FALSE(image.IsLoaded());
}

TEST(Image, SameResetKeepsContentsAndOtherShapeClearsThem)
{
    LRV_Image image;
    image.Reset(2, 2, LRV_IMAGE_RGB8);
    // A marker byte shows whether a later Reset kept or cleared the buffer.
    image.pixels[5] = 77;
    uint8_t* before = image.pixels;
    image.Reset(2, 2, LRV_IMAGE_RGB8);
    EXPECT_EQ(image.pixels, before);
    EXPECT_EQ(image.pixels[5], 77);

    image.Reset(2, 2, LRV_IMAGE_RGBA8);
    EXPECT_EQ(image.pixels[5], 0);
    EXPECT_EQ(image.storage.size(), 16u);

    // Shrinking keeps the capacity for reuse.
    size_t capacity = image.storage.capacity();
    image.Reset(1, 1, LRV_IMAGE_GREY8);
    EXPECT_EQ(image.storage.capacity(), capacity);
}

TEST(Image, ExternalPixelsAreBorrowedNotCopied)
{
    uint8_t memory[2 * 2 * 4] = {};
    memory[0] = 9;
    LRV_Image image;
    image.Reset(2, 2, LRV_IMAGE_RGBA8, memory);
    EXPECT_EQ(image.pixels, memory);
    EXPECT_TRUE(image.storage.empty());
    EXPECT_TRUE(image.IsLoaded());

    // Copying a borrowed image copies the pointer, so the caller's memory must outlive both
    // images.
    LRV_Image copy = image;
    EXPECT_EQ(copy.pixels, memory);

    // Same shape without external pixels: the image switches to its own storage.
    image.Reset(2, 2, LRV_IMAGE_RGBA8);
    EXPECT_NE(image.pixels, memory);
    EXPECT_EQ(image.pixels, image.storage.data());
    EXPECT_EQ(image.pixels[0], 0);
    EXPECT_EQ(memory[0], 9);
}

TEST(Image, CopyOwnsItsPixels)
{
    LRV_Image image;
    image.Reset(3, 1, LRV_IMAGE_GREY8);
    image.pixels[1] = 42;
    LRV_Image copy = image;
    // Copying the members alone would leave the copy pointing into the source's storage.
    EXPECT_NE(copy.pixels, image.pixels);
    EXPECT_EQ(copy.pixels, copy.storage.data());
    EXPECT_EQ(copy.pixels[1], 42);

    LRV_Image moved = std::move(copy);
    EXPECT_EQ(moved.pixels, moved.storage.data());
    EXPECT_EQ(moved.pixels[1], 42);
    EXPECT_FALSE(copy.IsLoaded());
}

TEST(Image, ImpossibleAllocationLeavesTheImageEmpty)
{
    LRV_Image image;
    image.Reset(2, 2, LRV_IMAGE_RGB8);
    // This asks for 2^40 pixels of 8 bytes, 8 TiB in all, and the pixel count alone exceeds 32
    // bits. The failure must also drop the 2 x 2 picture held before.
    image.Reset(1 << 20, 1 << 20, LRV_IMAGE_RGBA16);
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
}

TEST(Image, FileSizeBounds)
{
    EXPECT_TRUE(ImageSizeAcceptable(1, 1, 4));
    EXPECT_TRUE(ImageSizeAcceptable(8192, 8192, 4));
    EXPECT_FALSE(ImageSizeAcceptable(0, 5, 4));
    EXPECT_FALSE(ImageSizeAcceptable(5, -1, 4));
    // Only 65536 bytes in total, so this is refused for the length of its side; the next case
    // comes to 10.8 billion bytes.
    EXPECT_FALSE(ImageSizeAcceptable(65536, 1, 1));
    EXPECT_FALSE(ImageSizeAcceptable(60000, 60000, 3));
}

TEST(Image, FlipVerticalOfOddHeightKeepsTheMiddleRow)
{
    LRV_Image image;
    image.Reset(2, 3, LRV_IMAGE_GREY8);
    const uint8_t rows[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(image.pixels, rows, sizeof rows);
    image.FlipVertical();
    const uint8_t flipped[] = {5, 6, 3, 4, 1, 2};
    EXPECT_EQ(0, std::memcmp(image.pixels, flipped, sizeof flipped));
}

TEST(Image, FixAlpha)
{
    LRV_Image image;
    image.Reset(3, 1, LRV_IMAGE_RGBA8);
    const uint8_t px[] = {100, 50, 20, 128, 10, 20, 30, 0, 200, 100, 50, 255};
    std::memcpy(image.pixels, px, sizeof px);

    image.FixAlpha(true);
    // Colours are divided by alpha and rounded down: 100 * 255 / 128 = 199.2 gives 199, and 50
    // gives 99. The pixel with alpha 0 keeps its colours, as there is nothing to divide by.
    const uint8_t unpremultiplied[] = {199, 99, 39, 128, 10, 20, 30, 0, 200, 100, 50, 255};
    EXPECT_EQ(0, std::memcmp(image.pixels, unpremultiplied, sizeof px));

    // With false, alpha becomes opaque and the colours stay, so 199 from the previous call
    // remains.
    image.FixAlpha(false);
    EXPECT_EQ(image.pixels[3], 255);
    EXPECT_EQ(image.pixels[7], 255);
    EXPECT_EQ(image.pixels[0], 199);

    // Three channels: nothing to fix.
    LRV_Image rgb;
    rgb.Reset(1, 1, LRV_IMAGE_RGB8);
    rgb.pixels[0] = 100;
    rgb.FixAlpha(true);
    rgb.FixAlpha(false);
    EXPECT_EQ(rgb.pixels[0], 100);
    EXPECT_EQ(rgb.pixels[2], 0);
}
