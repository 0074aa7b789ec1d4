/*
 * Writes small pictures and palettes to a scratch folder through the PNG, JPEG, HDR and ACT
 * plug-ins and checks size, format, row order and colour order of what comes back. Imports through
 * the PNG, JPEG and HDR plug-ins put the bottom row first, while PNG and JPEG exports write rows
 * in the order held, so importing and exporting again turns a picture over. Palette exports start
 * at colour 1 and give the last place to colour 0. Failed imports must return false and leave an
 * empty picture, even if it held one before.
 */
#include "io/plugin_act.h"
#include "io/plugin_hdr.h"
#include "io/plugin_jpeg.h"
#include "io/plugin_png.h"

#include "base/image.h"
#include "base/png.h"
#include "io_test_support.h"

#include <gtest/gtest.h>

namespace {

// Holds for 8-bit pictures of three or four channels only, as it reads three bytes from the
// pixel's start. Without a fourth channel alpha counts as 255, so RGB and RGBA results compare
// alike.
LRV_RGBA8 PixelAt(const LRV_Image& image, int x, int y)
{
    const uint8_t* p = image.Row(y) + x * image.bytesPerPixel;
    return LRV_RGBA8(p[0], p[1], p[2], image.channels > 3 ? p[3] : 255);
}

TEST(ImagePlugins, PngPaletteExportPutsColourOneFirstAndZeroLast)
{
    ScratchDir dir;
    QD_PaletteModel r = MakeRecord(LRV_Vec3i(2, 2, 2), {}); // no voxels: still written
    // An opaque, non-black colour 0 shows that the last pixel is written as transparent black and
    // not copied from the palette.
    r.palette.colours[0] = LRV_RGBA8(9, 8, 7, 255);
    const std::string path = dir.File("pal.png");
    ASSERT_TRUE(QD_Plugin_PNG().ExportModel(path.c_str(), "0", &r, nullptr));
    LRV_Image image;
    ASSERT_TRUE(ReadPNG(path.c_str(), &image));
    ASSERT_EQ(image.width, 256);
    ASSERT_EQ(image.height, 1);
    ASSERT_EQ(image.format, LRV_IMAGE_RGBA8);
    EXPECT_EQ(PixelAt(image, 0, 0), r.palette.colours[1]);
    EXPECT_EQ(PixelAt(image, 254, 0), r.palette.colours[255]);
    EXPECT_EQ(PixelAt(image, 255, 0), LRV_RGBA8(0, 0, 0, 0));
}

TEST(ImagePlugins, PngImportThenExportIsUpsideDown)
{
    ScratchDir dir;
    LRV_Image source;
    source.Reset(2, 3, LRV_IMAGE_RGBA8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) {
            uint8_t* p = source.Row(y) + 4 * x;
            // Red differs in every pixel, from 0 at (0, 0) to 21 at (1, 2), so a swapped row or
            // column cannot pass unseen.
            p[0] = uint8_t(10 * y + x), p[1] = 1, p[2] = 2, p[3] = 255;
        }
    const std::string first = dir.File("a.png"), second = dir.File("b.png");
    ASSERT_TRUE(QD_Plugin_PNG().ExportImage(first.c_str(), "", &source));
    LRV_Image imported;
    ASSERT_TRUE(QD_Plugin_PNG().ImportImage(first.c_str(), "", &imported));
    EXPECT_EQ(PixelAt(imported, 1, 0), PixelAt(source, 1, 2)); // the bottom row comes first
    ASSERT_TRUE(QD_Plugin_PNG().ExportImage(second.c_str(), "", &imported));
    LRV_Image plain;
    // Read with ReadPNG because the plug-in's import would turn the rows once more and give back
    // the source order.
    ASSERT_TRUE(ReadPNG(second.c_str(), &plain));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(PixelAt(plain, x, y), PixelAt(source, x, 2 - y));
}

TEST(ImagePlugins, JpegImportTurnsRowsAndExportKeepsThem)
{
    ScratchDir dir;
    LRV_Image source;
    source.Reset(16, 16, LRV_IMAGE_RGB8);
    for (int y = 8; y < 16; ++y) // bottom half white
        std::fill(source.Row(y), source.Row(y) + source.RowBytes(), uint8_t(255));
    const std::string path = dir.File("a.jpg");
    ASSERT_TRUE(QD_Plugin_JPEG().ExportImage(path.c_str(), "", &source));
    LRV_Image imported;
    ASSERT_TRUE(QD_Plugin_JPEG().ImportImage(path.c_str(), "", &imported));
    // JPEG is lossy, so the halves are told apart by wide limits instead of exact values.
    EXPECT_GT(PixelAt(imported, 8, 0).r, 200);
    EXPECT_LT(PixelAt(imported, 8, 15).r, 50);
    // The picture still holds the 16 x 16 import here, so a count of 0 proves that the failure
    // emptied it.
    EXPECT_FALSE(QD_Plugin_JPEG().ImportImage(dir.Write("bad.jpg", "not a picture").c_str(), "", &imported));
    EXPECT_EQ(imported.pixelCount, 0);
}

// An RGBE channel is mantissa / 256 * 2^(exponent - 128): 0x80 with exponent 0x81 gives 0.5 * 2 =
// 1.0, and with 0x80 gives 0.5.
TEST(ImagePlugins, HdrImportTurnsRowsAndExportIsRefused)
{
    // Two rows of one flat RGBE pixel each: the top row 1.0, the bottom row 0.5.
    const std::string file = std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 1\n") +
                             std::string("\x80\x80\x80\x81", 4) + std::string("\x80\x80\x80\x80", 4);
    ScratchDir dir;
    const std::string path = dir.Write("sky.hdr", file);
    LRV_Image image;
    ASSERT_TRUE(QD_Plugin_HDR().ImportImage(path.c_str(), "", &image));
    ASSERT_EQ(image.format, LRV_IMAGE_RGB32F);
    ASSERT_EQ(image.height, 2);
    // One pixel of three floats per row puts the red of the second row at index 3.
    const float* rows = reinterpret_cast<const float*>(image.pixels);
    EXPECT_FLOAT_EQ(rows[0], 0.5f); // bottom row first
    EXPECT_FLOAT_EQ(rows[3], 1.0f);
    EXPECT_FALSE(QD_Plugin_HDR().ExportImage(dir.File("out.hdr").c_str(), "", &image));
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.hdr")));
    // Without its last two bytes the file ends inside the second pixel.
    EXPECT_FALSE(QD_Plugin_HDR().ImportImage(dir.Write("cut.hdr", file.substr(0, file.size() - 2)).c_str(), "",
                                             &image));
    EXPECT_EQ(image.pixelCount, 0);
}

TEST(ImagePlugins, ActPaletteExportIs768BytesEndingInColourZero)
{
    ScratchDir dir;
    QD_PaletteModel r = MakeRecord(LRV_Vec3i(1, 1, 1), {});
    r.palette.colours[0] = LRV_RGBA8(1, 2, 3, 0);
    const std::string path = dir.File("p.act");
    ASSERT_TRUE(QD_Plugin_ACT().ExportModel(path.c_str(), "0", &r, nullptr));
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 768u);
    EXPECT_EQ(bytes.substr(765), std::string("\x01\x02\x03", 3));

