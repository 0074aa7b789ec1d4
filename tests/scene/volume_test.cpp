#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "scene/volume.h"
#include "scene/volume_helpers.h"

namespace {

// A volume with a distinct colour in every cell, handy for mapping checks.
QD_Volume Numbered(LRV_Vec3i s)
{
    QD_Volume v(s);
    for (size_t i = 0; i < v.cells.size(); ++i)
        v.cells[i] = uint8_t(1 + i % 255);
    return v;
}

} // namespace

TEST(Volume, ResizeBoundsCropAndRotation)
{
    QD_Volume v(LRV_Vec3i(4, 3, 2));
    EXPECT_EQ(v.stride, LRV_Vec3i(1, 4, 12));
    EXPECT_EQ(v.cells.size(), 24u);
    EXPECT_GT(v.GetBounds().min[0], v.GetBounds().max[0]); // empty box

    Put(v, 1, 2, 0, 5);
    Put(v, 3, 0, 1, 6);
    QD_IntBox b = v.GetBounds();
    EXPECT_EQ(b.MinCorner(), LRV_Vec3i(1, 0, 0));
    EXPECT_EQ(b.MaxCorner(), LRV_Vec3i(4, 3, 2));
    EXPECT_EQ(v.GetBoundsInclusive().MaxCorner(), LRV_Vec3i(3, 2, 1));

    // Cropping past the low side grows the volume with empty cells there.
    QD_Volume c;
    c.Assign(v);
    c.CropToBox(Box(LRV_Vec3i(-1, 0, 0), LRV_Vec3i(3, 3, 2)));
    EXPECT_EQ(c.size, LRV_Vec3i(4, 3, 2));
    EXPECT_EQ(Cell(c, 2, 2, 0), 5);
    EXPECT_EQ(CountFilled(c), 1);

    // A quarter turn about z: x' = -y + sy - 1, y' = x.
    const int r[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    QD_Volume t;
    t.Assign(v);
    t.ApplyRotation(r);
    EXPECT_EQ(t.size, LRV_Vec3i(3, 4, 2));
    EXPECT_EQ(Cell(t, 0, 1, 0), 5);
    EXPECT_EQ(Cell(t, 2, 3, 1), 6);
    EXPECT_EQ(CountFilled(t), 2);

    LRV_Array<uint32_t> list;
    v.ToVoxelList(list);
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.data[0], 1u | 2u << 8 | 0u << 16 | 5u << 24);
    EXPECT_EQ(list.data[1], 3u | 0u << 8 | 1u << 16 | 6u << 24);
}

TEST(Volume, TakeMaskedAndSelectByColor)
{
    QD_Volume mask(LRV_Vec3i(4, 1, 1)), other(LRV_Vec3i(4, 1, 1));
    mask.cells = {255, 255, 0, 255};
    other.cells = {7, 0, 9, 8};
    EXPECT_EQ(mask.TakeMasked(other), 2);
    EXPECT_EQ(mask.cells, (std::vector<uint8_t>{7, 0, 0, 8}));
    EXPECT_EQ(other.cells, (std::vector<uint8_t>{0, 0, 9, 0}));

    QD_Volume sel;
    other.cells = {200, 3, 200, 200};
    EXPECT_EQ(other.SelectByColor(sel, 200, 17), 3);
    EXPECT_EQ(sel.cells, (std::vector<uint8_t>{17, 0, 17, 17}));
}

TEST(Volume, FlipMovesCellsInsideTheBoxOnly)
{
    QD_Volume src(LRV_Vec3i(8, 2, 1)), dst(LRV_Vec3i(8, 2, 1));
    Put(src, 2, 0, 0, 7);
    Put(src, 3, 1, 0, 3);
    Put(src, 0, 0, 0, 9); // outside the box
    dst.cells.assign(dst.cells.size(), 1); // stale target contents are cleared
    const int flags[3] = {1, 0, 0};
    src.Flip(dst, flags, Box(LRV_Vec3i(2, 0, 0), LRV_Vec3i(5, 1, 0)));
    EXPECT_EQ(Cell(dst, 5, 0, 0), 7);
    EXPECT_EQ(Cell(dst, 4, 1, 0), 3);
    EXPECT_EQ(Cell(dst, 0, 0, 0), 0);
    EXPECT_EQ(CountFilled(dst), 2);
}

