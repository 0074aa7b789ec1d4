/*
 * Feeds hand-built byte strings to the HDR reader through a scratch file and checks the decoded
 * floats, the header values and the printed log. The cases follow the reader's stages: header
 * lines, resolution, a size check against the file length, then flat or run-length pixels.
 * Failures up to the size check must leave the image unloaded, while failures during pixel
 * decoding leave it allocated at its full size. That difference is what many of the assertions
 * rely on.
 */
#include "base/hdr.h"

#include "base/image.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Takes ints so that values above 127 can be listed without narrowing errors; zero bytes are kept
// because the string carries its own length.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}

// Flat pixels: n copies of one RGBE quadruple.
std::string Flat(int n, std::initializer_list<int> rgbe)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += Bytes(rgbe);
    return s;
}

// The -7 seeds differ from the defaults of gamma 1 and exposure 0, so a test expecting those
// proves that the reader wrote them.
struct HdrResult {
    bool ok = false;
    LRV_Image image;
    float gammaExposure[2] = {-7, -7};
    std::string log;
};

HdrResult Read(const ScratchDir& dir, const std::string& bytes)
{
    HdrResult r;
    std::string path = dir.Write("in.hdr", bytes);
    // The reader reports through stdout, so capture has to start before the call and be collected
    // right after it, even when reading fails.
    testing::internal::CaptureStdout();
    r.ok = ReadHDR(path.c_str(), &r.image, r.gammaExposure);
    r.log = testing::internal::GetCapturedStdout();
    return r;
}

// Valid only for a loaded image with three floats per pixel; x and y are not checked.
const float* Pixel(const LRV_Image& image, int x, int y)
{
    return reinterpret_cast<const float*>(image.Row(y)) + x * 3;
}

} // namespace

