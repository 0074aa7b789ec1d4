#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "base/frustum.h"
#include "scene/brush_shapes.h"
#include "scene/pow2_grid.h"
#include "scene/volume.h"
#include "scene/volume_helpers.h"

namespace {

struct Mask {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(kPlaneMaskEntries) * 4, 0);
    uint8_t At(int plane, int hi, int lo) const { return bytes[size_t((hi << 8 | lo) * 4 + plane)]; }
    int Count(int plane) const
    {
        int n = 0;
        for (int i = 0; i < kPlaneMaskEntries; ++i)
            n += bytes[size_t(i * 4 + plane)] != 0;
        return n;
    }
};

} // namespace

TEST(BrushSelect, RegionFollowsColourAndConnectivity)
{
    QD_Volume v(LRV_Vec3i(6, 6, 6)), sel;
    Put(v, 1, 1, 1, 5);
    Put(v, 2, 1, 1, 5);
    Put(v, 3, 1, 1, 6); // touches the colour-5 part face to face
    Put(v, 3, 2, 2, 5); // touches (2,1,1) only at a corner
    LRV_Array<QD_RegionCell> queue;

    EXPECT_EQ(v.SelectRegion(sel, queue, true, true, LRV_Vec3i(1, 1, 1)), 2);
    EXPECT_EQ(queue.count, 2);
    EXPECT_EQ(queue.data[0].x, 1);
    EXPECT_EQ(queue.data[0].colour, 5);
    EXPECT_EQ(Cell(sel, 2, 1, 1), 255);
    EXPECT_EQ(Cell(sel, 3, 1, 1), 0);

    EXPECT_EQ(v.SelectRegion(sel, queue, false, true, LRV_Vec3i(1, 1, 1), 9), 3);
    EXPECT_EQ(Cell(sel, 3, 2, 2), 9);
    EXPECT_EQ(v.SelectRegion(sel, queue, true, false, LRV_Vec3i(1, 1, 1)), 3);
    EXPECT_EQ(v.SelectRegion(sel, queue, false, false, LRV_Vec3i(1, 1, 1)), 4);

    // Empty and outside seeds select nothing, and leave a cleared selection.
    EXPECT_EQ(v.SelectRegion(sel, queue, false, false, LRV_Vec3i(0, 0, 0)), 0);
    EXPECT_EQ(v.SelectRegion(sel, queue, false, false, LRV_Vec3i(-1, 2, 2)), 0);
    EXPECT_EQ(CountFilled(sel), 0);
    EXPECT_EQ(queue.count, 0);
}

TEST(BrushSelect, InsideAnOrthographicRectangle)
{
    // A view down -z selecting x in [2.2, 4.8] and y in [1.2, 2.8]; depth is not tested.
    LRV_Frustum f;
    f.orthographic = true;
    f.origin = LRV_Vec3f(3.5f, 2.0f, 100.0f);
    f.dir = LRV_Vec3f(0, 0, -1);
    f.basis[0] = LRV_Vec3f(1, 0, 0);
    f.basis[1] = LRV_Vec3f(0, 1, 0);
    f.basis[2] = LRV_Vec3f(0, 0, 1);
    f.axisPairs[0][0] = 3.5f;
    f.axisPairs[0][1] = 1.3f;
    f.axisPairs[1][0] = 2.0f;
    f.axisPairs[1][1] = 0.8f;
    f.axisPairs[2][0] = 0.0f;
    f.axisPairs[2][1] = 1000.0f;
    // World axis x view direction: x gives +y, y gives -x, z gives nothing.
    f.crossAxes[0] = LRV_Vec3f(0, 1, 0);
    f.crossPairs[0][0] = 2.0f;
    f.crossPairs[0][1] = 0.8f;
    f.crossAxes[1] = LRV_Vec3f(-1, 0, 0);
    f.crossPairs[1][0] = -3.5f;
    f.crossPairs[1][1] = 1.3f;
    f.crossAxes[2] = LRV_Vec3f(0, 0, 0);
    f.crossPairs[2][0] = 0.0f;
    f.crossPairs[2][1] = 0.0f;

    QD_Volume v(LRV_Vec3i(8, 8, 4)), sel(LRV_Vec3i(8, 8, 4));
    for (auto& c : v.cells)
        c = 1;
    Put(v, 3, 2, 1, 0); // empty cells are never selected
    sel.cells.assign(sel.cells.size(), 9); // and the selection starts cleared
    EXPECT_EQ(v.SelectInsideShape(sel, f), 3 * 2 * 4 - 1);
    EXPECT_EQ(CountFilled(sel), 3 * 2 * 4 - 1);
    EXPECT_EQ(Cell(sel, 2, 1, 0), 255);
    EXPECT_EQ(Cell(sel, 4, 2, 3), 255);
    EXPECT_EQ(Cell(sel, 5, 2, 3), 0);
    EXPECT_EQ(Cell(sel, 3, 2, 1), 0);
}

