// A model that takes the faces of the model before an edit and merges again
// only the slices the edit reaches must end with the face list of a model
// built whole from the same voxels, edit after edit, whatever the list order.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "scene/model.h"
#include "scene/volume.h"

namespace {

struct Edit {
    QD_IntBox box; // max exclusive
    int colour;    // 0 clears; -1: random colours from the noise palette
};

struct Case {
    const char* name;
    LRV_Vec3i size;
    bool hashedOrder; // list order by a hash of the position instead of z, y, x
};

uint32_t PositionHash(uint32_t v)
{
    uint32_t h = (v & 0xffffffu) * 2654435761u;
    return h ^ (h >> 15);
}

// The volume's voxels in the case's order; the order of two positions never
// depends on the other cells, as the slice merge requires of an edit.
void ListOf(const QD_Volume& volume, bool hashed, LRV_Array<uint32_t>& out)
{
    volume.ToVoxelList(out);
    if (hashed)
        std::stable_sort(out.data, out.data + out.count,
                         [](uint32_t a, uint32_t b) { return PositionHash(a) < PositionHash(b); });
}

std::vector<uint64_t> Faces(const QD_ShapeModel& m)
{
    return std::vector<uint64_t>(m.faceVertices.begin(), m.faceVertices.end());
}

class ChangedSlices : public ::testing::TestWithParam<Case> {};

TEST_P(ChangedSlices, PartialUpdateGivesTheWholeFaceList)
{
    const Case c = GetParam();
    const LRV_Vec3i s = c.size;
    std::mt19937 rng(7);
    QD_Volume volume;
    volume.Resize(s);
    // Noise of two colours over a solid block, so rectangles span many cells.
    for (int z = 0; z < s[2]; ++z)
        for (int y = 0; y < s[1]; ++y)
            for (int x = 0; x < s[0]; ++x) {
                const bool block = x < s[0] * 3 / 4 && y < s[1] * 3 / 4 && z > s[2] / 4;
                const unsigned r = rng() % 8;
                volume.Set(LRV_Vec3i(x, y, z), uint8_t(block ? 5 : r == 0 ? 9 : r == 1 ? 5 : 0));
            }

    const int mx = s[0] - 1, my = s[1] - 1, mz = s[2] - 1;
    auto box = [](int x0, int y0, int z0, int x1, int y1, int z1) {
        return QD_IntBox(LRV_Vec3i(x0, y0, z0), LRV_Vec3i(x1, y1, z1));
    };
    const std::vector<Edit> edits = {
        {box(3, 4, 5, 4, 5, 6), 9},                         // one voxel inside
        {box(0, 0, 0, 1, 1, 1), 0},                         // the low corner cleared
        {box(mx, my, mz, mx + 1, my + 1, mz + 1), 7},       // the high corner set
        {box(0, 2, 3, s[0], 3, 4), 5},                      // a row across the model
        {box(2, 0, 2, 6, s[1], 9), 0},                      // a slab cut through
        {box(s[0] / 2 - 2, s[1] / 2 - 2, s[2] / 2 - 2, s[0] / 2 + 3, s[1] / 2 + 3, s[2] / 2 + 3), -1},
        {box(mx, 0, 0, mx + 1, s[1], s[2]), 5},             // the whole high x face
        {box(1, 1, 1, 2, 2, 2), 5},                         // set to the colour it has
        {box(0, 0, 0, s[0], s[1], s[2]), -1},               // everything
        {box(4, 4, 4, 5, 5, 5), 0},
    };

    QD_MeshScratch ctx;
    auto before = std::make_shared<QD_ShapeModel>(s);
    ListOf(volume, c.hashedOrder, before->voxels);
    before->UpdateRenderCache(ctx, false);
    ASSERT_GT(before->faceOffsets[6], 0);

    for (size_t e = 0; e < edits.size(); ++e) {
        SCOPED_TRACE(e);
        const Edit& edit = edits[e];
        for (int z = edit.box.min[2]; z < edit.box.max[2]; ++z)
            for (int y = edit.box.min[1]; y < edit.box.max[1]; ++y)
                for (int x = edit.box.min[0]; x < edit.box.max[0]; ++x)
                    volume.Set(LRV_Vec3i(x, y, z),
                               uint8_t(edit.colour >= 0 ? edit.colour : (rng() % 3 == 0 ? 0 : 5 + rng() % 2 * 4)));

        auto partial = std::make_shared<QD_ShapeModel>(s);
        ListOf(volume, c.hashedOrder, partial->voxels);
        partial->AdoptFaces(before, edit.box);
        ASSERT_TRUE(partial->HasAdoptedFaces());
        // A copy takes the adoption as its own: the update of the one it
        // was copied from (which lets its adoption go) leaves it whole.
        QD_ShapeModel copy(*partial);
        partial->UpdateRenderCache(ctx, false);
        ASSERT_TRUE(copy.HasAdoptedFaces());
        copy.UpdateRenderCache(ctx, false);
        ASSERT_EQ(Faces(copy), Faces(*partial));

        QD_ShapeModel whole(s);
        ListOf(volume, c.hashedOrder, whole.voxels);
        whole.UpdateRenderCache(ctx, false);

        ASSERT_EQ(std::vector<int32_t>(partial->faceOffsets, partial->faceOffsets + 7),
                  std::vector<int32_t>(whole.faceOffsets, whole.faceOffsets + 7));
        ASSERT_EQ(Faces(*partial), Faces(whole));
        ASSERT_EQ(partial->SliceRects(), whole.SliceRects());
        before = partial;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ChangedSlices,
                         ::testing::Values(Case{"cube", LRV_Vec3i(24, 24, 24), false},
                                           Case{"odd", LRV_Vec3i(37, 13, 70), false},
                                           Case{"oddHashed", LRV_Vec3i(37, 13, 70), true},
                                           Case{"wide", LRV_Vec3i(130, 66, 9), true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Faces that cannot be spliced are built whole: a source without a face
// cache (never built, or freed before or after it was adopted) or of another
// size.
TEST(ChangedSlices, UnusableCacheBuildsWhole)
{
    QD_MeshScratch ctx;
    QD_Volume volume;
    volume.Resize(LRV_Vec3i(10, 10, 10));
    for (int i = 0; i < 10; ++i)
        volume.Set(LRV_Vec3i(i, i, 9 - i), 3);
    QD_ShapeModel whole(LRV_Vec3i(10, 10, 10));
    volume.ToVoxelList(whole.voxels);
    whole.UpdateRenderCache(ctx, false);
    ASSERT_GT(whole.faceOffsets[6], 0);

    auto built = [&] {
        auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(10, 10, 10));
        volume.ToVoxelList(m->voxels);
        m->voxels.Push(PackVoxel(0, 0, 0, 4)); // the cells differ at (0, 0, 0) only
        m->UpdateRenderCache(ctx, false);
        return m;
    };
    auto freed = built();
    freed->FreeRenderCache();
    auto other = std::make_shared<QD_ShapeModel>(LRV_Vec3i(10, 10, 11));
    other->UpdateRenderCache(ctx, false);
    const QD_IntBox corner(LRV_Vec3i(0, 0, 0), LRV_Vec3i(1, 1, 1));

    for (const auto& source : {freed, other}) {
        QD_ShapeModel m(LRV_Vec3i(10, 10, 10));
        volume.ToVoxelList(m.voxels);
        m.AdoptFaces(source, corner);
        EXPECT_FALSE(m.HasAdoptedFaces());
        m.UpdateRenderCache(ctx, false);
        EXPECT_EQ(Faces(m), Faces(whole));
    }

    auto laterFreed = built();
    QD_ShapeModel m(LRV_Vec3i(10, 10, 10));
    volume.ToVoxelList(m.voxels);
    m.AdoptFaces(laterFreed, corner);
    EXPECT_TRUE(m.HasAdoptedFaces());
    laterFreed->FreeRenderCache();
    m.UpdateRenderCache(ctx, false);
    EXPECT_EQ(Faces(m), Faces(whole));
}

} // namespace