TEST(Volume, ScaleSamplesLowCornerAndRejectsBadFactors)
{
    QD_Volume src = Numbered(LRV_Vec3i(4, 4, 4)), dst(LRV_Vec3i(8, 8, 8));
    const float two[3] = {2, 2, 2};
    ASSERT_TRUE(src.Scale(dst, two, LRV_Vec3i(0, 0, 0), Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(7, 7, 7))));
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(Cell(dst, x, 3, 5), Cell(src, x / 2, 1, 2)) << x;

    // Zero, negative and non-finite factors are refused; the target stays as it was.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[][3] = {{0, 1, 1}, {1, -2, 1}, {1, 1, nan}, {inf, 1, 1}, {1e-45f, 1, 1}};
    for (const auto& s : bad) {
        QD_Volume t = Numbered(LRV_Vec3i(2, 2, 2));
        std::vector<uint8_t> before = t.cells;
        EXPECT_FALSE(src.Scale(t, s, LRV_Vec3i(0, 0, 0), Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(1, 1, 1))));
        EXPECT_EQ(t.cells, before);
    }

    // A tiny factor stretches one source cell over everything, without overflow.
    const float tiny[3] = {1e-30f, 1e-30f, 1e-30f};
    ASSERT_TRUE(src.Scale(dst, tiny, LRV_Vec3i(0, 0, 0), Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(7, 7, 7))));
    EXPECT_EQ(Cell(dst, 0, 0, 0), Cell(src, 0, 0, 0));
    EXPECT_EQ(CountFilled(dst), 1);
}

TEST(Volume, ShearAndRotate)
{
    QD_Volume src = Numbered(LRV_Vec3i(5, 5, 5)), dst(LRV_Vec3i(5, 5, 5));
    const QD_IntBox whole = Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(5, 5, 5));

    const float none[2] = {0, 0};
    src.Shear(dst, 2, none, LRV_Vec3i(0, 0, 0), whole);
    EXPECT_EQ(dst.cells, src.cells);

    // Shear along x per z step: v.x' = floor(x + 0.5 - dz * 1).
    const float one[2] = {1, 0};
    src.Shear(dst, 2, one, LRV_Vec3i(0, 0, 0), whole);
    EXPECT_EQ(Cell(dst, 3, 1, 2), Cell(src, 1, 1, 2));
    EXPECT_EQ(Cell(dst, 2, 1, 2), Cell(src, 0, 1, 2));
    // Positions between -1 and 0 lie outside: no edge layer is read twice.
    EXPECT_EQ(Cell(dst, 1, 1, 2), 0); // source x = -0.5
    EXPECT_EQ(Cell(dst, 0, 1, 2), 0); // source x = -1.5
    const float third[2] = {0.75f, 0};
    src.Shear(dst, 2, third, LRV_Vec3i(0, 0, 0), whole);
    EXPECT_EQ(Cell(dst, 0, 1, 1), 0); // source x = -0.25
    EXPECT_EQ(Cell(dst, 1, 1, 1), Cell(src, 0, 1, 1));

    // Factors far outside int range are clamped, not converted blindly.
    const float huge[2] = {1e30f, 1e30f};
    src.Shear(dst, 0, huge, LRV_Vec3i(2, 0, 0), whole);
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(Cell(dst, 2, y, z), Cell(src, 2, y, z));
    EXPECT_EQ(CountFilled(dst), 25);
    const float inf = std::numeric_limits<float>::infinity();
    const float infinite[2] = {inf, -inf}; // 0 * inf is NaN on the origin plane
    src.Shear(dst, 1, infinite, LRV_Vec3i(0, 2, 0), whole);
    EXPECT_EQ(CountFilled(dst), 0);

    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    src.Rotate(dst, identity, LRV_Vec3f(2.5f, 2.5f, 2.5f), LRV_Vec3f(2.5f, 2.5f, 2.5f), whole);
    EXPECT_EQ(dst.cells, src.cells);

    // A half turn about z maps (x, y) to (4 - x, 4 - y) about the centre.
    const float half[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    src.Rotate(dst, half, LRV_Vec3f(2.5f, 2.5f, 2.5f), LRV_Vec3f(2.5f, 2.5f, 2.5f), whole);
    EXPECT_EQ(Cell(dst, 0, 1, 3), Cell(src, 4, 3, 3));

    // Turned positions between -1 and 0 read nothing: a half turn about a
    // centre half a cell off puts target x = 4 at source x = -0.5.
    src.Rotate(dst, half, LRV_Vec3f(1.5f, 2.5f, 2.5f), LRV_Vec3f(2.5f, 2.5f, 2.5f), whole);
    EXPECT_EQ(Cell(dst, 3, 1, 3), Cell(src, 0, 3, 3));
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(Cell(dst, 4, y, z), 0);
}