    LRV_Image image;
    ASSERT_TRUE(QD_Plugin_ACT().ImportImage(path.c_str(), "", &image));
    ASSERT_EQ(image.width, 256);
    ASSERT_EQ(image.format, LRV_IMAGE_RGB8);
    for (int i = 0; i < 256; ++i) {
        // Entry i holds colour i + 1, and entry 255 wraps to colour 0, whose triple starts at byte
        // 765. The file has no alpha, hence the 255 in the comparison.
        const LRV_RGBA8 c = r.palette.colours[size_t((i + 1) % 256)];
        ASSERT_EQ(PixelAt(image, i, 0), LRV_RGBA8(c.r, c.g, c.b, 255)) << i;
    }
}

TEST(ImagePlugins, ActImportSizes)
{
    struct Case {
        size_t bytes;
        bool ok;
        int width;
    };
    // Widths above the largest picture side any picture reader accepts are
    // refused, whatever bytes trail the last triple.
    const int most = LRV_IMAGE_MAX_FILE_SIDE;
    // The width is the byte count divided by 3, rounded down: 772 bytes give 257 colours and one
    // spare byte. One or two bytes are accepted as a picture of width 0, but an empty file is
    // refused.
    const Case cases[] = {{772, true, 257},
                          {2, true, 0},
                          {1, true, 0},
                          {0, false, 0},
                          {768, true, 256},
                          {size_t(most) * 3, true, most},
                          {size_t(most) * 3 + 2, true, most},
                          {size_t(most + 1) * 3, false, 0},
                          {size_t(most + 1) * 3 + 1, false, 0}};
    ScratchDir dir;
    for (const Case& c : cases) {
        std::string file(c.bytes, '\0');
        for (size_t i = 0; i < c.bytes; ++i)
            file[i] = char(i * 7);
        LRV_Image image;
        image.Reset(4, 4, LRV_IMAGE_RGBA8); // a previous picture is emptied first
        EXPECT_EQ(QD_Plugin_ACT().ImportImage(dir.Write("x.act", file).c_str(), "", &image), c.ok) << c.bytes;
        EXPECT_EQ(image.width, c.width) << c.bytes;
        EXPECT_EQ(image.pixelCount, int64_t(c.width)) << c.bytes;
        if (c.width == 257) {
            // Pixel 256 starts at byte 768; the fill pattern wraps at 256, so its channels are 0,
            // 7 and 14.
            EXPECT_EQ(PixelAt(image, 256, 0), LRV_RGBA8(uint8_t(768 * 7), uint8_t(769 * 7), uint8_t(770 * 7), 255));
        }
    }
    LRV_Image image;
    EXPECT_FALSE(QD_Plugin_ACT().ImportImage(dir.File("missing.act").c_str(), "", &image));
}

