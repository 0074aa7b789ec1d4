#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/file.h"
#include "base/png.h"
#include "test_files.h"
#include "ui_fixture.h"

namespace {

// The atlas texels of a glyph, row by row.
std::vector<uint8_t> GlyphPixels(const UI_Glyph& g)
{
    std::vector<uint8_t> out;
    const UI_GlyphAtlas& a = UI_GlyphAtlas::Get();
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            out.push_back(a.bitmap[size_t(g.atlasY + y) * size_t(a.width) + size_t(g.atlasX + x)]);
    return out;
}

// A bitmap font image: each 32 x 32 cell filled with its own index + 1.
std::string WriteCellImage(int w, int h)
{
    LRV_Image img;
    img.Reset(w, h, LRV_IMAGE_RGB8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.Row(y) + x * 3;
            p[0] = uint8_t((y / 32) * (w / 32) + x / 32 + 1);
            p[1] = 200;
            p[2] = 100;
        }
    const std::string path = TestTempPath("ui_", "font.PNG");
    EXPECT_TRUE(WritePNG(path.c_str(), img));
    return path;
}

} // namespace

TEST_F(UIFonts, BitmapFontCellsByCodeUnit)
{
    const std::string path = WriteCellImage(64, 96);
    table().LoadFont(3, path, LRV_Vec2f(1, 1), false);
    ASSERT_TRUE(table().fonts[3].loaded);
    EXPECT_TRUE(table().fonts[3].isBitmap);
    EXPECT_EQ(table().ResolveFont(3), 3);

    table().CacheGlyphs(3, "\x05\x06");
    const UI_Font& f = table().fonts[3];
    const UI_Glyph* five = f.FindGlyph(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->width, 32);
    EXPECT_EQ(five->top, 32);
    EXPECT_EQ(five->advance, 32.0f);
    // Code 5: column 1, row 2 of two cells per row, i.e. cell index 5, value 6.
    EXPECT_EQ(GlyphPixels(*five), std::vector<uint8_t>(32 * 32, 6));
    EXPECT_EQ(f.FindGlyph(6), nullptr); // row 3 lies outside the image
}

TEST_F(UIFonts, BitmapFontSidesMustBeMultiplesOf32)
{
    const std::string path = WriteCellImage(100, 64);
    testing::internal::CaptureStdout();
    table().LoadFont(0, path, LRV_Vec2f(1, 1), false);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("[Error]"), std::string::npos); // no message
    EXPECT_FALSE(table().fonts[0].loaded);
    EXPECT_EQ(table().ResolveFont(0), -1);
}

TEST_F(UIFonts, FailuresAreReportedAndLeaveTheSlotEmpty)
{
    const std::string junk = TestTempPath("ui_", "junk.ttf");
    WriteFileBytes(junk, std::string("not a font at all"));
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        // The opener's reason first, then the font's own line.
        {"/nonexistent/font.png", "[Error] cannot read /nonexistent/font.png: No such file or directory\n"
                                  "[Error] [Font] failed to read font image: /nonexistent/font.png\n"},
        {"/nonexistent/font.ttf", "[Error] cannot read /nonexistent/font.ttf: No such file or directory\n"
                                  "[Error] [Font] failed to read freetype font: /nonexistent/font.ttf\n"},
        {junk, "[Error] [Font] Failed to load freetype font\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        table().LoadFont(0, c.path, LRV_Vec2f(1, 1), false);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_FALSE(table().fonts[0].loaded);
    }
    table().LoadFont(99, kDejaVuSans, LRV_Vec2f(1, 1), false); // outside the table: nothing
    EXPECT_EQ(table().fonts.size(), size_t(UI_FONT_SLOT_COUNT));
}

