/*
 * Writes small pictures as PNG files into a scratch folder, reads them back and compares format,
 * size and raw bytes. Input the reader must refuse is either cut from a good file or put together
 * chunk by chunk by the helpers below, which compute real CRCs so that only the claimed size is at
 * odds with the data. The reader and writer report on stdout, so tests that check the log, or keep
 * it out of the way, capture stdout around the calls. Each test has its own ScratchDir, so no
 * files are shared between tests.
 */
#include "base/png.h"

#include "base/image.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <regex>

namespace {

// Call Reset on the image first, since the storage size bounds the loop. The step 37 is odd, so
// the values go through all 256 bytes before repeating: byte 0 is 11 and byte 7 is 270, which
// wraps to 14.
void FillPattern(LRV_Image& image)
{
    for (size_t i = 0; i < image.storage.size(); ++i)
        image.pixels[i] = uint8_t(i * 37 + 11);
}

// Appends the number with its high byte first, the order PNG uses: 60000 (0xEA60) becomes 00 00 EA
// 60.
void PutU32(std::string& s, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(char((v >> shift) & 0xFF));
}

// A PNG chunk with its length and CRC.
std::string Chunk(const char* type, const std::string& data)
{
    // The CRC covers the type and the data but not the length, so these two are joined first and
    // the length is put in front afterwards.
    std::string body = std::string(type, 4) + data;
    std::string out;
    PutU32(out, uint32_t(data.size()));
    out += body;
    PutU32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    return out;
}

// Signature and header of a PNG whose header claims the given size; no pixel data.
std::string PngHeaderOnly(uint32_t w, uint32_t h, char depth = 8, const std::string& idat = "")
{
    std::string ihdr;
    PutU32(ihdr, w);
    PutU32(ihdr, h);
    // The explicit length 4 keeps the zero bytes, at the first of which a plain C string would
    // end. With two sizes of four bytes and the depth byte this makes the 13 bytes of an IHDR.
    ihdr += std::string(1, depth) + std::string("\x06\x00\x00\x00", 4); // RGBA, no interlace
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", idat) + Chunk("IEND", "");
}

// n zero bytes as a zlib stream.
std::string Deflated(size_t n)
{
    std::string zeros(n, '\0');
    // On the way in, size is the room available in out; compress overwrites it with the bytes
    // really used, and the resize then cuts off the unused tail.
    uLongf size = compressBound(uLong(n));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(zeros.data()), uLong(n));
    out.resize(size);
    return out;
}

} // namespace

TEST(Png, EightBitRoundTripsAreExact)
{
    ScratchDir dir;
    // Two channels are left out because such a file does not come back in its own format; the next
    // test covers it.
    for (int channels : {1, 3, 4}) {
        LRV_Image image;
        // The low part of the format holds the channel count less one, so 1, 3 and 4 channels give
        // 0x70000, 0x70002 and 0x70003.
        image.Reset(7, 5, 0x70000 | (channels - 1));
        FillPattern(image);
        std::string path = dir.File(std::to_string(channels) + "-channels.png");
        ASSERT_TRUE(WritePNG(path.c_str(), image)) << channels;

        LRV_Image back;
        ASSERT_TRUE(ReadPNG(path.c_str(), &back)) << channels;
        EXPECT_EQ(back.format, image.format);
        EXPECT_EQ(back.width, 7);
        EXPECT_EQ(back.height, 5);
        // Must stop the test on a mismatch, or memcmp would read past the shorter buffer.
        ASSERT_EQ(back.storage.size(), image.storage.size());
        EXPECT_EQ(0, std::memcmp(back.pixels, image.pixels, image.storage.size())) << channels;
    }
}

