/*
 * Writes JPEG files into a scratch directory, reads them back and checks both the pixels and the
 * refusals. Generated gradients supply the pictures, and damaged inputs are made by patching or
 * cutting the bytes of a good file. Failed reads must return false and leave the output image
 * unloaded, even when it held a picture before. Standard output is captured around reads whose log
 * text is checked.
 */
#include "base/jpeg.h"

#include "base/image.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

namespace {

// A smooth picture, so the comparison after compression can be tight.
LRV_Image Gradient(int w, int h, int channels)
{
    LRV_Image image;
    // The low part of the format holds the channel count minus one, so 3 channels give 0x70002.
    image.Reset(w, h, 0x70000 | (channels - 1));
    // The 24 x 16 picture with 3 channels peaks at 40 + 92 + 45 + 40 = 217, so no value wraps and
    // the picture stays smooth. Larger sizes can wrap past 255; the 64 x 48 one does, but its
    // pixels are not compared.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                image.Row(y)[x * channels + c] = uint8_t(40 + x * 4 + y * 3 + c * 20);
    return image;
}

// Walks the storage of a, so b must hold at least as many bytes; the caller asserts equal sizes
// first. An image that borrows its pixels has empty storage and would give 0.
int MaxDifference(const LRV_Image& a, const LRV_Image& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.storage.size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

} // namespace

TEST(Jpeg, WriteThenReadStaysClose)
{
    ScratchDir dir;
    for (int channels : {1, 3}) {
        LRV_Image image = Gradient(24, 16, channels);
        std::string path = dir.File("g.jpg");
        ASSERT_TRUE(WriteJPEG(path.c_str(), image));

        LRV_Image back;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(ReadJPEG(path.c_str(), &back));
        std::string log = testing::internal::GetCapturedStdout();
        // The numbers in the log prefix vary, hence a pattern. It must match the whole output, so
        // an extra warning line fails the test too.
        EXPECT_TRUE(std::regex_match(
            log, std::regex(R"(\[Log: \d+-\d+\] JPEG : w 24 : h 16 : samples )" + std::to_string(channels) + "\n")))
            << log;
        EXPECT_EQ(back.format, image.format);
        ASSERT_EQ(back.storage.size(), image.storage.size());
        EXPECT_LE(MaxDifference(image, back), 4) << channels;
    }
}

// The stream writer gives the file writer's bytes and refuses what it cannot
// write before writing anything.
TEST(Jpeg, StreamWriterMatchesTheFileWriter)
{
    ScratchDir dir;
    const LRV_Image image = Gradient(9, 5, 3);
    const std::string byPath = dir.File("path.jpg"), byStream = dir.File("stream.jpg");
    ASSERT_TRUE(WriteJPEG(byPath.c_str(), image));
    FILE* f = std::fopen(byStream.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(WriteJPEGStream(f, image));
    LRV_Image rgba;
    rgba.Reset(2, 2, LRV_IMAGE_RGBA8);
    // The refused picture goes to the stream that already holds a good one, so a stray byte would
    // show up in the comparison below.
    EXPECT_FALSE(WriteJPEGStream(f, rgba));
    EXPECT_FALSE(WriteJPEGStream(nullptr, image));
    // Closing flushes the buffered bytes, which must be on file before they are read back.
    std::fclose(f);
    EXPECT_EQ(ReadFileBytes(byStream), ReadFileBytes(byPath));
}

TEST(Jpeg, RefusedFormatsCreateNoFile)
{
    ScratchDir dir;
    struct Case {
        const char* name;
        int format;
    } cases[] = {
        {"rgba", LRV_IMAGE_RGBA8},
        {"grey and alpha", 0x70001},
        {"16-bit", LRV_IMAGE_RGB16},
        {"float", LRV_IMAGE_RGB32F},
    };
    for (const Case& c : cases) {
        LRV_Image image;
        image.Reset(4, 4, c.format);
        std::string path = dir.File(std::string(c.name) + ".jpg");
        EXPECT_FALSE(WriteJPEG(path.c_str(), image)) << c.name;
        // A missing file shows that the format is checked before the path is opened for writing.
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
    LRV_Image empty;
    EXPECT_FALSE(WriteJPEG(dir.File("empty.jpg").c_str(), empty));
    EXPECT_FALSE(std::filesystem::exists(dir.File("empty.jpg")));
}

TEST(Jpeg, DamagedFilesNeverEndTheProgram)
{
    ScratchDir dir;
    LRV_Image image = Gradient(64, 48, 3);
    std::string good = dir.File("good.jpg");
    ASSERT_TRUE(WriteJPEG(good.c_str(), image));
    const std::string bytes = ReadFileBytes(good);

    // Oversized frame header: patch the start-of-frame sizes to 60000 x 60000.
    std::string huge = bytes;
    size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // After the two marker bytes come a two-byte length and one precision byte, so height starts
    // at offset 5 and width at 7, high byte first. 0xEA60 is 60000.
    huge[sof + 5] = char(0xEA);
    huge[sof + 6] = char(0x60);
    huge[sof + 7] = char(0xEA);
    huge[sof + 8] = char(0x60);

    // Bytes before the frame header stay intact. The second byte hit is the high byte of the
    // width, which turns 64 into 0xFF40, or 65344.
    std::string garbled = bytes;
    for (size_t i = sof; i < garbled.size(); i += 7)
        garbled[i] = char(0xFF);

    struct Case {
        const char* name;
        std::string bytes;
    } failing[] = {
        {"empty", ""},
        {"start marker only", bytes.substr(0, 2)},
        {"truncated header", bytes.substr(0, sof + 4)},
        {"not a jpeg", "\x89PNG\r\n\x1a\n and more"},
        {"oversized header", huge},
        {"garbled", garbled},
    };
    for (const Case& c : failing) {
        std::string path = dir.Write("bad.jpg", c.bytes);
        LRV_Image out;
        // The output starts out loaded, so the check below proves that a failed read clears it.
        out.Reset(2, 2, LRV_IMAGE_RGB8);
        EXPECT_FALSE(ReadJPEG(path.c_str(), &out)) << c.name;
        EXPECT_FALSE(out.IsLoaded()) << c.name;
    }

    // Pixel data cut short: the library pads the missing rows and warns; the
    // read completes with the full size.
    std::string path = dir.Write("cut.jpg", bytes.substr(0, bytes.size() * 2 / 3));
    LRV_Image out;
    EXPECT_TRUE(ReadJPEG(path.c_str(), &out));
    EXPECT_EQ(out.width, 64);
    EXPECT_EQ(out.height, 48);

    // The output still holds the 64 x 48 picture here, and failing to open a file must clear that
    // as well.
    EXPECT_FALSE(ReadJPEG(dir.File("missing.jpg").c_str(), &out));
    EXPECT_FALSE(out.IsLoaded());
}

TEST(Jpeg, HeadersTheDataCannotFillAreRefusedBeforeAllocating)
{
    ScratchDir dir;
    // A small grey picture whose frame header is made to claim 10263 x 45096
    // (441 MiB of samples) with a few hundred bytes of data.
    std::string small = dir.File("small.jpg");
    ASSERT_TRUE(WriteJPEG(small.c_str(), Gradient(16, 16, 1)));
    std::string lying = ReadFileBytes(small);
    size_t sof = lying.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    const int w = 10263, h = 45096;
    // 45096 is 0xB028 and 10263 is 0x2817, stored high byte first with the height in front.
    lying[sof + 5] = char(h >> 8);
    lying[sof + 6] = char(h & 0xFF);
    lying[sof + 7] = char(w >> 8);
    lying[sof + 8] = char(w & 0xFF);
    std::string path = dir.Write("lying.jpg", lying);
    LRV_Image out;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadJPEG(path.c_str(), &out));
    std::string log = testing::internal::GetCapturedStdout();
    // The exact message ties the refusal to the data length check rather than to a failed
    // allocation.
    EXPECT_EQ(log, "[Error] JPEG : too little data for 10263 x 45096\n");
    EXPECT_TRUE(out.storage.empty());

    // A large flat picture needs a few bits per block and loads.
    LRV_Image flat;
    // Reset leaves the pixels zero. The picture has 65536 blocks of 8 x 8, so a check that
    // expected too many bytes per block would refuse it.
    flat.Reset(2048, 2048, LRV_IMAGE_GREY8);
    path = dir.File("flat.jpg");
    ASSERT_TRUE(WriteJPEG(path.c_str(), flat));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ReadJPEG(path.c_str(), &out));
    // The text is dropped, but the call is needed to end the capture.
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.width, 2048);
    EXPECT_EQ(out.pixels[2048 * 2048 - 1], 0);
}