// Box arguments come from typed commands: a box reaching to the ends of the
// int range must cost no more than the target it is clipped to.
TEST(Volume, BoxesReachingToTheIntLimitsAreClippedToTheTarget)
{
    const QD_Volume src = Numbered(LRV_Vec3i(4, 3, 2));
    const QD_IntBox huge = Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(INT_MAX, INT_MAX, INT_MAX));
    const QD_IntBox whole = Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(3, 2, 1));
    const int noFlags[3] = {0, 0, 0};
    const float one[3] = {1, 1, 1}, noShear[2] = {0, 0};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const LRV_Vec3f centre(2, 1.5f, 1);
    QD_Volume dst(src.size);
    src.Flip(dst, noFlags, huge);
    EXPECT_EQ(dst.cells, src.cells);
    ASSERT_TRUE(src.Scale(dst, one, LRV_Vec3i(0, 0, 0), huge));
    EXPECT_EQ(dst.cells, src.cells);
    src.Shear(dst, 1, noShear, LRV_Vec3i(0, 0, 0), huge);
    EXPECT_EQ(dst.cells, src.cells);
    src.Rotate(dst, identity, centre, centre, huge);
    EXPECT_EQ(dst.cells, src.cells);
    src.Repeat(dst, noFlags, whole, huge);
    EXPECT_EQ(dst.cells, src.cells);
    src.ScaleHalf(dst, LRV_Vec3i(0, 0, 0), Box(LRV_Vec3i(INT_MIN, INT_MIN, INT_MIN), LRV_Vec3i(-1, -1, -1)));
    EXPECT_EQ(CountFilled(dst), 0);
}

TEST(Volume, ScaleHalfKeepsFirstFilledSubCell)
{
    QD_Volume src(LRV_Vec3i(4, 2, 2)), dst(LRV_Vec3i(2, 1, 1));
    Put(src, 1, 1, 1, 9); // the last sub-cell of block 0
    Put(src, 3, 0, 1, 4); // block 1: (1,0,1) comes after (0,1,0)
    Put(src, 2, 1, 0, 5);
    src.ScaleHalf(dst, LRV_Vec3i(0, 0, 0), Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(1, 0, 0)));
    EXPECT_EQ(Cell(dst, 0, 0, 0), 9);
    EXPECT_EQ(Cell(dst, 1, 0, 0), 5);
}

TEST(Volume, Rot90TurnsAndStaysInsideTheTarget)
{
    QD_Volume src = Numbered(LRV_Vec3i(3, 2, 1));
    const QD_IntBox box = Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(2, 1, 0));

    QD_Volume four(LRV_Vec3i(5, 5, 1));
    src.Rot90(four, 2, 4, box, LRV_Vec3i(1, 2, 0));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Cell(four, x + 1, y + 2, 0), Cell(src, x, y, 0));

    // One turn about z: (x, y) -> (ey - 1 - y, x).
    QD_Volume one(LRV_Vec3i(2, 3, 1));
    src.Rot90(one, 2, 1, box, LRV_Vec3i(0, 0, 0));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Cell(one, 1 - y, x, 0), Cell(src, x, y, 0));

    QD_Volume m1(LRV_Vec3i(2, 3, 1)), p3(LRV_Vec3i(2, 3, 1));
    src.Rot90(m1, 2, -1, box, LRV_Vec3i(0, 0, 0));
    src.Rot90(p3, 2, 3, box, LRV_Vec3i(0, 0, 0));
    EXPECT_EQ(m1.cells, p3.cells);

    // A target too small for the turned box keeps what fits and nothing else.
    QD_Volume small(LRV_Vec3i(1, 1, 1));
    src.Rot90(small, 2, 1, box, LRV_Vec3i(0, 0, 0));
    EXPECT_EQ(Cell(small, 0, 0, 0), Cell(src, 0, 1, 0));
    src.Rot90(small, 2, 1, box, LRV_Vec3i(-10, 40, 3));
    EXPECT_EQ(CountFilled(small), 0);
}