TEST_F(UIFonts, FreeTypeGlyphsAndSlotFallback)
{
    LoadSans(0);
    ASSERT_TRUE(table().fonts[0].loaded);
    EXPECT_EQ(table().fonts[0].baseSize, 32.0f);
    EXPECT_EQ(table().ResolveFont(5), 0); // slot 5 is empty
    EXPECT_EQ(table().ResolveFont(-1), 0);
    table().CacheGlyphs(5, "A ");
    const UI_Font& f = table().fonts[0];
    const UI_Glyph* a = f.FindGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->height, 15);
    EXPECT_GT(a->advance, 15.0f);
    const UI_Glyph* space = f.FindGlyph(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->width, 0); // no cell for an empty bitmap
    EXPECT_EQ(space->atlasX, 0);
    EXPECT_GT(space->advance, 0.0f);
    // Something was drawn into A's cell.
    const std::vector<uint8_t> pixels = GlyphPixels(*a);
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), uint8_t(255)), 0);
    EXPECT_EQ(f.FindGlyph(0), nullptr);
}

// A slot's glyph table makes a page of 256 code units only when a glyph of it
// is cached: empty slots and pages never used hold no entries.
TEST_F(UIFonts, GlyphPagesAreMadeByTheGlyphsCachedInThem)
{
    LoadSans(0);
    const UI_Font& f = table().fonts[0];
    EXPECT_EQ(f.glyphs.Find('A'), nullptr);
    EXPECT_EQ(table().fonts[5].glyphs.Find('A'), nullptr); // an empty slot
    table().CacheGlyphs(0, "A");
    ASSERT_NE(f.glyphs.Find('A'), nullptr);
    EXPECT_EQ(f.glyphs.Find('A')->code, uint16_t('A'));
    ASSERT_NE(f.glyphs.Find('B'), nullptr); // same page, an empty entry
    EXPECT_EQ(f.FindGlyph('B'), nullptr);
    EXPECT_EQ(f.glyphs.Find(0x0101), nullptr); // the next page
    table().CacheGlyphs(0, "\xC4\x81"); // U+0101
    ASSERT_NE(f.FindGlyph(0x0101), nullptr);
    EXPECT_EQ(f.FindGlyph(0x0101)->code, 0x0101);
    EXPECT_EQ(f.glyphs.Find(0xFFFF), nullptr);
}

TEST_F(UIFonts, MonoSlotDrawsZeroAsO)
{
    table().LoadFont(1, kDejaVuMono, LRV_Vec2f(1, 1), true);
    table().LoadFont(2, kDejaVuMono, LRV_Vec2f(1, 1), false);
    table().CacheGlyphs(1, "0O");
    table().CacheGlyphs(2, "0O");
    const UI_Font& mono = table().fonts[1];
    const UI_Font& plain = table().fonts[2];
    EXPECT_EQ(GlyphPixels(*mono.FindGlyph('0')), GlyphPixels(*mono.FindGlyph('O')));
    EXPECT_NE(GlyphPixels(*plain.FindGlyph('0')), GlyphPixels(*plain.FindGlyph('O')));
}

// Slots loaded from the same font file keep one copy of its bytes between
// them; another file has its own. A slot loaded again from another file
// leaves the others' faces working.
TEST_F(UIFonts, SlotsOfOneFileShareItsBytes)
{
    LoadSans(0);
    LoadSans(2);
    table().LoadFont(3, kDejaVuMono, LRV_Vec2f(1, 1), false);
    ASSERT_TRUE(table().fonts[0].loaded && table().fonts[2].loaded && table().fonts[3].loaded);
    ASSERT_NE(table().fonts[0].data, nullptr);
    EXPECT_EQ(table().fonts[2].data, table().fonts[0].data);
    EXPECT_NE(table().fonts[3].data, table().fonts[0].data);

    LoadSans(0);
    EXPECT_EQ(table().fonts[0].data, table().fonts[2].data);
    table().LoadFont(0, kDejaVuMono, LRV_Vec2f(1, 1), false);
    EXPECT_EQ(table().fonts[0].data, table().fonts[3].data);
    table().CacheGlyphs(2, "A");
    const UI_Glyph* a = table().fonts[2].FindGlyph('A');
    ASSERT_NE(a, nullptr);
    const std::vector<uint8_t> pixels = GlyphPixels(*a);
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), uint8_t(255)), 0);
}

