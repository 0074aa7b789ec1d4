// A stroke's undo step on a model of many slabs: its after snapshot shares
// every slab of the layer but those the stamp touched with its before
// snapshot; undo and redo put back the same cells as the whole-volume paths.
// No GL: the volume stamp is blended on the CPU.

#include "brushes/sculpt_brush.h"
#include "editor/command_bases.h"
#include "editor/editor_fixture.h"
#include "editor/env.h"
#include "scene/model.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const LRV_Vec3i kSize(250, 240, 12); // one plane per slab

std::unique_ptr<QD_Env> OpenNoise()
{
    auto env = std::make_unique<QD_Env>();
    env->InstallHistoryCallbacks();
    auto model = std::make_shared<QD_ShapeModel>(kSize);
    for (int z = 0; z < kSize[2]; ++z)
        for (int y = 0; y < kSize[1]; ++y)
            for (int x = 0; x < kSize[0]; ++x)
                if ((x * 7 + y * 13 + z * 29) % 5 < 2)
                    model->voxels.Push(PackVoxel(x, y, z, 1 + (x + y) % 9));
    auto shape = MakeShape(model);
    env->m_document.SetScene(MakeScene({shape}));
    env->m_history.Clear();
    env->m_document.SetPath({env->m_document.m_path[0], shape});
    return env;
}

// One stroke of the mode with a ball stamp over the inclusive box.
void Stroke(QD_Env& env, int mode, QD_IntBox box)
{
    QD_SculptBrush brush(1);
    brush.m_env = &env;
    brush.m_mode = mode;
    brush.BeginEdit();
    QD_ModelEditor& e = env.m_modelEditor;
    e.ClearPreviewVolume();
    e.MarkPreviewCells(QD_IntBox(box.MinCorner(), box.MaxCorner() + LRV_Vec3i(1, 1, 1)));
    ASSERT_GT(e.m_previewVolume.FillSphereMirrored(box, LRV_Vec3i(0, 0, 0), LRV_Vec3i(0, 0, 0), 200), 0);
    brush.ArmPreview(false);
    brush.CommitEdit();
}

TEST(StrokeSnapshot, AStrokeStepRecordsOnlyTheTouchedSlabs)
{
    std::unique_ptr<QD_Env> env = OpenNoise();
    QD_ModelEditor& e = env->m_modelEditor;
    const std::vector<uint8_t> original = e.m_base.cells;
    struct Row {
        int mode;
        QD_IntBox box;
    } rows[] = {{1, QD_IntBox(LRV_Vec3i(100, 100, 3), LRV_Vec3i(108, 108, 7))},
                {2, QD_IntBox(LRV_Vec3i(240, 230, 8), LRV_Vec3i(252, 242, 13))}};
    // The reference: the per-cell rule over the whole volume.
    QD_Volume want;
    want.Assign(e.m_base);
    for (const Row& row : rows) {
        Stroke(*env, row.mode, row.box);
        QD_Volume stamp(kSize);
        QD_IntBox box = row.box;
        stamp.FillSphereMirrored(box, LRV_Vec3i(0, 0, 0), LRV_Vec3i(0, 0, 0), 200);
        for (size_t i = 0; i < want.cells.size(); ++i)
            want.cells[i] = uint8_t(BlendCell(row.mode, want.cells[i], stamp.cells[i]));
    }
    ASSERT_EQ(env->m_history.undo.size(), 2u);
    EXPECT_TRUE(e.m_base.cells == want.cells);
    EXPECT_FALSE(want.cells == original);

    // The second stamp covers planes 8..11: the other slabs are the before
    // snapshot's own.
    const auto* step = static_cast<const QD_CMD_ModelEdit*>(env->m_history.undo.back().get());
    const QD_Model& before = *step->m_before.m_editor.baseModel;
    const QD_Model& after = *step->m_after.m_editor.baseModel;
    ASSERT_EQ(after.Slabs().size(), size_t(kSize[2]));
    ASSERT_EQ(before.Slabs().size(), size_t(kSize[2]));
    for (size_t k = 0; k < after.Slabs().size(); ++k)
        EXPECT_EQ(after.Slabs()[k] == before.Slabs()[k], k < 8) << "slab " << k;

    env->m_history.Undo();
    env->m_history.Undo();
    EXPECT_TRUE(e.m_base.cells == original);
    env->m_history.Redo();
    EXPECT_FALSE(e.m_base.cells == original);
    env->m_history.Redo();
    EXPECT_TRUE(e.m_base.cells == want.cells);
}

} // namespace