TEST(Volume, RepeatMirrorsEveryOtherTile)
{
    QD_Volume src(LRV_Vec3i(2, 1, 1)), dst(LRV_Vec3i(6, 1, 1));
    src.cells = {10, 11};
    const int mirror[3] = {1, 0, 0};
    src.Repeat(dst, mirror, Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(1, 0, 0)), Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(5, 0, 0)));
    EXPECT_EQ(dst.cells, (std::vector<uint8_t>{10, 11, 11, 10, 10, 11}));

    const int plain[3] = {0, 0, 0};
    src.Repeat(dst, plain, Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(1, 0, 0)), Box(LRV_Vec3i(1, 0, 0), LRV_Vec3i(4, 0, 0)));
    EXPECT_EQ(dst.cells, (std::vector<uint8_t>{0, 10, 11, 10, 11, 0}));
}

TEST(Volume, DiagonalMirrorsTheUpperHalf)
{
    QD_Volume src(LRV_Vec3i(1, 4, 4)), dst(LRV_Vec3i(1, 4, 4));
    Put(src, 0, 3, 1, 5); // y >= z: kept and mirrored
    Put(src, 0, 1, 3, 6); // y < z: ignored
    Put(src, 0, 2, 2, 7); // on the plane: kept once
    src.Diagonal(dst, 0);
    EXPECT_EQ(Cell(dst, 0, 3, 1), 5);
    EXPECT_EQ(Cell(dst, 0, 1, 3), 5);
    EXPECT_EQ(Cell(dst, 0, 2, 2), 7);
    EXPECT_EQ(CountFilled(dst), 3);

    // A target smaller than the mirrored extent loses cells, nothing more.
    QD_Volume small(LRV_Vec3i(1, 4, 2));
    src.Diagonal(small, 0);
    EXPECT_EQ(Cell(small, 0, 3, 1), 5);
    EXPECT_EQ(CountFilled(small), 1);
}

TEST(Volume, MaskTilesThePattern)
{
    QD_Volume src = Numbered(LRV_Vec3i(6, 1, 1)), dst(LRV_Vec3i(6, 1, 1));
    QD_Volume empty(LRV_Vec3i(0, 1, 1));
    LRV_Vec3i offset(0, 0, 0);
    src.Mask(dst, empty, offset);
    EXPECT_EQ(CountFilled(dst), 0);

    QD_Volume pattern(LRV_Vec3i(4, 1, 1));
    pattern.cells = {1, 0, 0, 0};
    offset = LRV_Vec3i(-1, 5, -7);
    src.Mask(dst, pattern, offset);
    EXPECT_EQ(offset, LRV_Vec3i(3, 0, 0));
    // (3 + x) mod 4 == 0 at x = 1 and x = 5.
    EXPECT_EQ(dst.cells, (std::vector<uint8_t>{0, src.cells[1], 0, 0, 0, src.cells[5]}));

    // A target larger than the source reads empty cells beyond it.
    QD_Volume big(LRV_Vec3i(9, 1, 1));
    src.Mask(big, pattern, offset);
    EXPECT_EQ(Cell(big, 5, 0, 0), src.cells[5]);
    EXPECT_EQ(CountFilled(big), 2);
}

