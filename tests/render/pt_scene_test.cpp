// The scene volume on the host: world box limits, model placement, first
// writer wins, corner codes and the exposed-face lists.

#include <gtest/gtest.h>

#include "render/pt_scene.h"
#include "scene/model.h"
#include "scene/transform.h"

namespace {

// The upper corner is exclusive: a box from 0 to 16 covers cells 0 to 15. Resize therefore reports
// a worldMax one below the corner passed here.
QD_IntBox Box(int x0, int y0, int z0, int x1, int y1, int z1)
{
    return QD_IntBox(LRV_Vec3i(x0, y0, z0), LRV_Vec3i(x1, y1, z1));
}

// Sets only the translation and leaves the rotation as a default transform has it. The expected
// positions count on that rotation being the identity.
QD_Transform Placed(int x, int y, int z)
{
    QD_Transform t;
    t.t[0] = x, t.t[1] = y, t.t[2] = z;
    return t;
}

// Fills the whole block, so a model of 4 x 4 x 4 offers exactly 64 voxels to the histogram.
QD_Model Solid(int sx, int sy, int sz, int colour)
{
    QD_Model m(LRV_Vec3i(sx, sy, sz));
    m.Fill(colour);
    return m;
}

struct FitCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    bool sparse;
    int denseMB;
    QD_IntBox in;
    QD_IntBox out;
};

class WorldBox : public testing::TestWithParam<FitCase> {};

TEST_P(WorldBox, IsClampedAndCropped)
{
    const FitCase& c = GetParam();
    QD_PT_Scene s;
    // Must come before the fit, because the storage kind decides both the margin kept free and
    // whether the memory budget crops the box.
    s.SetSparse(c.sparse);
    QD_IntBox b = c.in;
    // Changes b in place, hence the copy of the case's box.
    s.FitWorldBox(b, c.denseMB);
    EXPECT_EQ(b, c.out);
}

// The world limits follow from 1024 and the margin. Dense storage keeps 1 cell free, so x stops at
// 1023. Sparse storage keeps 8 free, so x stops at 1016, and z, which starts at 0, gives up two
// margins and stops at 1008.
INSTANTIATE_TEST_SUITE_P(
    Upload, WorldBox,
    testing::Values(FitCase{"CutAtGround", false, 256, Box(-4, -4, -10, 4, 4, 10), Box(-4, -4, 0, 4, 4, 10)},
                    FitCase{"CutAtWorldLimits", false, 1024, Box(-3000, 0, 0, 3000, 8, 8),
                            Box(-1023, 0, 0, 1023, 8, 8)},
                    FitCase{"SparseMarginCutsDeeper", true, 16, Box(-3000, 0, 0, 3000, 8, 3000),
                            Box(-1016, 0, 0, 1016, 8, 1008)},
                    // 16 MB: 2^(4 + 19) cells; with Z = 128 the square's half side is 2^8 / 2 - 1.
                    FitCase{"DenseCropToBudget", false, 16, Box(-256, -256, 0, 256, 256, 64),
                            Box(-127, -127, 0, 127, 127, 64)},
                    FitCase{"SparseIsNeverCropped", true, 16, Box(-256, -256, 0, 256, 256, 64),
                            Box(-256, -256, 0, 256, 256, 64)}),
    [](const testing::TestParamInfo<FitCase>& i) { return i.param.name; });

