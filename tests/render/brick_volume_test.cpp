/*
 * Checks the block-size pyramids and the dense and sparse brick volumes on the CPU. A 16-bit cell
 * packs a value (0 for empty) and a size, and size 0 on a brick means that its voxels must be
 * looked at one by one. Small hand-made cases run as functions from one table, and two larger
 * tests compare the built sizes with a brute-force answer. The last test builds the same noisy
 * solid with one and with eight threads, in the order voxels, collapse, block sizes, spread, and
 * expects identical memory.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/random.h"
#include "render/brick_volume.h"

namespace {

// Gives an n-cube of empty cells of size 1, with n a power of two. The fill comes after Resize so
// that a builder starts from unmerged cells.
QD_Pow2Grid<uint16_t> FreshGrid(int n)
{
    QD_Pow2Grid<uint16_t> g;
    g.Resize(LRV_Vec3i(n, n, n));
    std::fill(g.cells.begin(), g.cells.end(), QD_FreshCell);
    return g;
}

LRV_Vec3i Cube(int s) { return LRV_Vec3i(s, s, s); }

// One edge case of the pyramids and volumes: a set-up, the operation and the
// outcome, checked in one function.
struct EdgeCase {
    // Becomes the last part of the gtest name, so it has to be unique and made of letters, digits
    // or underscores.
    std::string name;
    // Runs inside the one TEST_P below; a failed ASSERT leaves only this function.
    std::function<void()> check;
};

// gtest finds this overload by argument lookup and prints the name; without it a failure would
// dump the bytes of the struct.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class BrickEdgeCases : public testing::TestWithParam<EdgeCase> {};

TEST_P(BrickEdgeCases, Holds) { GetParam().check(); }

// Has to stand above INSTANTIATE_TEST_SUITE_P, because ValuesIn copies the array while the static
// objects here are set up in order.
const EdgeCase kEdgeCases[] = {
    {"EightEqualChildrenMergeAtLevelTwo",
     [] {
         QD_Pow2Grid<uint16_t> g = FreshGrid(2);
         // All eight cells carry value 7 at size 1, so the 2-cube is uniform. The second argument
         // of FillBox is an extent, not a far corner.
         g.FillBox(LRV_Vec3i(), Cube(2), MakeCell(7, 1));
         BuildBlockSizes(g, LRV_Vec3i(), Cube(2), 2, false);
         EXPECT_EQ(g.At(0, 0, 0), MakeCell(7, 2));
         EXPECT_EQ(g.At(1, 1, 1), MakeCell(7, 1)); // only the corner without fill-top
         // Runs again on the already merged grid: the fill flag now carries the top size 2 to the
         // cells beside the corner too.
         BuildBlockSizes(g, LRV_Vec3i(), Cube(2), 2, true);
         EXPECT_EQ(g.At(1, 1, 1), MakeCell(7, 2));
     }},
    {"OneDifferentChildStopsTheMergeAndFillsNothing",
     [] {
         QD_Pow2Grid<uint16_t> g = FreshGrid(2);
         g.FillBox(LRV_Vec3i(), Cube(2), MakeCell(7, 1));
         g.At(1, 0, 1) = MakeCell(8, 1);
         // Comparing the whole grid also proves that the seven equal cells kept their size.
         const std::vector<uint16_t> before = g.cells;
         BuildBlockSizes(g, LRV_Vec3i(), Cube(2), 2, true);
         EXPECT_EQ(g.cells, before);
     }},
    {"ChildOutsideTheExtentReadsAsEmpty",
     [] {
         // An empty region at the far edge of the extent still merges...
         QD_Pow2Grid<uint16_t> g = FreshGrid(4);
         // The extent 3 ends inside the 4-grid, so the block at (2, 2, 2) has one child inside and
         // seven outside. Those count as empty, so the block still reaches 2 and the whole grid 4.
         BuildBlockSizes(g, LRV_Vec3i(), Cube(3), 4, false);
         EXPECT_EQ(CellSize(g.At(2, 2, 2)), 2);
         EXPECT_EQ(CellSize(g.At(0, 0, 0)), 4);
         // ...but a coloured one does not: its outside children are empty.
         QD_Pow2Grid<uint16_t> h = FreshGrid(4);
         // The same block, but its inside child has value 3 while the seven outside ones read as
         // 0, so the eight are not equal.
         h.At(2, 2, 2) = MakeCell(3, 1);
         BuildBlockSizes(h, LRV_Vec3i(), Cube(3), 4, false);
         EXPECT_EQ(h.At(2, 2, 2), MakeCell(3, 1));
     }},
    {"EmptyPyramidIgnoresValuesAndNeverMergesSizeZero",
     [] {
         QD_Pow2Grid<uint16_t> g = FreshGrid(4);
         // Size 0 blocks a merge: the block 0..1 fails, and so does the 4-cube above it. Cell (1,
         // 0, 0) therefore stays at 1, while the neighbouring block 2..3 is complete and its cells
         // get 2.
         g.At(0, 0, 0) = MakeCell(9, 0); // a solid non-cube cell
         BuildEmptyBlockSizes(g, LRV_Vec3i(), Cube(4), 4, true);
         EXPECT_EQ(g.At(0, 0, 0), MakeCell(9, 0));
         EXPECT_EQ(g.At(1, 0, 0), MakeCell(0, 1));
         EXPECT_EQ(g.At(2, 0, 0), MakeCell(0, 2)); // filled when its parent failed
         EXPECT_EQ(g.At(3, 3, 3), MakeCell(0, 2));
     }},
    {"SetVoxelTwiceKeepsTheFirstValue",
     [] {
         QD_BrickVolume v;
         v.bricks.Resize(Cube(1));
         v.voxels.Resize(Cube(8));
         std::fill(v.bricks.cells.begin(), v.bricks.cells.end(), QD_FreshCell);
         // The first write into a brick opens it: the brick's size becomes 0 and the voxels around
         // the new one are fresh. True means that the voxel was stored; a taken or outside
         // position gives false.
         EXPECT_TRUE(v.SetVoxel(LRV_Vec3i(3, 4, 5), 12));
         EXPECT_EQ(CellSize(v.bricks.At(0, 0, 0)), 0);       // opened
         EXPECT_EQ(v.voxels.At(0, 0, 0), QD_FreshCell);       // the brick is fresh around it
         EXPECT_FALSE(v.SetVoxel(LRV_Vec3i(3, 4, 5), 40));
         EXPECT_EQ(v.voxels.At(3, 4, 5), MakeCell(12, 1));
         EXPECT_FALSE(v.SetVoxel(LRV_Vec3i(8, 0, 0), 1)); // outside the grid
         // Without cube, a stored voxel gets size 0 instead of 1, the form that the empty pyramid
         // above never merges.
         v.cube = false;
         EXPECT_TRUE(v.SetVoxel(LRV_Vec3i(0, 0, 1), 5));
         EXPECT_EQ(v.voxels.At(0, 0, 1), MakeCell(5, 0));
     }},
    {"OneBrickForTheSmallestVolume",
     [] {
         EXPECT_EQ(BrickCount(Cube(1)), Cube(1));
         // Rounds up to whole bricks of 8 with at least one per axis: 0 gives 1, 8 gives 1, 9
         // gives 2.
         EXPECT_EQ(BrickCount(LRV_Vec3i(0, 8, 9)), LRV_Vec3i(1, 1, 2));
         QD_SparseBrickGrid s;
         // An atlas layer is 1024 x 1024 x 8 cells of 2 bytes, 16 MiB, so the budget pays for
         // exactly one. With 1024 / 8 = 128 bricks per side it holds 16384.
         s.Resize(Cube(1), 1024, 16 << 20);
         EXPECT_EQ(s.coarse.cells.size(), 1u);
         EXPECT_EQ(s.pool.size, LRV_Vec3i(1024, 1024, 8));
         EXPECT_EQ(s.capacity, 128 * 128);
     }},
    {"PoolHoldsOnlyTheAffordableLayersRoundedUp",
     [] {
         // 64 x 64 x 48 bricks; 2 x 2 bricks per atlas layer; 3 layers afforded.
         QD_SparseBrickGrid s;
         // A brick takes 512 cells x 2 bytes = 1024 bytes and a layer of four takes 4096, so the
         // budget covers three layers and the 100 bytes left over buy nothing. Three is rounded up
         // to the power of two 4, giving a depth of 4 x 8 = 32 cells and 2 x 2 x 4 = 16 bricks.
         s.Resize(LRV_Vec3i(512, 512, 384), 16, 3 * 4 * 1024 + 100);
         EXPECT_EQ(s.brickCount, LRV_Vec3i(64, 64, 48));
         EXPECT_EQ(s.pool.size, LRV_Vec3i(16, 16, 32));
         EXPECT_EQ(s.atlasSize, LRV_Vec3i(2, 2, 4));
         // Running sums of the log2 sizes of the axes before: 0, 1 and 1 + 1.
         EXPECT_EQ(s.atlasShift, LRV_Vec3i(0, 1, 2));
         EXPECT_EQ(s.capacity, 16);
         // A zero budget is legal and leaves no pool memory and no capacity.
         s.Resize(Cube(64), 16, 0);
         EXPECT_TRUE(s.pool.cells.empty());
         EXPECT_EQ(s.capacity, 0);
     }},
    {"ThirdBrickOfATwoBrickPoolLandsInTheDummy",
     [] {
         QD_SparseBrickGrid s;
         // One brick per atlas layer and a budget of two bricks.
         s.Resize(LRV_Vec3i(24, 8, 8), 8, 2 * 1024);
         ASSERT_EQ(s.capacity, 2);
         std::fill(s.coarse.cells.begin(), s.coarse.cells.end(), QD_FreshCell);
         *s.VoxelPtr(LRV_Vec3i(1, 1, 1)) = MakeCell(4, 1);
         *s.VoxelPtr(LRV_Vec3i(9, 1, 1)) = MakeCell(5, 1);
         EXPECT_EQ(s.overflow, 0);
         // Taken when both slots are in use, to prove that the third request leaves the stored
         // bricks alone.
         const std::vector<uint16_t> pool = s.pool.cells;
         // No slot is left, so the caller gets the address of a shared dummy cell. Its value of 1
         // fails the usual test for an empty cell, which keeps callers such as BuildNoiseVolumes
         // from writing to it.
         uint16_t* third = s.VoxelPtr(LRV_Vec3i(17, 1, 1));
         EXPECT_EQ(third, &s.dummy);
         EXPECT_EQ(CellValue(*third), 1); // seen as occupied: nothing is written
         EXPECT_EQ(s.overflow, -1);
         EXPECT_EQ(s.pool.cells, pool);
         // The coarse cell is not opened, so readers see the lost brick as empty space and never
         // follow it into the pool.
         EXPECT_EQ(s.coarse.At(2, 0, 0), QD_FreshCell);
         EXPECT_TRUE(s.IsEmpty(LRV_Vec3i(17, 1, 1)));
         EXPECT_FALSE(s.IsEmpty(LRV_Vec3i(9, 1, 1)));
         // The second brick sits in the second slot; with one brick per layer that is the layer
         // starting at z = 8.
         EXPECT_EQ(s.AtlasOrigin(LRV_Vec3i(1, 0, 0)), LRV_Vec3i(0, 0, 8));
     }},
    {"OneColourBrickClosesAndSpreadsItsSize",
     [] {
         QD_BrickVolume v;
         v.brickCount = Cube(2);
         v.bricks.Resize(Cube(2));
         v.voxels.Resize(Cube(16));
         std::fill(v.bricks.cells.begin(), v.bricks.cells.end(), QD_FreshCell);
         // Fills all 512 voxels of brick (1, 0, 0) with one colour, which is what lets it
         // collapse.
         for (int z = 0; z < 8; ++z)
             for (int y = 0; y < 8; ++y)
                 for (int x = 8; x < 16; ++x)
                     v.SetVoxel(LRV_Vec3i(x, y, z), 6);
         v.SetVoxel(LRV_Vec3i(0, 8, 0), 2); // a second, mixed brick stays open
         // The order matters: collapsing turns uniform bricks into cells with a value and a size,
         // the pyramid merges those, and only then can the spread carry the sizes into the voxels.
         ForkCollapseDenseBricks(v);
         EXPECT_EQ(v.bricks.At(1, 0, 0), MakeCell(6, 1));
         EXPECT_EQ(CellSize(v.bricks.At(0, 1, 0)), 0);
         BuildBlockSizes(v.bricks, LRV_Vec3i(), Cube(2), 2, true);
         ForkSpreadBrickSizes(v);
         for (int z = 0; z < 8; ++z)
             for (int y = 0; y < 8; ++y)
                 for (int x = 8; x < 16; ++x) {
                     ASSERT_EQ(CellValue(v.voxels.At(x, y, z)), 6);
                     // Brick sizes count bricks and voxel sizes count voxels, so a closed brick of
                     // size 1 gives its voxels at least 1 x 8.
                     ASSERT_GE(CellSize(v.voxels.At(x, y, z)), 8);
                 }
         EXPECT_EQ(v.voxels.At(0, 8, 0), MakeCell(2, 1));
         EXPECT_EQ(v.voxels.At(0, 0, 8), MakeCell(0, 8)); // an untouched brick
     }},
};

INSTANTIATE_TEST_SUITE_P(Pyramids, BrickEdgeCases, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& i) { return i.param.name; });

// The largest aligned cube up to top around p whose cells all equal p's
// value and carry a size (computed the slow way).
int ReferenceBlockSize(const QD_Pow2Grid<uint16_t>& g, int x, int y, int z, int top)
{
    // Tries 2, 4, 8 and so on and stops at the first size that fails: a larger aligned cube
    // contains the smaller one, so none beyond it can succeed. Clearing the low bits gives the
    // block's corner: x = 13 starts at 12 for s = 4 and at 8 for s = 8.
    int best = 1;
    for (int s = 2; s <= top; s *= 2) {
        const int ox = x & ~(s - 1), oy = y & ~(s - 1), oz = z & ~(s - 1);
        const int value = CellValue(g.At(ox, oy, oz));
        for (int k = oz; k < oz + s; ++k)
            for (int j = oy; j < oy + s; ++j)
                for (int i = ox; i < ox + s; ++i)
                    if (CellValue(g.At(i, j, k)) != value || CellSize(g.At(i, j, k)) == 0)
                        return best;
        best = s;
    }
    return best;
}

TEST(BlockSizes, EveryCellKnowsItsLargestUniformCube)
{
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        LRV_Random r(seed, 99, 7, 3);
        QD_Pow2Grid<uint16_t> g = FreshGrid(16);
        // Sparse blobs of two colours on an empty field.
        for (int n = 0; n < 12; ++n) {
            // Sides of 1, 2, 4 or 8. x and y are snapped to the side but z is not, so a blob can
            // cross the border of aligned blocks: a side of 4 at z = 2 covers 2..5 and by itself
            // allows no 4-cube.
            const int s = 1 << (r.Next() % 4);
            const LRV_Vec3i o(int(r.Next() % 16) & ~(s - 1), int(r.Next() % 16) & ~(s - 1), int(r.Next() % 16));
            g.FillBox(o, LRV_Vec3i(s, s, s), MakeCell(1 + int(r.Next() % 2), 1));
        }
        // Kept unmerged, so that the expected sizes rest on the input and not on what the build
        // wrote.
        const QD_Pow2Grid<uint16_t> before = g;
        BuildBlockSizes(g, LRV_Vec3i(), Cube(16), 16, true);
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    ASSERT_EQ(CellValue(g.At(x, y, z)), CellValue(before.At(x, y, z)));
                    ASSERT_EQ(CellSize(g.At(x, y, z)), ReferenceBlockSize(before, x, y, z, 16))
                        << "seed " << seed << " at " << x << " " << y << " " << z;
                }
    }
}

TEST(BlockSizes, EightBitEmptyCubesUpTo64)
{
    // 128 x 128 x 4: empty except a few solid cells; the extent is the grid.
    QD_Pow2Grid<uint8_t> g;
    g.Resize(LRV_Vec3i(128, 128, 4));
    // In the 8-bit form a cell is a plain number: 0 for solid, otherwise the side of its largest
    // empty cube, starting from 1.
    std::fill(g.cells.begin(), g.cells.end(), uint8_t(1));
    const LRV_Vec3i solid[] = {LRV_Vec3i(5, 5, 1), LRV_Vec3i(100, 3, 3), LRV_Vec3i(64, 64, 0)};
    for (const LRV_Vec3i& p : solid)
        g.At(p[0], p[1], p[2]) = 0;
    // The slow way: for each aligned cube size, which cubes hold no solid
    // cell (positions beyond the grid count as empty).
    const QD_Pow2Grid<uint8_t> before = g;
    BuildEmptyBlockSizes8(g, LRV_Vec3i(), g.size);
    // Looks at the list of solid cells and not at the grid, so a 64-cube may reach far past the
    // depth of 4.
    auto emptyCube = [&](int s, int ox, int oy, int oz) {
        for (const LRV_Vec3i& p : solid)
            if (p[0] >= ox && p[0] < ox + s && p[1] >= oy && p[1] < oy + s && p[2] >= oz && p[2] < oz + s)
                return false;
        return true;
    };
    auto reference = [&](int x, int y, int z) {
        if (before.At(x, y, z) == 0)
            return 0;
        // Cell (0, 0, 0) ends at 4, as its 8-cube holds the solid (5, 5, 1). Cell (0, 127, 0) ends
        // at 64, as the solid at x = 64 lies just outside its cube.
        int best = 1;
        for (int s = 2; s <= 64 && emptyCube(s, x & ~(s - 1), y & ~(s - 1), z & ~(s - 1)); s *= 2)
            best = s;
        return best;
    };
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                ASSERT_EQ(g.At(x, y, z), reference(x, y, z)) << x << " " << y << " " << z;
}

// A dense and a sparse volume of a noisy solid, built with a given team size.
void BuildNoiseVolumes(int threads, QD_BrickVolume& dense, QD_SparseBrickGrid& sparse)
{
    // Gives 9 x 7 x 5 = 315 bricks, the last ones only partly used along x and y.
    const LRV_Vec3i size(70, 50, 40);
    dense.Clear();
    dense.brickCount = BrickCount(size);
    dense.bricks.Resize(dense.brickCount);
    // Sized from the brick grid and not from brickCount, so that a brick cell and its 8 x 8 x 8
    // voxels match across the whole grid.
    dense.voxels.Resize(dense.bricks.size * 8);
    std::fill(dense.bricks.cells.begin(), dense.bricks.cells.end(), QD_FreshCell);
    // An atlas of 64 x 64 cells holds 64 bricks per layer; 1 MiB pays for 16 layers or 1024
    // bricks, more than the 315 there are, so nothing overflows.
    sparse.Resize(size, 64, 1 << 20);
    std::fill(sparse.coarse.cells.begin(), sparse.coarse.cells.end(), QD_FreshCell);
    LRV_Random r;
    for (int z = 1; z < 30; ++z)
        for (int y = 1; y < 49; ++y)
            for (int x = 1; x < 69; ++x) {
                // Solid below a bumpy surface, in bands of colour with some noise.
                const uint32_t w = r.Next();
                if (z > 10 + int(w % 4) + x / 8)
                    continue;
                // Bands are 8 high and line up with bricks. From x = 40 on the surface is at 10 +
                // 40 / 8 = 15 or higher, so inner bricks at z 8..15 fill up with colour 2 and can
                // close. Left of x = 24 about one voxel in 16 takes a random colour, which keeps
                // bricks open.
                const int colour = x < 24 && (w >> 8) % 16 == 0 ? 1 + int((w >> 12) % 5) : 1 + z / 8;
                dense.SetVoxel(LRV_Vec3i(x, y, z), colour);
                uint16_t* c = sparse.VoxelPtr(LRV_Vec3i(x, y, z));
                // Follows the first-value rule of SetVoxel.
                if (CellValue(*c) == 0)
                    *c = MakeCell(colour, 1);
            }
    ForkCollapseDenseBricks(dense, threads);
    // The fill flag lets bricks below a merged corner know their size before the spread reads it.
    BuildBlockSizes(dense.bricks, LRV_Vec3i(), dense.bricks.size, std::min(dense.bricks.maxSize, 16), true);
    ForkSpreadBrickSizes(dense, threads);
    ForkCollapseSparseBricks(sparse, threads);
}

TEST(BrickLoops, OneAndEightThreadsBuildIdenticalGrids)
{
    QD_BrickVolume d1, d8;
    QD_SparseBrickGrid s1, s8;
    BuildNoiseVolumes(1, d1, s1);
    BuildNoiseVolumes(8, d8, s8);
    // Guards against comparing two nearly empty pools.
    ASSERT_GT(s1.count, 10);
    EXPECT_EQ(s1.overflow, 0);
    EXPECT_EQ(d1.bricks.cells, d8.bricks.cells);
    EXPECT_EQ(d1.voxels.cells, d8.voxels.cells);
    EXPECT_EQ(s1.coarse.cells, s8.coarse.cells);
    EXPECT_EQ(s1.pool.cells, s8.pool.cells);
    // Equal slots mean that the same bricks sit at the same pool positions, whatever the team
    // size.
    EXPECT_EQ(s1.slots.cells, s8.slots.cells);
    // Some bricks closed (uniform bands), others stayed open.
    int closed = 0, open = 0;
    for (int z = 0; z < d1.brickCount[2]; ++z)
        for (int y = 0; y < d1.brickCount[1]; ++y)
            for (int x = 0; x < d1.brickCount[0]; ++x) {
                // Size 0 is an open brick. Closed empty bricks enter neither count, so closed > 0
                // proves that a coloured one collapsed.
                const uint16_t b = d1.bricks.At(x, y, z);
                if (CellSize(b) == 0)
                    ++open;
                else if (CellValue(b) != 0)
                    ++closed;
            }
    EXPECT_GT(closed, 0);
    EXPECT_GT(open, 0);
}

} // namespace