namespace {

// Counts the filled cells reachable from the first filled cell, 6-connected.
int ConnectedCount(const QD_Volume& v)
{
    std::vector<LRV_Vec3i> stack;
    std::vector<uint8_t> seen(v.cells.size(), 0);
    for (int i = 0; i < v.CellCount(); ++i)
        if (v.cells[size_t(i)]) {
            stack.push_back(LRV_Vec3i(i % v.size[0], (i / v.size[0]) % v.size[1], i / (v.size[0] * v.size[1])));
            seen[size_t(i)] = 1;
            break;
        }
    int n = 0;
    static const LRV_Vec3i d[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    while (!stack.empty()) {
        LRV_Vec3i c = stack.back();
        stack.pop_back();
        ++n;
        for (const auto& o : d) {
            LRV_Vec3i p = c + o;
            if (v.Get(p) && !seen[size_t(v.Index(p))]) {
                seen[size_t(v.Index(p))] = 1;
                stack.push_back(p);
            }
        }
    }
    return n;
}

} // namespace

TEST(Volume, MazeIsASpanningTreeOfTheNodes)
{
    QD_Volume src(LRV_Vec3i(5, 5, 1)), dst(LRV_Vec3i(5, 5, 1));
    for (unsigned seed : {1u, 2u, 7u, 12345u, 99999u}) {
        std::srand(seed);
        src.Maze(dst, 0, 3);
        // 3 x 3 nodes joined by 8 corridor cells, all one piece.
        EXPECT_EQ(CountFilled(dst), 17) << seed;
        EXPECT_EQ(ConnectedCount(dst), 17) << seed;
        for (int y = 0; y < 5; y += 2)
            for (int x = 0; x < 5; x += 2)
                EXPECT_EQ(Cell(dst, x, y, 0), 3);
        EXPECT_EQ(Cell(dst, 1, 1, 0), 0);
    }

    // Spacing 2: nodes every third cell, corridors of two cells.
    QD_Volume big(LRV_Vec3i(7, 7, 7)), out(LRV_Vec3i(7, 7, 7));
    std::srand(5);
    big.Maze(out, 2, 1);
    EXPECT_EQ(CountFilled(out), 27 + 26 * 2);
    EXPECT_EQ(ConnectedCount(out), 27 + 26 * 2);

    // A target smaller than the source's size only keeps what fits.
    QD_Volume small(LRV_Vec3i(2, 2, 1));
    src.Maze(small, 0, 3);
    EXPECT_EQ(Cell(small, 0, 0, 0), 3);
    EXPECT_LE(CountFilled(small), 3);
}

TEST(Volume, DilateGrowsAgainstTheOffsets)
{
    QD_Volume src(LRV_Vec3i(5, 5, 5)), dst;
    Put(src, 2, 2, 2, 9);
    struct Case {
        int mode[3];
        int filled;
    } cases[] = {{{2, 2, 2}, 27}, {{0, 0, 1}, 2}, {{0, 0, 2}, 3}, {{1, 1, 0}, 4}, {{0, 0, 0}, 1}};
    for (const Case& c : cases) {
        src.Dilate(dst, c.mode, 4);
        EXPECT_EQ(CountFilled(dst), c.filled) << c.mode[0] << c.mode[1] << c.mode[2];
        EXPECT_EQ(Cell(dst, 2, 2, 2), 9);
    }
    // Mode (0,0,1): an empty cell looks up for material, so the growth is below.
    const int up[3] = {0, 0, 1};
    src.Dilate(dst, up, 4);
    EXPECT_EQ(Cell(dst, 2, 2, 1), 4);
    EXPECT_EQ(Cell(dst, 2, 2, 3), 0);

    // The region stops at the volume's faces; an empty source gives an empty target.
    QD_Volume corner(LRV_Vec3i(3, 3, 3));
    Put(corner, 0, 0, 0, 1);
    const int all[3] = {2, 2, 2};
    corner.Dilate(dst, all, 2);
    EXPECT_EQ(CountFilled(dst), 8);
    QD_Volume none(LRV_Vec3i(3, 3, 3));
    none.Dilate(dst, all, 2);
    EXPECT_EQ(CountFilled(dst), 0);
}

namespace {

// Dilation as its definition reads: for each empty cell of the region, the
// neighbour offsets in order; the first filled neighbour inside the region
// gives the cell the colour.
QD_Volume DilateByDefinition(const QD_Volume& src, const int mode[3], int colour)
{
    QD_Volume out;
    out.Assign(src);
    LRV_Vec3i offsets[26];
    const int count = MakeNeighborOffsets(mode, offsets);
    QD_IntBox b = src.GetBoundsInclusive();
    if (b.min[0] > b.max[0])
        return out;
    LRV_Vec3i lo, hi;
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::max(b.min[i] - 1, 0);
        hi[i] = std::min(b.max[i] + 1, src.size[i] - 1);
    }
    auto inRegion = [&](const LRV_Vec3i& p) {
        for (int i = 0; i < 3; ++i)
            if (p[i] < lo[i] || p[i] > hi[i])
                return false;
        return true;
    };
    for (int z = lo[2]; z <= hi[2]; ++z)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int x = lo[0]; x <= hi[0]; ++x) {
                LRV_Vec3i c(x, y, z);
                if (src.Get(c))
                    continue;
                for (int i = 0; i < count; ++i)
                    if (inRegion(c + offsets[i]) && src.Get(c + offsets[i])) {
                        out.Set(c, uint8_t(colour));
                        break;
                    }
            }
    return out;
}

} // namespace