TEST(Hdr, SmallFlatFile)
{
    ScratchDir dir;
    // A channel value is its byte times 2^(exponent - 136): 128 with exponent 128 gives 128 / 256
    // = 0.5. The third pixel has full mantissas but exponent 0, so it must still come out black.
    std::string pixels = Bytes({128, 64, 0, 128, 0, 0, 0, 0, 255, 255, 255, 0, 1, 2, 3, 137});
    HdrResult r = Read(dir, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n" + pixels);
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(r.image.format, LRV_IMAGE_RGB32F);
    EXPECT_EQ(r.image.width, 2);
    EXPECT_EQ(r.image.height, 2);
    EXPECT_FLOAT_EQ(r.gammaExposure[0], 1.0f);
    EXPECT_FLOAT_EQ(r.gammaExposure[1], 0.0f);
    const float* p = Pixel(r.image, 0, 0);
    EXPECT_FLOAT_EQ(p[0], 0.5f);
    EXPECT_FLOAT_EQ(p[1], 0.25f);
    EXPECT_FLOAT_EQ(p[2], 0.0f);
    EXPECT_FLOAT_EQ(Pixel(r.image, 0, 1)[0], 0.0f); // exponent 0 is black
    EXPECT_FLOAT_EQ(Pixel(r.image, 1, 1)[2], 6.0f);  // 3 * 2^(137-136)
    // The raw string ends in a real line break because the log line does. regex_match covers the
    // whole output, so any extra message fails the test.
    EXPECT_TRUE(std::regex_match(r.log, std::regex(R"(\[Log: \d+-\d+\] RGBE : w 2 : h 2 : gamma 1 : exposure 0
)")))
        << r.log;
}

TEST(Hdr, HeaderLines)
{
    ScratchDir dir;
    // None of these headers starts with the usual signature line, so the accepted ones also show
    // that it is not required. The case with a nul byte passes its length of 20 explicitly, since
    // a plain literal would stop at the nul.
    struct Case {
        const char* name;
        std::string header;
        bool ok;
        int width, height;
        float gamma, exposure;
    } cases[] = {
        {"axes either way round", "FORMAT=x\n\n+X 4 -Y 3\n", true, 4, 3, 1.0f, 0.0f},
        {"gamma in lower case with spaces", "gamma = 2.2\n\n-Y 3 +X 4\n", true, 4, 3, 2.2f, 0.0f},
        {"exposure and other keys", "SOFTWARE whatever 1.0\nEXPOSURE=-0.5\nVIEW= -vtv\n\n-Y 3 +X 4\n", true, 4, 3,
         1.0f, -0.5f},
        {"nul bytes dropped", std::string("GAM\0MA=2\n\n-Y 3 +X 4\n", 20), true, 4, 3, 2.0f, 0.0f},
        {"gamma without equals", "GAMMA 2.2\n\n-Y 3 +X 4\n", false, 0, 0, 0, 0},
        {"gamma without number", "GAMMA=x\n\n-Y 3 +X 4\n", false, 0, 0, 0, 0},
        {"line starting with a digit", "12 monkeys\n\n-Y 3 +X 4\n", false, 0, 0, 0, 0},
        {"line starting with punctuation", "=\n\n-Y 3 +X 4\n", false, 0, 0, 0, 0},
        {"carriage returns", "FORMAT=x\r\n\r\n-Y 3 +X 4\r\n", false, 0, 0, 0, 0},
        {"header cut short", "FORMAT=x\n", false, 0, 0, 0, 0},
        {"resolution line without newline", "FORMAT=x\n\n-Y 3 +X 4", false, 0, 0, 0, 0},
        {"axis without sign", "\nY 3 +X 4\n", false, 0, 0, 0, 0},
        {"unknown axis", "\n-Y 3 +Z 4\n", false, 0, 0, 0, 0},
        {"same axis twice", "\n-Y 3 -Y 4\n", false, 0, 0, 0, 0},
        {"negative size", "\n-Y -3 +X 4\n", false, 0, 0, 0, 0},
        {"zero size", "\n-Y 0 +X 4\n", false, 0, 0, 0, 0},
        {"fraction", "\n-Y 3.5 +X 4\n", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Twelve pixels fill a 4 by 3 image exactly, so a rejected case fails because of its
        // header and not for lack of data. Unequal sides expose swapped axes.
        HdrResult r = Read(dir, c.header + Flat(12, {1, 1, 1, 128}));
        EXPECT_EQ(r.ok, c.ok) << c.name << "\n" << r.log;
        if (!c.ok) {
            EXPECT_FALSE(r.image.IsLoaded()) << c.name;
            continue;
        }
        EXPECT_EQ(r.image.width, c.width) << c.name;
        EXPECT_EQ(r.image.height, c.height) << c.name;
        EXPECT_FLOAT_EQ(r.gammaExposure[0], c.gamma) << c.name;
        EXPECT_FLOAT_EQ(r.gammaExposure[1], c.exposure) << c.name;
    }
}

TEST(Hdr, RunLengthScanlines)
{
    ScratchDir dir;
    // Width 10, two rows. Row 0: R is a run of 10 x 128, G literals 0..9, B a run
    // of 4 and a run of 6, E a run of 10 x 129. Row 1: all zero exponents.
    std::string row0 = Bytes({2, 2, 0, 10}) + Bytes({128 + 10, 128}) + Bytes({10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) +
                       Bytes({128 + 4, 16, 128 + 6, 32}) + Bytes({128 + 10, 129});
    std::string row1 = Bytes({2, 2, 0, 10}) + Bytes({128 + 10, 5, 128 + 10, 5, 128 + 10, 5, 128 + 10, 0});
    HdrResult r = Read(dir, "#?RADIANCE\n\n-Y 2 +X 10\n" + row0 + row1);
    ASSERT_TRUE(r.ok) << r.log;
    EXPECT_EQ(r.image.width, 10);
    EXPECT_EQ(r.image.height, 2);
    // Exponent 129: factor 2^-7.
    EXPECT_FLOAT_EQ(Pixel(r.image, 0, 0)[0], 1.0f);
    EXPECT_FLOAT_EQ(Pixel(r.image, 7, 0)[1], 7.0f / 128.0f);
    // Pixels 3 and 4 straddle the border between the two blue runs, which catches a run that is
    // one too long or too short.
    EXPECT_FLOAT_EQ(Pixel(r.image, 3, 0)[2], 16.0f / 128.0f);
    EXPECT_FLOAT_EQ(Pixel(r.image, 4, 0)[2], 32.0f / 128.0f);
    EXPECT_FLOAT_EQ(Pixel(r.image, 9, 1)[0], 0.0f);
}

TEST(Hdr, RunLengthErrors)
{
    ScratchDir dir;
    const std::string head = "\n-Y 2 +X 10\n";
    // 138 is a run of 10, so this row is ten pixels of mantissa 1 and exponent 128. Placed first,
    // it moves the error into the second row.
    const std::string goodRow = Bytes({2, 2, 0, 10}) + Bytes({138, 1, 138, 1, 138, 1, 138, 128});
    // The two numbers in a count message are the packet's count and the room left in the channel:
    // after a run of 4, a literal of 7 meets only 6 free places.
    struct Case {
        const char* name;
        std::string body;
        const char* message;
    } cases[] = {
        {"packet overruns the row", Bytes({2, 2, 0, 10, 128 + 11, 1}), "RGBE : rle : run : invalid count : 11 10"},
        {"literal overruns the row", Bytes({2, 2, 0, 10, 128 + 4, 1, 7, 0}), "RGBE : rle : run : invalid count : 7 6"},
        {"zero count", Bytes({2, 2, 0, 10, 0, 1}), "RGBE : rle : run : invalid count : 0 10"},
        {"row header with another width", goodRow + Bytes({2, 2, 0, 9}), "RGBE : rle : width : 9"},
        {"row header cut short", goodRow + Bytes({2, 2}), "RGBE : rle : failed to read header"},
        {"packet cut short", Bytes({2, 2, 0, 10, 138}), "RGBE : Failed to read rle packet"},
        {"literal bytes missing", Bytes({2, 2, 0, 10, 5, 1, 2}), "RGBE : rle : failed to read non-run"},
    };
    for (const Case& c : cases) {
        HdrResult r = Read(dir, head + c.body);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.log.find(std::string("[Log: ")), std::string::npos) << c.name;
        // The appended newline makes the match run to the end of the line, so a longer number
        // cannot pass as the expected one.
        EXPECT_NE(r.log.find(std::string(c.message) + "\n"), std::string::npos) << c.name << "\n" << r.log;
        // The image keeps its size and whatever rows were decoded.
        EXPECT_EQ(r.image.width, 10) << c.name;
        EXPECT_EQ(r.image.height, 2) << c.name;
    }
    HdrResult partial = Read(dir, head + goodRow + Bytes({2, 2, 0, 10, 0, 1}));
    EXPECT_FALSE(partial.ok);
    // The second row fails on a zero count, yet the first stays readable: 1 * 2^(128 - 136) =
    // 1/256.
    EXPECT_FLOAT_EQ(Pixel(partial.image, 9, 0)[0], 1.0f / 256.0f);
}

TEST(Hdr, NarrowAndWideImagesAreReadFlat)
{
    ScratchDir dir;
    // Width 7 starts with bytes that would mark a run-length row; read flat anyway.
    HdrResult narrow = Read(dir, "\n-Y 1 +X 7\n" + Flat(7, {2, 2, 0, 129}));
    ASSERT_TRUE(narrow.ok) << narrow.log;
    EXPECT_FLOAT_EQ(Pixel(narrow.image, 6, 0)[0], 2.0f / 128.0f);

    // One past the largest run-length width. Taken as a row header, 2, 2, 1, 136 would claim width
    // 392 and fail, so success shows the row was read flat.
    std::string wide = "\n-Y 1 +X 32768\n" + Flat(32768, {2, 2, 1, 136});
    HdrResult r = Read(dir, wide);
    // The log is trimmed to keep a failure on this large input readable.
    ASSERT_TRUE(r.ok) << r.log.substr(0, 200);
    EXPECT_FLOAT_EQ(Pixel(r.image, 32767, 0)[2], 1.0f);

    // Width 8 with another first byte: flat.
    HdrResult flat8 = Read(dir, "\n-Y 1 +X 8\n" + Flat(8, {3, 2, 0, 136}));
    ASSERT_TRUE(flat8.ok) << flat8.log;
    EXPECT_FLOAT_EQ(Pixel(flat8.image, 0, 0)[0], 3.0f);

    // Flat data cut short fails without a message of its own.
    HdrResult cut = Read(dir, "\n-Y 2 +X 2\n" + Flat(3, {1, 1, 1, 128}));
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.image.width, 2);
}

TEST(Hdr, AbsurdSizesFailBeforeAllocating)
{
    ScratchDir dir;
    const char* headers[] = {
        "\n-Y 60000 +X 60000\n",     // billions of bytes of pixels from a few bytes of file
        "\n-Y 99999999999 +X 9\n",   // does not fit 32 bits
        "\n-Y 99999999999 +X 99999999999\n", // the product does not fit 64 bits either
        "\n-Y 4294967297 +X 1\n",    // wraps to 1 in 32-bit arithmetic
        "\n-Y 2000 +X 30000\n",      // run-length width, far too few bytes behind it
        "\n-Y 100000 +X 1\n",        // beyond any side we accept
    };
    for (const char* header : headers) {
        // 0x75 0x30 is 30000, so the 2000 by 30000 case gets a valid first row header and can only
        // be refused for its size. The other cases get the same 68 bytes.
        HdrResult r = Read(dir, header + Bytes({2, 2, 0x75, 0x30}) + Flat(16, {1, 1, 1, 1}));
        EXPECT_FALSE(r.ok) << header;
        // An unloaded image together with the size message shows that the refusal came before any
        // pixel storage was set up.
        EXPECT_FALSE(r.image.IsLoaded()) << header;
        EXPECT_NE(r.log.find("RGBE : size does not fit the file"), std::string::npos) << header << r.log;
    }
    LRV_Image image;
    // Left unset on purpose: gamma can only read as 1 if the defaults are written even when the
    // file cannot be opened.
    float ge[2];
    EXPECT_FALSE(ReadHDR(dir.File("missing.hdr").c_str(), &image, ge));
    EXPECT_FLOAT_EQ(ge[0], 1.0f);
}