TEST(Png, GreyWithAlphaLoadsAsOneGreyChannel)
{
    ScratchDir dir;
    LRV_Image image;
    image.Reset(4, 2, 0x70001);
    // Grey stands in the even bytes and alpha in the odd ones. The largest grey is 7 * 30 = 210,
    // so nothing wraps and the loop below can compare with i * 30 directly.
    for (int i = 0; i < 8; ++i) {
        image.pixels[2 * i] = uint8_t(i * 30);
        image.pixels[2 * i + 1] = 255;
    }
    std::string path = dir.File("ga.png");
    ASSERT_TRUE(WritePNG(path.c_str(), image));

    LRV_Image back;
    ASSERT_TRUE(ReadPNG(path.c_str(), &back));
    EXPECT_EQ(back.format, LRV_IMAGE_GREY8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(back.pixels[i], i * 30);
}

TEST(Png, SixteenBitFilesLoadWithSixteenBitSamples)
{
    ScratchDir dir;
    for (int format : {LRV_IMAGE_GREY16, LRV_IMAGE_RGB16, LRV_IMAGE_RGBA16}) {
        LRV_Image image;
        image.Reset(3, 2, format);
        auto* samples = reinterpret_cast<uint16_t*>(image.pixels);
        // Six pixels times the channels: 24 samples for RGBA. The last pattern value, 23 * 4099 +
        // 7 = 94284, wraps to 28748. High and low bytes mostly differ, so samples that came back
        // with swapped bytes would fail the comparison.
        const int64_t n = image.loadedPixelCount * image.channels;
        for (int64_t i = 0; i < n; ++i)
            samples[i] = uint16_t(i * 4099 + 7);
        if (image.channels == 4)
            for (int64_t p = 0; p < image.loadedPixelCount; ++p)
                samples[p * 4 + 3] = 65535; // opaque: linear samples are stored associated with alpha
        std::string path = dir.File("w.png");
        ASSERT_TRUE(WritePNG(path.c_str(), image));

        LRV_Image back;
        ASSERT_TRUE(ReadPNG(path.c_str(), &back));
        EXPECT_EQ(back.format, format);
        EXPECT_EQ(back.bytesPerPixel, image.bytesPerPixel);
        ASSERT_EQ(back.storage.size(), image.storage.size());
        EXPECT_EQ(0, std::memcmp(back.pixels, image.pixels, image.storage.size())) << std::hex << format;
    }
}

TEST(Png, ReadAndWriteLogTheirFormat)
{
    ScratchDir dir;
    LRV_Image image;
    image.Reset(3, 2, LRV_IMAGE_RGBA8);
    std::string path = dir.File("log.png");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(WritePNG(path.c_str(), image));
    LRV_Image back;
    ASSERT_TRUE(ReadPNG(path.c_str(), &back));
    std::string out = testing::internal::GetCapturedStdout();
    // The line breaks inside the raw string are part of the pattern, and regex_match must cover
    // the whole output, so an extra log line fails too. Alpha is counted apart: an RGBA picture
    // logs 3 samples and alpha 1.
    std::regex expected(R"(\[Log: \d+-\d+\] PNG write : w 3 : h 2 : samples 3 : alpha 1 : bits 8 : map 0 : bgr 0 : a1 0
\[Log: \d+-\d+\] PNG read : w 3 : h 2 : samples 3 : alpha 1 : bits 8 : map 0 : bgr 0 : a1 0
)");
    EXPECT_TRUE(std::regex_match(out, expected)) << out;
}

TEST(Png, RefusedWriteLeavesAnExistingFileAlone)
{
    ScratchDir dir;
    std::string path = dir.Write("keep.png", std::string("precious"));
    LRV_Image floats;
    floats.Reset(2, 2, LRV_IMAGE_RGB32F);
    EXPECT_FALSE(WritePNG(path.c_str(), floats));

    LRV_Image empty;
    EXPECT_FALSE(WritePNG(path.c_str(), empty));

    LRV_Image fiveChannels;
    fiveChannels.Reset(2, 2, 0x70004);
    EXPECT_FALSE(WritePNG(path.c_str(), fiveChannels));

    // One look at the end covers the three refusals above: had one of them opened the file for
    // writing before checking the picture, the old content would be gone.
    EXPECT_EQ(ReadFileBytes(path), "precious");
    EXPECT_FALSE(WritePNG(dir.File("no/such/folder.png").c_str(), fiveChannels));
}

// The stream writer puts the same bytes into an open file and refuses a
// picture it cannot write before writing anything.
TEST(Png, StreamWriterMatchesTheFileWriter)
{
    ScratchDir dir;
    LRV_Image image;
    image.Reset(5, 3, LRV_IMAGE_RGBA8);
    FillPattern(image);
    const std::string byPath = dir.File("path.png"), byStream = dir.File("stream.png");
    ASSERT_TRUE(WritePNG(byPath.c_str(), image));
    FILE* f = std::fopen(byStream.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(WritePNGStream(f, image));
    LRV_Image floats;
    floats.Reset(2, 2, LRV_IMAGE_RGB32F);
    // Goes to the stream that already holds the good picture, so a single byte written before the
    // refusal would show in the file comparison at the end.
    EXPECT_FALSE(WritePNGStream(f, floats));
    EXPECT_FALSE(WritePNGStream(nullptr, image));
    testing::internal::GetCapturedStdout();
    // Closing flushes the buffered bytes, so it has to come before the file is read back.
    std::fclose(f);
    EXPECT_EQ(ReadFileBytes(byStream), ReadFileBytes(byPath));
}

TEST(Png, DamagedFilesFailCleanly)
{
    ScratchDir dir;
    LRV_Image image;
    image.Reset(32, 32, LRV_IMAGE_RGB8);
    FillPattern(image);
    std::string good = dir.File("good.png");
    ASSERT_TRUE(WritePNG(good.c_str(), image));
    std::string bytes = ReadFileBytes(good);

    // The cuts fall at different stages of reading: 8 bytes end after the signature, and 20 bytes
    // end inside the IHDR data, after the width (8 signature, 4 length, 4 type, 4 width).
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"signature only", bytes.substr(0, 8)},
        {"truncated header", bytes.substr(0, 20)},
        {"truncated pixels", bytes.substr(0, bytes.size() / 2)},
        {"not a png", "GIF89a and so on"},
        // Sizes libpng itself accepts but far beyond any picture we read.
        {"oversized header", PngHeaderOnly(60000, 60000)},
        {"zero width", PngHeaderOnly(0, 10)},
    };
    for (const Case& c : cases) {
        std::string path = dir.Write("bad.png", c.bytes);
        LRV_Image out;
        // Starts out loaded, so the checks below show that a failed read drops the old picture
        // instead of leaving it in place.
        out.Reset(2, 2, LRV_IMAGE_RGB8);
        EXPECT_FALSE(ReadPNG(path.c_str(), &out)) << c.name;
        EXPECT_FALSE(out.IsLoaded()) << c.name;
        EXPECT_EQ(out.pixels, nullptr) << c.name;
    }
    LRV_Image out;
    EXPECT_FALSE(ReadPNG(dir.File("missing.png").c_str(), &out));

    // The claimed size is refused before any pixel memory is taken.
    std::string path = dir.Write("huge.png", PngHeaderOnly(60000, 60000));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadPNG(path.c_str(), &out));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("PNG read : too little data for 60000 x 60000"), std::string::npos) << log;
}