TEST(BrushSelect, RegionQueueGrowsWithTheRegionOnly)
{
    // A lone voxel in a full-size model must not reserve a record per cell.
    QD_Volume v(LRV_Vec3i(256, 256, 256)), sel;
    Put(v, 10, 20, 30, 1);
    LRV_Array<QD_RegionCell> queue;
    EXPECT_EQ(v.SelectRegion(sel, queue, false, false, LRV_Vec3i(10, 20, 30)), 1);
    EXPECT_LT(queue.capacity, 1 << 16);

    // A large region still comes out whole.
    QD_Volume slab(LRV_Vec3i(64, 64, 8));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            Put(slab, x, y, 3, 2);
    EXPECT_EQ(slab.SelectRegion(sel, queue, true, true, LRV_Vec3i(5, 5, 3)), 64 * 64);
}

TEST(BrushSelect, FaceRegionOnTopOfASlab)
{
    QD_Volume v(LRV_Vec3i(5, 5, 5)), other(LRV_Vec3i(5, 5, 5)), sel;
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            Put(v, x, y, 2, 4);
    Put(v, 3, 3, 2, 7);
    LRV_Array<QD_RegionCell> queue;
    EXPECT_EQ(v.SelectFaceRegion(other, sel, queue, true, false, 5, LRV_Vec3i(2, 2, 2)), 9);
    EXPECT_EQ(v.SelectFaceRegion(other, sel, queue, true, true, 5, LRV_Vec3i(2, 2, 2)), 8);
    EXPECT_EQ(Cell(sel, 3, 3, 2), 0);

    // A cell covered in the other volume is not a face.
    Put(other, 1, 1, 3, 1);
    EXPECT_EQ(v.SelectFaceRegion(other, sel, queue, true, false, 5, LRV_Vec3i(2, 2, 2)), 8);
    EXPECT_EQ(v.SelectFaceRegion(other, sel, queue, true, false, 5, LRV_Vec3i(1, 1, 2)), 0);
    // The bottom faces are open too; no face, no seed.
    EXPECT_EQ(v.SelectFaceRegion(other, sel, queue, false, false, 4, LRV_Vec3i(2, 2, 2)), 9);
    EXPECT_EQ(v.SelectFaceRegion(other, sel, queue, false, false, -1, LRV_Vec3i(2, 2, 2)), 0);
    EXPECT_EQ(v.SelectFaceRegion(other, sel, queue, false, false, 5, LRV_Vec3i(0, 0, 0)), 0);

    // Side faces on the -X side: a column of 3 along y (4-connected in the y-z plane).
    EXPECT_EQ(v.SelectFaceRegion(other, sel, queue, true, false, 0, LRV_Vec3i(1, 2, 2)), 3);
}