TEST(SceneVolume, ResizeLaysOutMarginsAndOffset)
{
    QD_PT_Scene s;
    // With a margin of 1 on each side the size is the extent plus 2: 10 + 2, 4 + 2 and 30 + 2. The
    // offset turns world into volume cells and is the margin less the lower corner: 1 + 5, 1 - 2
    // and 1 - 0.
    ASSERT_TRUE(s.Resize(Box(-5, 2, 0, 5, 6, 30), 16 << 20, 1024));
    EXPECT_EQ(s.size, LRV_Vec3i(12, 6, 32));
    EXPECT_EQ(s.innerMin, LRV_Vec3i(1, 1, 1));
    EXPECT_EQ(s.innerMax, LRV_Vec3i(10, 4, 30));
    EXPECT_EQ(s.offset, LRV_Vec3i(6, -1, 1));
    EXPECT_EQ(s.worldMax, LRV_Vec3i(4, 5, 29));
    // Dense storage is rounded up to whole bricks of 8 cells: 12 cells need 2 bricks, 6 need 1 and
    // 32 need 4. The allocated size can thus exceed s.size.
    EXPECT_EQ(s.dense.brickCount, LRV_Vec3i(2, 1, 4));
    EXPECT_EQ(s.dense.voxels.size, LRV_Vec3i(16, 8, 32));
    EXPECT_TRUE(s.cube);

    // Reusing the scene also shows that changing to sparse storage drops the dense cells. The
    // margin is now 8, so 16 becomes 32.
    s.SetSparse(true);
    ASSERT_TRUE(s.Resize(Box(0, 0, 0, 16, 16, 16), 16 << 20, 1024));
    EXPECT_EQ(s.size, LRV_Vec3i(32, 32, 32));
    EXPECT_TRUE(s.dense.voxels.cells.empty());
    EXPECT_EQ(s.sparseGrid.slots.At(0, 0, 0), MakeSlot(0, 0, 0, 1));

    // A budget below one atlas layer gives no pool.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(s.Resize(Box(0, 0, 0, 16, 16, 16), 1024, 1024));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] Not enough memory\n");
}

TEST(SceneVolume, NegatedAxisMapsVoxelZeroToTheCellBefore)
{
    QD_PT_Scene s;
    // A budget of 0 is accepted here because the volume is dense; the sparse pool is what the
    // budget limits.
    ASSERT_TRUE(s.Resize(Box(0, 0, 0, 16, 16, 16), 0, 1024));
    QD_Model m(LRV_Vec3i(4, 1, 1));
    for (int x = 0; x < 4; ++x)
        m.voxels.Push(PackVoxel(x, 0, 0, 10 + x));
    QD_Transform t = Placed(8, 2, 3);
    // Voxel v covers v to v + 1, which negated is -v - 1 to -v, so its cell is -1 - v. Voxel 0
    // lands at world 7, volume 8.
    t.r[0] = -1;
    EXPECT_TRUE(s.AddModel(m, t));
    // World x = 8 - 1 - v; volume = world + 1.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(s.ValueAt(LRV_Vec3i(8 - x, 3, 4)), 10 + x) << x;
    // This cell would be filled if the mapping forgot the extra -1.
    EXPECT_EQ(s.ValueAt(LRV_Vec3i(9, 3, 4)), 0);
}

TEST(SceneVolume, FirstModelKeepsSharedVoxelsAndOutsideVoxelsDrop)
{
    for (bool sparse : {false, true}) {
        QD_PT_Scene s;
        s.SetSparse(sparse);
        ASSERT_TRUE(s.Resize(Box(0, 0, 0, 5, 5, 5), 16 << 20, 64));
        EXPECT_TRUE(s.AddModel(Solid(4, 4, 4, 3), Placed(0, 0, 0)));
        // Covers world 2 to 5 on each axis while the box ends at 4, so layer 5 is dropped and
        // AddModel still returns true.
        EXPECT_TRUE(s.AddModel(Solid(4, 4, 4, 4), Placed(2, 2, 2))); // its far layers stick out
        const int m = s.margin;
        EXPECT_EQ(s.ValueAt(LRV_Vec3i(m + 3, m + 3, m + 3)), 3);
        EXPECT_EQ(s.ValueAt(LRV_Vec3i(m + 4, m + 4, m + 4)), 4);
        EXPECT_EQ(s.ValueAt(LRV_Vec3i(m + 5, m + 4, m + 4)), 0);
        EXPECT_EQ(s.histogram[3], 64);
        // The histogram counts voxels written, not offered: 27 of the second cube lie in the box,
        // 8 of them are already taken, and 19 remain.
        EXPECT_EQ(s.histogram[4], 3 * 3 * 3 - 2 * 2 * 2);
    }
}