TEST(ImagePlugins, ActImageExportTakesEightBitRgbAndRgbaOnly)
{
    ScratchDir dir;
    struct Case {
        int format;
        bool ok;
    };
    const Case cases[] = {{LRV_IMAGE_RGB8, true},    {LRV_IMAGE_RGBA8, true},  {LRV_IMAGE_GREY8, false},
                          {LRV_IMAGE_RGB16, false},  {LRV_IMAGE_RGBA16, false}, {LRV_IMAGE_RGB32F, false}};
    for (const Case& c : cases) {
        LRV_Image image;
        image.Reset(256, 1, c.format);
        for (int64_t i = 0; i < image.pixelCount * image.bytesPerPixel; ++i)
            image.pixels[i] = uint8_t(i);
        const std::string path = dir.File("e.act");
        // The cases share one path, so a file left by an accepted format would make a refused one
        // look written.
        std::filesystem::remove(path);
        EXPECT_EQ(QD_Plugin_ACT().ExportImage(path.c_str(), "", &image), c.ok) << std::hex << c.format;
        if (!c.ok) {
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        const std::string bytes = ReadFileBytes(path);
        // Output byte 3 is the red of the second pixel, which lies at source byte 3 in RGB and 4
        // in RGBA.
        ASSERT_EQ(bytes.size(), 768u);
        // The alpha byte of each pixel is dropped.
        EXPECT_EQ(uint8_t(bytes[3]), c.format == LRV_IMAGE_RGBA8 ? 4 : 3);
    }
}

} // namespace