// A file loaded into one slot is not read again for another while it stays
// as it was; once rewritten under the same name, the next slot loaded from it
// has the new bytes and the earlier slots keep theirs.
TEST_F(UIFonts, ARewrittenFontFileIsReadAgain)
{
    std::vector<uint8_t> sans, mono;
    ASSERT_TRUE(ReadWholeFile(&sans, kDejaVuSans));
    ASSERT_TRUE(ReadWholeFile(&mono, kDejaVuMono));
    sans.pop_back();
    mono.pop_back();
    const std::string path = TestTempPath("ui_", "font.ttf");
    const auto write = [&](const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    };
    write(sans);
    table().LoadFont(0, path, LRV_Vec2f(1, 1), false);
    table().LoadFont(2, path, LRV_Vec2f(1, 1), false);
    ASSERT_TRUE(table().fonts[0].loaded && table().fonts[2].loaded);
    EXPECT_EQ(table().fonts[2].data, table().fonts[0].data);

    write(mono);
    table().LoadFont(3, path, LRV_Vec2f(1, 1), false);
    ASSERT_TRUE(table().fonts[3].loaded);
    ASSERT_NE(table().fonts[3].data, nullptr);
    EXPECT_EQ(*table().fonts[3].data, mono);
    EXPECT_EQ(*table().fonts[0].data, sans);
    EXPECT_EQ(table().fonts[2].data, table().fonts[0].data);
    std::remove(path.c_str());
}

TEST_F(UIFonts, ReleaseEmptiesTheTableButKeepsTheAtlasPixels)
{
    LoadSans(0);
    table().CacheGlyphs(0, "Hello");
    const std::vector<uint8_t> pixels = atlas().bitmap;
    table().Release();
    EXPECT_TRUE(table().fonts.empty());
    EXPECT_FALSE(table().freeTypeReady);
    EXPECT_EQ(table().ResolveFont(0), -1);
    EXPECT_EQ(atlas().bitmap, pixels);
}