TEST(SceneVolume, ExposedFacesPerColourAndDirection)
{
    for (bool sparse : {false, true}) {
        QD_PT_Scene s;
        s.SetSparse(sparse);
        // The world box starts so that the 8-cube fills one brick exactly.
        const int m = sparse ? 8 : 1;
        // The lower corner m - 8 makes the x and y offset 8 in both storage kinds, and the cube's
        // z of 8 - m does the same for z. The cube then fills volume cells 8 to 15, one whole
        // brick.
        ASSERT_TRUE(s.Resize(Box(m - 8, m - 8, 0, 16, 16, 24), 16 << 20, 64));
        EXPECT_TRUE(s.AddModel(Solid(8, 8, 8, 7), Placed(0, 0, 8 - m)));
        EXPECT_TRUE(s.AddModel(Solid(2, 2, 1, 9), Placed(12, 12, 0)));
        s.Build();
        for (int d = 0; d < 6; ++d) {
            // Buckets are numbered colour * 6 + direction. The flat 2 x 2 x 1 block shows 2 faces
            // on each x and y side and 4 on each z side.
            EXPECT_EQ(s.FaceCount(7 * 6 + d), 64) << "sparse " << sparse << " dir " << d;
            EXPECT_EQ(s.FaceCount(9 * 6 + d), d < 4 ? 2 : 4) << "sparse " << sparse << " dir " << d;
        }
        EXPECT_EQ(s.faceCounts[QD_FaceBuckets - 1], 6 * 64 + 16);
        EXPECT_EQ(s.faces.size(), size_t(6 * 64 + 16));
        // Every face of the -x bucket of colour 7 lies on the cube's low x side.
        const int first = s.faceCounts[7 * 6 - 1];
        for (int k = 0; k < 64; ++k)
            EXPECT_EQ(UnpackFace(s.faces[size_t(first + k)])[0], 8);
    }
}

TEST(SceneVolume, ClayWritesCornerCodesAroundEachVoxel)
{
    QD_PT_Scene s;
    // Set before Resize, which lays out the storage for this kind, including the corner grid.
    s.kind = kPrimClay;
    ASSERT_TRUE(s.Resize(Box(0, 0, 0, 4, 4, 4), 0, 64));
    EXPECT_FALSE(s.cube);
    EXPECT_EQ(s.corners.size, LRV_Vec3i(8, 8, 8));
    QD_Model m(LRV_Vec3i(1, 1, 1));
    m.voxels.Push(PackVoxel(0, 0, 0, 42));
    EXPECT_TRUE(s.AddModel(m, Placed(2, 2, 2)));
    EXPECT_EQ(s.histogram[42], 1);
    s.Build();
    // The voxel at volume (3, 3, 3) is corner 0 of cell (3, 3, 3), corner 7 of (2, 2, 2).
    EXPECT_EQ(s.ValueAt(LRV_Vec3i(3, 3, 3)), 1);
    // A voxel sets one bit in each of the eight cells around it. The bit number is x + 2y + 4z of
    // its place in that cell: (1, 1, 1) gives bit 7, so 128, and (1, 0, 0) gives bit 1, so 2.
    EXPECT_EQ(s.ValueAt(LRV_Vec3i(2, 2, 2)), 128);
    EXPECT_EQ(s.ValueAt(LRV_Vec3i(2, 3, 3)), 2);
    EXPECT_EQ(s.ValueAt(LRV_Vec3i(4, 4, 4)), 0);
    EXPECT_EQ(CellSize(s.dense.voxels.At(3, 3, 3)), 0); // solid cells never merge
    EXPECT_TRUE(s.faces.empty());                      // no face lists for non-cube volumes
}

TEST(SceneVolume, CornerTableRowsOfNoSurfaceAreZero)
{
    // The table has 256 rows of 16 bytes, indexed by corner code. Codes 0 and 255, with no corner
    // or every corner filled, have no surface between them.
    const uint8_t* t = CornerCodeTable();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(t[i], 0);
        EXPECT_EQ(t[255 * 16 + i], 0);
    }
    // Corner 0 alone: the plane faces away from it, along +(1, 1, 1).
    EXPECT_EQ(t[16 + 0], t[16 + 1]);
    EXPECT_GT(t[16 + 0], 190);
    EXPECT_EQ(t[16 + 3], 255);
    EXPECT_EQ(t[16 + 5], 1);
}

TEST(SceneVolume, ReleasingHostCachesKeepsTheSizes)
{
    QD_PT_Scene s;
    ASSERT_TRUE(s.Resize(Box(0, 0, 0, 4, 4, 4), 0, 64));
    s.AddModel(Solid(2, 2, 2, 5), Placed(0, 0, 0));
    s.Build();
    // Without this the emptiness checked after the release would prove nothing.
    ASSERT_FALSE(s.faces.empty());
    s.ReleaseHostCaches();
    EXPECT_TRUE(s.faces.empty());
    EXPECT_TRUE(s.dense.voxels.cells.empty());
    EXPECT_EQ(s.size, LRV_Vec3i(6, 6, 6));
}

} // namespace
