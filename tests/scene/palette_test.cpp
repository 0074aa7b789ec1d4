/*
 * Checks the 256-entry colour palette: its empty and default contents, the index map with its
 * inverse, comparison, filling cells on a grid, and matching one palette to another. Each test
 * builds its own palettes, but the calls inside a test build on each other, so later checks read
 * colours that earlier fills left behind. Index 0 stands apart throughout: it must keep its place
 * in the map, takes no fill, and is matched only by index 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/palette.h"

namespace {

uint32_t Word(const QD_Palette& p, int i)
{
    return p.colours[size_t(i)].ToWord();
}

} // namespace

TEST(Palette, NewAndDefault)
{
    QD_Palette p;
    ASSERT_EQ(p.colours.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        // A new palette is all zero words, alpha included, and both of its maps are the identity.
        EXPECT_EQ(Word(p, i), 0u);
        EXPECT_EQ(p.indexMap[size_t(i)], i);
        EXPECT_EQ(p.inverseMap[size_t(i)], i);
    }
    p.LoadDefault();
    // Rows of the reference table (0xAABBGGRR words).
    const uint32_t row0[16] = {0x00000000, 0xffffffff, 0xffccffff, 0xff99ffff, 0xff66ffff, 0xff33ffff,
                               0xff00ffff, 0xffffccff, 0xffccccff, 0xff99ccff, 0xff66ccff, 0xff33ccff,
                               0xff00ccff, 0xffff99ff, 0xffcc99ff, 0xff9999ff};
    // Red is in the low byte of a word, so 0xff663300 reads as r 0x00, g 0x33, b 0x66 with full
    // alpha.
    const uint32_t row208[16] = {0xff663300, 0xff333300, 0xff003300, 0xffff0000, 0xffcc0000, 0xff990000,
                                 0xff660000, 0xff330000, 0xff0000ee, 0xff0000dd, 0xff0000bb, 0xff0000aa,
                                 0xff000088, 0xff000077, 0xff000055, 0xff000044};
    const uint32_t row240[16] = {0xff880000, 0xff770000, 0xff550000, 0xff440000, 0xff220000, 0xff110000,
                                 0xffeeeeee, 0xffdddddd, 0xffbbbbbb, 0xffaaaaaa, 0xff888888, 0xff777777,
                                 0xff555555, 0xff444444, 0xff222222, 0xff111111};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Word(p, i), row0[i]) << i;
        EXPECT_EQ(Word(p, 208 + i), row208[i]) << 208 + i;
        EXPECT_EQ(Word(p, 240 + i), row240[i]) << 240 + i;
    }
    EXPECT_EQ(Word(p, 215), 0xff330000u);
    EXPECT_EQ(Word(p, 226), 0xff00ee00u);
}

TEST(Palette, ValidateMap)
{
    QD_Palette p;
    // Stdout is captured because the printed message is how a rejected map shows itself; the
    // identity map must print nothing.
    testing::internal::CaptureStdout();
    p.ValidateMap();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // A permutation keeping 0 in place passes and fills the inverse.
    for (int i = 1; i < 256; ++i)
        p.indexMap[size_t(i)] = uint8_t(256 - i);
    p.ValidateMap();
    // The map i -> 256 - i is its own inverse: 1 goes to 255 and 255 goes back to 1.
    EXPECT_EQ(p.inverseMap[1], 255);
    EXPECT_EQ(p.inverseMap[255], 1);

    struct Case {
        const char* name;
        // Two writes applied to an identity map: entry a becomes va, entry b becomes vb. The swap
        // is still a permutation but moves 0, which is not allowed. In the other case 5 and 9 both
        // map to 9, so nothing maps to 5.
        int a, va, b, vb;
    } cases[] = {{"0 and 1 swapped", 0, 1, 1, 0}, {"a repeated value", 5, 9, 9, 9}};
    for (const Case& c : cases) {
        p.ResetMaps();
        p.indexMap[size_t(c.a)] = uint8_t(c.va);
        p.indexMap[size_t(c.b)] = uint8_t(c.vb);
        testing::internal::CaptureStdout();
        p.ValidateMap();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("palette : invalid map"), std::string::npos) << c.name;
        // A rejected map is not left half repaired: both maps are the identity afterwards.
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(p.indexMap[size_t(i)], i) << c.name;
            EXPECT_EQ(p.inverseMap[size_t(i)], i) << c.name;
        }
    }
}

TEST(Palette, EqualsAssignAndMappedColours)
{
    QD_Palette a, b;
    a.LoadDefault();
    b.Assign(a);
    EXPECT_TRUE(a.Equals(b));
    b.colours[7].a = 3; // alpha is not compared
    EXPECT_TRUE(a.Equals(b));
    // Flipping the lowest bit of green changes the colour by one step, whatever its value was.
    b.colours[7].g ^= 1;
    EXPECT_FALSE(a.Equals(b));
    b.Assign(a);
    std::swap(b.indexMap[3], b.indexMap[4]);
    EXPECT_FALSE(a.Equals(b));

    // The swap wrote indexMap directly, so ValidateMap has to run to bring inverseMap in line
    // before the mapped colours are read.
    b.ValidateMap();
    uint32_t mapped[256];
    b.GetMappedColors(mapped);
    EXPECT_EQ(mapped[0], 0u);
    EXPECT_EQ(mapped[4], Word(a, 3)); // colour 3 is shown at position 4
    EXPECT_EQ(mapped[3], Word(a, 4));
    EXPECT_EQ(mapped[9], Word(a, 9));

    b.Assign(b); // self-assignment keeps everything
    EXPECT_EQ(b.indexMap[3], 4);
}

TEST(Palette, FillCellsSolidAndGradient)
{
    // Cells count from 1 along rows of 8: cell 17 is row 2, column 0, and cell 10 is row 1, column
    // 1.
    const LRV_Vec2i grid(8, 32);
    QD_Palette p;
    // One cell, two colours: colourA with alpha 255.
    p.FillCells(grid, 10, 10, LRV_RGBA8(10, 20, 30, 40), LRV_RGBA8(200, 0, 0, 255));
    EXPECT_EQ(p.colours[10], LRV_RGBA8(10, 20, 30, 255));
    // Same r, g, b with other alphas: colourA unchanged, alpha included.
    p.FillCells(grid, 1, 3, LRV_RGBA8(1, 2, 3, 40), LRV_RGBA8(1, 2, 3, 99));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(p.colours[size_t(i)], LRV_RGBA8(1, 2, 3, 40));

    // A 5-cell row from black to white: t = 0, 1/4, ... 1.
    p.FillCells(grid, 17, 21, LRV_RGBA8(0, 0, 0), LRV_RGBA8(255, 255, 255));
    // Channels round to the nearest value: 255 / 4 = 63.75 gives 64, 127.5 gives 128 and 191.25
    // gives 191.
    const uint8_t expect[5] = {0, 64, 128, 191, 255};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p.colours[size_t(17 + i)], LRV_RGBA8(expect[i], expect[i], expect[i], 255)) << i;
    // Reversed ends run the gradient from cell A.
    p.FillCells(grid, 21, 17, LRV_RGBA8(0, 0, 0), LRV_RGBA8(255, 255, 255));
    EXPECT_EQ(p.colours[21], LRV_RGBA8(0, 0, 0, 255));
    EXPECT_EQ(p.colours[17], LRV_RGBA8(255, 255, 255, 255));

    // A 2x2 block: t = (|drow| * 2 + |dcol|) / 3.
    p.FillCells(grid, 1, 10, LRV_RGBA8(0, 0, 0), LRV_RGBA8(255, 0, 0));
    // With corners 1 and 10 the block is cells 1, 2, 9 and 10. Cell 2 has t = 1/3, so 85; cell 9
    // has t = 2/3, so 170.
    EXPECT_EQ(p.colours[2].r, 85);
    EXPECT_EQ(p.colours[9].r, 170);
    EXPECT_EQ(p.colours[10].r, 255);

    // Cells past 255 are skipped, out-of-grid cells clamped, colour 0 stays empty.
    p.FillCells(grid, 250, 9999, LRV_RGBA8(9, 9, 9), LRV_RGBA8(9, 9, 9));
    EXPECT_EQ(p.colours[255], LRV_RGBA8(9, 9, 9));
    p.FillCells(grid, 0, 1, LRV_RGBA8(5, 5, 5), LRV_RGBA8(5, 5, 5));
    EXPECT_EQ(p.colours[0].ToWord(), 0u);
    EXPECT_EQ(p.colours[1], LRV_RGBA8(5, 5, 5));
    p.FillCells(LRV_Vec2i(0, 0), 1, 2, LRV_RGBA8(1, 1, 1), LRV_RGBA8(1, 1, 1)); // no grid: nothing
    // Still the value from the 2x2 block above, since the fill of cells 0 to 1 did not reach it
    // either.
    EXPECT_EQ(p.colours[2], LRV_RGBA8(85, 0, 0, 255));
}

TEST(Palette, MatchToPicksNearestLowestIndex)
{
    QD_Palette a;
    a.LoadDefault();
    a.colours[100] = a.colours[7]; // a duplicate later in the list
    std::vector<uint8_t> out;
    a.MatchTo(a, out);
    // The list is sized by MatchTo, one entry for each colour of the palette it is called on.
    ASSERT_EQ(out.size(), 256u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[100], 7);
    for (int i = 1; i < 256; ++i) {
        EXPECT_NE(out[size_t(i)], 0);
        // The distance is compared, not the index, because a colour that occurs twice maps to its
        // first occurrence.
        EXPECT_EQ(ColorDistance2(a.colours[size_t(i)], a.colours[out[size_t(i)]]), 0.0f);
    }

    QD_Palette b; // only black-ish choices
    b.colours[1] = LRV_RGBA8(0, 0, 0);
    b.colours[2] = LRV_RGBA8(250, 250, 250);
    b.colours[3] = LRV_RGBA8(250, 250, 250);
    a.MatchTo(b, out);
    EXPECT_EQ(out[1], 2); // white: the first of the tied whites
    // Near-black is closest to the black at index 1. The unset entries from 4 on are black too,
    // but they come later, and index 0 is not offered to other colours.
    EXPECT_EQ(out[255], 1);
    // 255 * 255 for red plus the same for green is 130050; the differing alphas add nothing.
    EXPECT_FLOAT_EQ(ColorDistance2(LRV_RGBA8(255, 0, 0, 0), LRV_RGBA8(0, 255, 0, 255)), 130050.0f);
}