TEST(Volume, DilateMatchesItsDefinitionForEveryMode)
{
    std::srand(3);
    const int values[5] = {-1, 0, 1, 2, 5};
    for (int round = 0; round < 6; ++round) {
        QD_Volume src(LRV_Vec3i(3 + std::rand() % 6, 3 + std::rand() % 6, 3 + std::rand() % 6));
        for (auto& c : src.cells)
            c = std::rand() % 9 == 0 ? uint8_t(1 + std::rand() % 3) : 0;
        for (int mx : values)
            for (int my : values)
                for (int mz : values) {
                    const int mode[3] = {mx, my, mz};
                    QD_Volume got;
                    src.Dilate(got, mode, 200);
                    ASSERT_EQ(got.cells, DilateByDefinition(src, mode, 200).cells)
                        << round << ": " << mx << " " << my << " " << mz;
                }
    }
}

TEST(Volume, FloodFillFindsEnclosedCavities)
{
    // A closed 3x3x3 shell around one empty cell, inside a larger volume.
    QD_Volume src(LRV_Vec3i(6, 6, 6)), work;
    for (int z = 1; z <= 3; ++z)
        for (int y = 1; y <= 3; ++y)
            for (int x = 1; x <= 3; ++x)
                if (!(x == 2 && y == 2 && z == 2))
                    Put(src, x, y, z, 8);
    QD_IntBox box = src.GetBoundsInclusive();
    LRV_Vec3i off = src.FloodFill(work, box);
    EXPECT_EQ(off, LRV_Vec3i(0, 0, 0));
    EXPECT_EQ(work.size, LRV_Vec3i(5, 5, 5));
    EXPECT_EQ(Cell(work, 2, 2, 2), 0);      // the cavity
    EXPECT_EQ(Cell(work, 0, 0, 0), 1);      // outside air
    EXPECT_EQ(Cell(work, 1, 1, 1), 3);      // shell touching air
    int counts[4] = {0, 0, 0, 0};
    for (uint8_t c : work.cells)
        ++counts[c];
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 125 - 27);
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(counts[3], 26);

    // What the "flood" command does with a colour: the shell becomes solid.
    QD_Volume filled;
    filled.Assign(src);
    for (int z = box.min[2]; z <= box.max[2]; ++z)
        for (int y = box.min[1]; y <= box.max[1]; ++y)
            for (int x = box.min[0]; x <= box.max[0]; ++x)
                if (Cell(work, x + off[0], y + off[1], z + off[2]) == 0)
                    Put(filled, x, y, z, 5);
    EXPECT_EQ(CountFilled(filled), 27);

    // An open shell has no cavity.
    Put(src, 2, 2, 1, 0);
    src.FloodFill(work, box);
    for (uint8_t c : work.cells)
        EXPECT_NE(c, 0);
}