TEST(BrushSelect, EmptyPlaneRegion)
{
    QD_Volume v(LRV_Vec3i(5, 5, 1)), other(LRV_Vec3i(5, 5, 1)), sel;
    // A ring of cells around (2,2) with a diagonal gap at one corner.
    for (int i = 1; i <= 3; ++i) {
        Put(v, i, 1, 0, 1);
        Put(v, i, 3, 0, 1);
        Put(v, 1, i, 0, 1);
        Put(v, 3, i, 0, 1);
    }
    Put(v, 3, 3, 0, 0);
    Put(other, 3, 3, 0, 1); // closed in the other volume
    LRV_Array<QD_RegionCell> queue;
    EXPECT_EQ(v.SelectEmptyPlaneRegion(other, sel, queue, 2, true, LRV_Vec3i(2, 2, 0)), 1);
    EXPECT_EQ(queue.data[0].colour, 0);
    EXPECT_EQ(v.SelectEmptyPlaneRegion(other, sel, queue, 2, true, LRV_Vec3i(0, 0, 0)), 16);
    EXPECT_EQ(v.SelectEmptyPlaneRegion(other, sel, queue, 2, true, LRV_Vec3i(1, 1, 0)), 0);
}

TEST(BrushFill, MirroredPointsAndBoxes)
{
    QD_Volume v(LRV_Vec3i(10, 3, 3));
    EXPECT_EQ(v.FillMirrored(LRV_Vec3i(2, 1, 1), LRV_Vec3i(1, 0, 0), 4), 2);
    EXPECT_EQ(Cell(v, 2, 1, 1), 4);
    EXPECT_EQ(Cell(v, 7, 1, 1), 4);
    EXPECT_EQ(v.FillMirrored(LRV_Vec3i(2, 1, 1), LRV_Vec3i(1, 0, 0), 4), 0); // already set
    QD_Volume odd(LRV_Vec3i(9, 1, 1));
    EXPECT_EQ(odd.FillMirrored(LRV_Vec3i(4, 0, 0), LRV_Vec3i(1, 0, 0), 4), 1);
    EXPECT_EQ(odd.FillMirrored(LRV_Vec3i(9, 0, 0), LRV_Vec3i(1, 0, 0), 4), 0);

    QD_Volume b(LRV_Vec3i(4, 4, 4));
    QD_IntBox box = Box(LRV_Vec3i(-2, 1, 3), LRV_Vec3i(1, 9, 3));
    EXPECT_EQ(b.FillBoxClipped(box, 3), 2 * 3 * 1);
    EXPECT_EQ(box.MinCorner(), LRV_Vec3i(0, 1, 3));
    EXPECT_EQ(box.MaxCorner(), LRV_Vec3i(1, 3, 3));
    QD_IntBox outside = Box(LRV_Vec3i(5, 0, 0), LRV_Vec3i(7, 1, 1));
    EXPECT_EQ(b.FillBoxClipped(outside, 3), 0);

    // A box overlapping its own mirror becomes one merged box: x 3..6 in width 10.
    QD_Volume m(LRV_Vec3i(10, 1, 1));
    QD_IntBox mb = Box(LRV_Vec3i(3, 0, 0), LRV_Vec3i(5, 0, 0));
    EXPECT_EQ(m.FillBox(mb, LRV_Vec3i(1, 0, 0), LRV_Vec3i(0, 0, 0), 2), 4);
    EXPECT_EQ(m.cells, (std::vector<uint8_t>{0, 0, 0, 2, 2, 2, 2, 0, 0, 0}));
    // Separate mirror images, and span across a whole axis.
    QD_Volume s(LRV_Vec3i(10, 2, 3));
    QD_IntBox sb = Box(LRV_Vec3i(0, 0, 1), LRV_Vec3i(1, 0, 1));
    EXPECT_EQ(s.FillBox(sb, LRV_Vec3i(1, 0, 0), LRV_Vec3i(0, 1, 0), 2), 8);
    EXPECT_EQ(Cell(s, 9, 1, 1), 2);
    EXPECT_EQ(Cell(s, 2, 1, 1), 0);
}