TEST(Png, HeadersTheDataCannotFillAreRefusedBeforeAllocating)
{
    ScratchDir dir;
    // 8192 x 8192 16-bit RGBA is 512 MiB of pixels; a couple of hundred bytes
    // cannot hold even its filtered rows at deflate's best ratio.
    std::string lying = PngHeaderOnly(8192, 8192, 16, Deflated(4096));
    EXPECT_LT(lying.size(), 300u);
    std::string path = dir.Write("lying.png", lying);
    LRV_Image out;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadPNG(path.c_str(), &out));
    std::string log = testing::internal::GetCapturedStdout();
    // Compares the whole output, so the refusal must be the one and only line logged.
    EXPECT_EQ(log, "[Error] PNG read : too little data for 8192 x 8192\n");
    EXPECT_TRUE(out.storage.empty());

    // A large flat picture compresses about as well as deflate can and loads.
    LRV_Image flat;
    flat.Reset(4096, 4096, LRV_IMAGE_GREY8);
    path = dir.File("flat.png");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(WritePNG(path.c_str(), flat));
    // The picture has 16777216 bytes, so a ratio above 500 means a file of at most 33487 bytes.
    // The size check in the reader must still let such a file through, which is why its limit
    // cannot be much stricter than what deflate can reach.
    EXPECT_GT(flat.storage.size() / ReadFileBytes(path).size(), 500u);
    EXPECT_TRUE(ReadPNG(path.c_str(), &out));
    testing::internal::GetCapturedStdout();
    // Has to hold before the last pixel is indexed below.
    ASSERT_EQ(out.width, 4096);
    EXPECT_EQ(out.pixels[4096 * 4096 - 1], 0);
}