// Glyph bitmaps are read through their pitch: padded rows, rows stored
// bottom-up and 1-bit bitmaps used to be read w bytes apart, past FreeType's
// buffer for 1-bit strikes.
TEST(UIGlyphBitmap, CopiedThroughThePitch)
{
    // A 3 x 2 grey glyph with rows padded to 8 bytes.
    std::vector<uint8_t> grey = {1, 2, 3, 99, 99, 99, 99, 99, 4, 5, 6, 99, 99, 99, 99, 99};
    FT_Bitmap b{};
    b.width = 3;
    b.rows = 2;
    b.pitch = 8;
    b.buffer = grey.data();
    b.pixel_mode = FT_PIXEL_MODE_GRAY;
    b.num_grays = 256;
    LRV_Image out;
    ASSERT_TRUE(UI_CopyGlyphBitmap(b, &out));
    ASSERT_EQ(out.width, 3);
    ASSERT_EQ(out.height, 2);
    EXPECT_EQ(std::vector<uint8_t>(out.pixels, out.pixels + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

    // The same rows stored bottom-up: a negative pitch.
    std::vector<uint8_t> upward = {4, 5, 6, 0, 1, 2, 3, 0};
    b.buffer = upward.data();
    b.pitch = -4;
    ASSERT_TRUE(UI_CopyGlyphBitmap(b, &out));
    EXPECT_EQ(std::vector<uint8_t>(out.pixels, out.pixels + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

    // A 10 x 2 1-bit glyph: two bytes a row, bit 7 first.
    std::vector<uint8_t> mono = {0b10100000, 0b01000000, 0b00000001, 0b10000000};
    b.width = 10;
    b.pitch = 2;
    b.buffer = mono.data();
    b.pixel_mode = FT_PIXEL_MODE_MONO;
    b.num_grays = 2;
    ASSERT_TRUE(UI_CopyGlyphBitmap(b, &out));
    const std::vector<uint8_t> expanded = {255, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 255, 255, 0};
    EXPECT_EQ(std::vector<uint8_t>(out.pixels, out.pixels + 20), expanded);
}

TEST(UIGlyphBitmap, OtherModesAndLyingPitchesAreRefused)
{
    std::vector<uint8_t> bytes(64, 7);
    FT_Bitmap b{};
    b.width = 4;
    b.rows = 2;
    b.pitch = 4;
    b.buffer = bytes.data();
    LRV_Image out;
    for (unsigned char mode : {FT_PIXEL_MODE_GRAY2, FT_PIXEL_MODE_GRAY4, FT_PIXEL_MODE_LCD, FT_PIXEL_MODE_BGRA}) {
        b.pixel_mode = mode;
        EXPECT_FALSE(UI_CopyGlyphBitmap(b, &out)) << int(mode);
    }
    b.pixel_mode = FT_PIXEL_MODE_GRAY;
    b.pitch = 3; // shorter than a row
    EXPECT_FALSE(UI_CopyGlyphBitmap(b, &out));
    b.buffer = nullptr;
    b.pitch = 4;
    EXPECT_FALSE(UI_CopyGlyphBitmap(b, &out));
    b.width = 0; // a space: nothing to copy, not an error
    EXPECT_TRUE(UI_CopyGlyphBitmap(b, &out));
    EXPECT_EQ(out.width, 0);
}

TEST_F(UIFonts, AtlasPacksAlongTheSkylineAndGrows)
{
    LRV_Image src;
    src.Reset(600, 600, LRV_IMAGE_GREY8);
    std::memset(src.pixels, 9, 600 * 600);
    LRV_Vec2i at;
    // A tall cell at the left, then a cell that no longer fits on the right.
    ASSERT_TRUE(atlas().Allocate(0, 0, 100, 200, src, &at));
    EXPECT_EQ(at, LRV_Vec2i(2, 2));
    ASSERT_TRUE(atlas().Allocate(0, 0, 500, 10, src, &at));
    EXPECT_EQ(at, LRV_Vec2i(106, 2));
    ASSERT_TRUE(atlas().Allocate(0, 0, 500, 10, src, &at));
    EXPECT_EQ(at, LRV_Vec2i(2, 206)); // back at column 0, above the tall cell
    EXPECT_EQ(atlas().bitmap[size_t(206) * 1024 + 2], 9);
    EXPECT_EQ(atlas().bitmap[size_t(205) * 1024 + 2], 0); // the margin stays clear

    // Past 512 rows the atlas doubles once.
    EXPECT_EQ(atlas().height, 512);
    ASSERT_TRUE(atlas().Allocate(0, 0, 500, 500, src, &at));
    EXPECT_EQ(atlas().height, 1024);
    EXPECT_EQ(atlas().bitmap.size(), size_t(1024) * 1024);

    // Refused: outside the source, wider than the atlas, zero sizes; the
    // atlas is unchanged.
    const int cursor = atlas().cursorX;
    EXPECT_FALSE(atlas().Allocate(550, 0, 100, 10, src, &at));
    EXPECT_FALSE(atlas().Allocate(0, -1, 10, 10, src, &at));
    EXPECT_FALSE(atlas().Allocate(0, 0, 0, 10, src, &at));
    LRV_Image wide;
    wide.Reset(1030, 4, LRV_IMAGE_GREY8);
    EXPECT_FALSE(atlas().Allocate(0, 0, 1030, 4, wide, &at));
    EXPECT_EQ(atlas().cursorX, cursor);
}

TEST_F(UIFonts, AtlasGrowsOneDoublingAtATimeUpToItsLimit)
{
    LRV_Image tall;
    tall.Reset(1000, 3000, LRV_IMAGE_GREY8);
    LRV_Vec2i at;
    // One doubling (to 1024 rows) cannot hold it: refused, nothing changes.
    EXPECT_FALSE(atlas().Allocate(0, 0, 1000, 3000, tall, &at));
    EXPECT_EQ(atlas().height, 512);
    EXPECT_EQ(atlas().cursorX, 0);

    LRV_Image square;
    square.Reset(1000, 1000, LRV_IMAGE_GREY8);
    int placed = 0;
    while (placed < 20 && atlas().Allocate(0, 0, 1000, 1000, square, &at))
        ++placed;
    EXPECT_EQ(placed, 8); // eight 1004-row cells fit in 8192 rows
    EXPECT_EQ(atlas().height, UI_GlyphAtlas::kMaxHeight);
}