TEST(BrushFill, Spheres)
{
    QD_Volume v(LRV_Vec3i(8, 8, 8));
    QD_IntBox box = Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(2, 2, 2));
    EXPECT_EQ(v.FillSphere(box, 1), 19); // radius 1.5; the corners lie at sqrt(3)
    EXPECT_EQ(Cell(v, 0, 0, 0), 0);
    EXPECT_EQ(Cell(v, 1, 1, 0), 1);

    // A box partly outside: the ball is cut by the clipped box, which is written back.
    QD_Volume c(LRV_Vec3i(4, 4, 4));
    QD_IntBox cut = Box(LRV_Vec3i(-1, -1, -1), LRV_Vec3i(1, 1, 1));
    EXPECT_EQ(c.FillSphere(cut, 1), 7);
    EXPECT_EQ(cut.MinCorner(), LRV_Vec3i(0, 0, 0));

    // Mirrored along x: two balls.
    QD_Volume m(LRV_Vec3i(10, 3, 3));
    EXPECT_EQ(m.FillSphereMirrored(Box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(2, 2, 2)), LRV_Vec3i(1, 0, 0), LRV_Vec3i(0, 0, 0), 1),
              38);
    EXPECT_EQ(Cell(m, 8, 1, 1), 1);

    // Span on z: the disc of the box's x-y extent as full-height columns.
    QD_Volume s(LRV_Vec3i(5, 5, 6));
    EXPECT_EQ(s.FillSphereMirrored(Box(LRV_Vec3i(0, 0, 2), LRV_Vec3i(2, 2, 3)), LRV_Vec3i(0, 0, 1), LRV_Vec3i(0, 0, 1), 3),
              9 * 6);
    for (int z = 0; z < 6; ++z)
        EXPECT_EQ(Cell(s, 1, 1, z), 3);
    EXPECT_EQ(CountFilled(s), 9 * 6);
}

TEST(PlaneMask, DiscAndRing)
{
    const LRV_Vec3i size(16, 16, 16);
    Mask one;
    ASSERT_TRUE(MarkDiscInPlaneMask(one.bytes.data(), size, LRV_Vec3i(5, 6, 7), 2, 0, false, true, false,
                                    LRV_Vec3i(0, 0, 0), 9));
    EXPECT_EQ(one.Count(2), 1);
    EXPECT_EQ(one.At(2, 6, 5), 9); // plane 2: (y << 8 | x)
    EXPECT_EQ(one.At(0, 7, 6), 255); // the box in the other two planes
    EXPECT_EQ(one.At(1, 5, 7), 255);

    Mask ring;
    ASSERT_TRUE(MarkDiscInPlaneMask(ring.bytes.data(), size, LRV_Vec3i(8, 8, 8), 2, 2, false, true, false,
                                    LRV_Vec3i(0, 0, 0), 1));
    std::set<std::pair<int, int>> got;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (ring.At(2, y, x))
                got.insert({x - 8, y - 8});
    std::set<std::pair<int, int>> want;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (dx * dx + dy * dy >= 1 && dx * dx + dy * dy <= 6)
                want.insert({dx, dy});
    EXPECT_EQ(got, want);
    EXPECT_EQ(want.size(), 20u);
    EXPECT_EQ(ring.Count(0), 5); // plane 0: y 6..10 at z 8
    for (int i = 0; i < kPlaneMaskEntries; ++i)
        ASSERT_EQ(ring.bytes[size_t(i * 4 + 3)], 0);

    // Square with an even size: the centre lies between cells.
    Mask sq;
    ASSERT_TRUE(MarkDiscInPlaneMask(sq.bytes.data(), size, LRV_Vec3i(8, 3, 8), 0, 1, true, false, true,
                                    LRV_Vec3i(0, 1, 0), 4));
    EXPECT_EQ(sq.Count(0), 4 * 4 * 2); // y 1..4 by z 6..9, and the mirror image at y 11..14
    EXPECT_EQ(sq.At(0, 6, 1), 4);
    EXPECT_EQ(sq.At(0, 9, 14), 4);
    EXPECT_EQ(sq.At(0, 9, 5), 0);
    Mask none;
    EXPECT_FALSE(MarkDiscInPlaneMask(none.bytes.data(), size, LRV_Vec3i(40, 8, 3), 1, 1, false, true, true,
                                     LRV_Vec3i(0, 0, 0), 4));
}