TEST(Volume, RaycastWalksToTheFirstFilledCell)
{
    QD_Volume v(LRV_Vec3i(8, 4, 4));
    Put(v, 4, 1, 2, 6);
    Put(v, 6, 1, 2, 7);
    LRV_Ray ray;
    ray.origin = LRV_Vec3f(-3.0f, 1.5f, 2.5f);
    ray.dir = LRV_Vec3f(1, 0, 0);
    ray.UpdateInverse();
    float t = 1e30f;
    LRV_Vec3i cell;
    int face = -1, colour = 0;
    ASSERT_TRUE(RaycastVolume(ray, v, t, cell, face, colour));
    EXPECT_EQ(cell, LRV_Vec3i(4, 1, 2));
    EXPECT_EQ(face, 0);
    EXPECT_EQ(colour, 6);
    EXPECT_FLOAT_EQ(t, 7.0f);

    // Coming from +x hits the other cell on its +X face.
    ray.origin = LRV_Vec3f(20.0f, 1.5f, 2.5f);
    ray.dir = LRV_Vec3f(-1, 0, 0);
    ray.UpdateInverse();
    t = 1e30f;
    ASSERT_TRUE(RaycastVolume(ray, v, t, cell, face, colour));
    EXPECT_EQ(cell, LRV_Vec3i(6, 1, 2));
    EXPECT_EQ(face, 1);

    // Starting inside material, missing, or limited short of the cell: no hit.
    ray.origin = LRV_Vec3f(4.5f, 1.5f, 2.5f);
    t = 1e30f;
    EXPECT_FALSE(RaycastVolume(ray, v, t, cell, face, colour));
    ray.origin = LRV_Vec3f(-3.0f, 3.5f, 2.5f);
    ray.dir = LRV_Vec3f(1, 0, 0);
    ray.UpdateInverse();
    t = 1e30f;
    EXPECT_FALSE(RaycastVolume(ray, v, t, cell, face, colour));
    ray.origin = LRV_Vec3f(-3.0f, 1.5f, 2.5f);
    t = 5.0f;
    EXPECT_FALSE(RaycastVolume(ray, v, t, cell, face, colour));

    // A diagonal ray steps through neighbouring cells to reach a corner cell.
    QD_Volume c(LRV_Vec3i(4, 4, 4));
    Put(c, 3, 3, 3, 2);
    ray.origin = LRV_Vec3f(0.2f, 0.3f, 0.1f);
    ray.dir = LRV_Vec3f(1, 1, 1);
    ray.UpdateInverse();
    t = 1e30f;
    ASSERT_TRUE(RaycastVolume(ray, c, t, cell, face, colour));
    EXPECT_EQ(cell, LRV_Vec3i(3, 3, 3));
    EXPECT_EQ(face, 4); // z's boundary at 3 is crossed last, at t = 2.9
    EXPECT_NEAR(t, 2.9f, 1e-5f);

    // NaN input ends the walk instead of looping.
    ray.origin = LRV_Vec3f(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    t = 1e30f;
    EXPECT_FALSE(RaycastVolume(ray, c, t, cell, face, colour));
}

TEST(Volume, NeighbourOffsets)
{
    LRV_Vec3i o[26];
    const int all[3] = {2, 2, 2};
    ASSERT_EQ(MakeNeighborOffsets(all, o), 26);
    EXPECT_EQ(o[0], LRV_Vec3i(-1, -1, -1));
    EXPECT_EQ(o[1], LRV_Vec3i(0, -1, -1));
    EXPECT_EQ(o[2], LRV_Vec3i(1, -1, -1));
    EXPECT_EQ(o[12], LRV_Vec3i(-1, 0, 0)); // (0,0,0) is skipped
    EXPECT_EQ(o[25], LRV_Vec3i(1, 1, 1));

    const int plusX[3] = {1, 0, 0};
    ASSERT_EQ(MakeNeighborOffsets(plusX, o), 1);
    EXPECT_EQ(o[0], LRV_Vec3i(1, 0, 0));

    const int mixed[3] = {-1, 7, 1};
    LRV_Vec3f f[26];
    ASSERT_EQ(MakeNeighborOffsets(mixed, o), 3);
    ASSERT_EQ(MakeNeighborOffsetsF(mixed, f), 3);
    EXPECT_EQ(o[0], LRV_Vec3i(-1, 0, 0));
    EXPECT_EQ(o[1], LRV_Vec3i(-1, 0, 1));
    EXPECT_EQ(o[2], LRV_Vec3i(0, 0, 1));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f[i], LRV_Vec3f(o[i]));
}

// Every box of a row's cells, of every width (so every mix of eight-, four-
// and one-cell reads), against the one set cell: found exactly when the box
// holds it.
TEST(Volume, AnySetInFindsASetCellOnlyInsideTheBox)
{
    const int width = 21;
    for (int set = 0; set < width; ++set) {
        QD_Volume v(LRV_Vec3i(width, 3, 2));
        Put(v, set, 1, 1, 9);
        for (int x0 = 0; x0 < width; ++x0)
            for (int x1 = x0 + 1; x1 <= width; ++x1) {
                const bool holds = x0 <= set && set < x1;
                EXPECT_EQ(v.AnySetIn(Box(x0, 0, 0, x1, 3, 2)), holds) << set << " " << x0 << " " << x1;
                EXPECT_FALSE(v.AnySetIn(Box(x0, 0, 0, x1, 1, 2))) << set << " " << x0 << " " << x1;
                EXPECT_FALSE(v.AnySetIn(Box(x0, 0, 0, x1, 3, 1))) << set << " " << x0 << " " << x1;
            }
        EXPECT_FALSE(v.AnySetIn(QD_IntBox()));
    }
}
