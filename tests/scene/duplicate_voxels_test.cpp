// A voxel list that names a position twice (files from other editors hold
// such lists) is reduced on load to the last voxel of each position, so the
// parallel passes over the list never write one cell from two threads.

#include "base/xiff.h"
#include "scene/model.h"
#include "scene/palette_model.h"
#include "scene/vox_file.h"
#include "scene/vox_bytes.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <tuple>
#include <vector>

using namespace voxtest;

namespace {

constexpr int kThreads = 8;

// A 256 x 256 x 1 slab whose cells are listed twice, in eight equal parts as
// the static schedule of kThreads threads splits the list: part 2k holds
// quarter k forwards in colour 1, part 2k + 1 the same cells backwards in
// colour 2. Read in order, every cell ends in colour 2.
Bytes SlabListedTwice()
{
    const int cells = 256 * 256, quarter = cells / 4;
    Content xyzi;
    xyzi.I(2 * cells);
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < quarter; ++i) {
            int c = k * quarter + i;
            xyzi.Voxel(c & 255, c >> 8, 0, 1);
        }
        for (int i = quarter - 1; i >= 0; --i) {
            int c = k * quarter + i;
            xyzi.Voxel(c & 255, c >> 8, 0, 2);
        }
    }
    return BuildFile({{"SIZE", Content().I(256).I(256).I(1).b}, {"XYZI", xyzi.b}});
}

using Cache = std::tuple<std::vector<int32_t>, std::vector<uint64_t>, std::vector<uint64_t>>;

Cache RenderCache(const QD_ShapeModel& model, int threads)
{
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    QD_ShapeModel m(model);
    m.facesDirty = m.edgesDirty = 1;
    QD_MeshScratch ctx;
    m.UpdateRenderCache(ctx, true);
    omp_set_num_threads(before);
    return {std::vector<int32_t>(m.faceOffsets, m.faceOffsets + 7),
            std::vector<uint64_t>(m.faceVertices.begin(), m.faceVertices.end()),
            std::vector<uint64_t>(m.EdgeVertices().begin(), m.EdgeVertices().end())};
}

// The models of a file, as the scene reader loads them.
std::vector<std::shared_ptr<QD_ShapeModel>> LoadModels(const std::string& path)
{
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    LRV_XiffReader r;
    if (r.Open(path)) {
        r.Scan();
        ReadVoxModels(r, models);
    }
    return models;
}

} // namespace

TEST(DuplicateVoxels, LoadKeepsTheLastVoxelOfEachPosition)
{
    const std::string path = TempPath("twice.vox");
    WriteFileBytes(path, SlabListedTwice());
    auto models = LoadModels(path);
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0]->voxels.Count(), 256 * 256);
    for (uint32_t v : models[0]->voxels)
        ASSERT_EQ(VoxelColour(v), 2);

    QD_PaletteModel record;
    ASSERT_TRUE(ReadVoxModel(record, path.c_str()));
    EXPECT_EQ(record.model.voxels.Count(), 256 * 256);

    // The voxels that stay keep their order.
    QD_Model m(LRV_Vec3i(4, 4, 4));
    for (uint32_t v : {PackVoxel(1, 0, 0, 5), PackVoxel(2, 0, 0, 6), PackVoxel(1, 0, 0, 7), PackVoxel(3, 3, 3, 8),
                       PackVoxel(2, 0, 0, 9)})
        m.voxels.Push(v);
    m.DropDuplicatePositions();
    std::vector<uint32_t> kept(m.voxels.begin(), m.voxels.end());
    EXPECT_EQ(kept, (std::vector<uint32_t>{PackVoxel(1, 0, 0, 7), PackVoxel(3, 3, 3, 8), PackVoxel(2, 0, 0, 9)}));
}

TEST(DuplicateVoxels, OneAndEightThreadsBuildTheSameFaces)
{
    const std::string path = TempPath("twice.vox");
    WriteFileBytes(path, SlabListedTwice());
    auto models = LoadModels(path);
    ASSERT_EQ(models.size(), 1u);

    const Cache serial = RenderCache(*models[0], 1);
    // One colour over the whole slab: one rectangle for each side.
    EXPECT_EQ(std::get<0>(serial), (std::vector<int32_t>{0, 4, 8, 12, 16, 20, 24}));
    for (int run = 0; run < 5; ++run)
        EXPECT_TRUE(RenderCache(*models[0], kThreads) == serial) << "run " << run;
}