TEST(PlaneMask, BoxProjections)
{
    Mask m;
    QD_IntBox box = Box(LRV_Vec3i(1, 2, 3), LRV_Vec3i(2, 4, 20));
    MarkBoxInPlaneMasks(LRV_Vec3i(8, 8, 8), m.bytes.data(), box, LRV_Vec3i(1, 0, 0), LRV_Vec3i(0, 0, 0), 7);
    EXPECT_EQ(box.MaxCorner(), LRV_Vec3i(2, 4, 7));
    EXPECT_EQ(m.Count(0), 3 * 5);         // y 2..4 by z 3..7
    EXPECT_EQ(m.Count(1), 4 * 5);         // x 1..2 and 5..6 by z
    EXPECT_EQ(m.Count(2), 4 * 3);         // x by y
    EXPECT_EQ(m.At(1, 6, 7), 7);          // (x << 8 | z) of the mirror image
    EXPECT_EQ(m.At(2, 4, 5), 7);          // (y << 8 | x)

    Mask s;
    QD_IntBox sb = Box(LRV_Vec3i(1, 1, 1), LRV_Vec3i(1, 1, 1));
    MarkBoxInPlaneMasks(LRV_Vec3i(300, 4, 4), s.bytes.data(), sb, LRV_Vec3i(0, 0, 0), LRV_Vec3i(1, 0, 0), 2);
    EXPECT_EQ(s.Count(2), 256); // a span over an axis longer than the mask stops at 256
}

TEST(Pow2Grid, SizesAndCells)
{
    QD_Pow2Grid<uint16_t> g;
    g.Resize(LRV_Vec3i(3, 5, 1));
    EXPECT_EQ(g.size, LRV_Vec3i(4, 8, 1));
    EXPECT_EQ(g.log2Size, LRV_Vec3i(2, 3, 0));
    EXPECT_EQ(g.stride, LRV_Vec3i(1, 4, 32));
    EXPECT_EQ(g.shiftY, 2);
    EXPECT_EQ(g.shiftZ, 5);
    EXPECT_EQ(g.maxSize, 8);
    EXPECT_EQ(g.log2MaxSize, 3);
    EXPECT_EQ(g.cells.size(), 32u);

    g.FillBox(LRV_Vec3i(-1, 6, 0), LRV_Vec3i(3, 5, 4), 7);
    int set = 0;
    for (uint16_t c : g.cells)
        set += c == 7;
    EXPECT_EQ(set, 2 * 2 * 1);
    EXPECT_EQ(g.At(1, 7, 0), 7);
    g.FillBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(0, 4, 4), 9); // empty extent
    EXPECT_EQ(g.At(0, 0, 0), 0);

    g.Resize(LRV_Vec3i(4, 7, 1)); // same rounded size keeps the cells
    EXPECT_EQ(g.At(1, 7, 0), 7);
    g.Resize(LRV_Vec3i(5, 7, 1));
    EXPECT_EQ(g.size, LRV_Vec3i(8, 8, 1));
    EXPECT_EQ(g.At(1, 7, 0), 0);

    g.Resize(LRV_Vec3i(0, 7, 1));
    EXPECT_TRUE(g.cells.empty());
    EXPECT_EQ(g.size, LRV_Vec3i(0, 0, 0));
    EXPECT_EQ(g.shiftZ, 0);

    QD_Pow2Grid<uint32_t> big;
    big.Resize(LRV_Vec3i(256, 1, 129));
    EXPECT_EQ(big.size, LRV_Vec3i(256, 1, 256));
    EXPECT_EQ(big.Index(3, 0, 2), 3u + (2u << 8));
    big.Clear();
    EXPECT_EQ(big.maxSize, 0);
}
