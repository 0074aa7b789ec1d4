// One click of a 9-cubed ball brush on a 256-cubed model (a sphere shell and
// 50% noise), as the program runs it: the press (before snapshot, preview
// stamp), the preview shown once (its upload and the coarse grid), the
// release (blend into the layer, after snapshot) and the next redraw's data
// (layer upload, coarse grid). Clicks alternate attach and erase at one
// place on the surface, so each one changes the model. Also the undo and
// redo of such a click, and the commit of a click's edit into the node.
// Needs a display (Xvfb in CI); skipped without one.

#include <benchmark/benchmark.h>

#include <memory>

#include "brushes/sculpt_brush.h"
#include "edit_session.h"
#include "editor/command_bases.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/scene.h"

namespace {

// Opens a scene of one model holding the volume in the shared editor.
void OpenVolume(const QD_Volume& volume)
{
    QD_Env& env = *Editor().env;
    auto model = std::make_shared<QD_ShapeModel>(volume.size);
    volume.ToVoxelList(model->voxels);
    auto shape = MakeXformNode(QD_Transform(), std::make_shared<QD_ShapeNode>(model));
    auto group = NewGroupNode();
    group->SetChildren({shape});
    auto scene = std::make_shared<QD_Scene>();
    scene->root = MakeXformNode(QD_Transform(), group);
    env.m_document.SetScene(scene);
    env.m_history.Clear();
    env.m_document.SetPath({env.m_document.m_path[0], shape});
    env.m_modelRenderer->m_baseNode.Update();
    env.m_modelRenderer->m_distanceNode.Update();
}

// A ball of 9 cells centred on the shell's top (the noise model has cells
// everywhere).
const QD_IntBox kStamp(LRV_Vec3i(124, 124, 250), LRV_Vec3i(132, 132, 258));

void StampPreview(QD_ModelEditor& e)
{
    e.ClearPreviewVolume();
    QD_IntBox box = kStamp;
    e.MarkPreviewCells(QD_IntBox(box.MinCorner(), box.MaxCorner() + LRV_Vec3i(1, 1, 1)));
    e.m_previewVolume.FillSphereMirrored(box, LRV_Vec3i(0, 0, 0), LRV_Vec3i(0, 0, 0), 7);
}

void Click(QD_SculptBrush& brush, int mode)
{
    QD_Env& env = *Editor().env;
    QD_ModelEditor& e = env.m_modelEditor;
    QD_ModelRenderer& r = *env.m_modelRenderer;
    brush.m_mode = mode;
    brush.BeginEdit();
    StampPreview(e);
    brush.ArmPreview(false);
    e.m_previewChanged.MarkDirty();
    r.m_previewNode.Update();
    r.m_distanceNode.Update();
    brush.CommitEdit();
    r.m_baseNode.Update();
    r.m_previewNode.Update();
    r.m_distanceNode.Update();
    glFinish();
}

// The model of that kind opened in the editor, with history; false (the
// benchmark skipped) without a GL context.
bool OpenForClicks(benchmark::State& state, VoxelScene kind)
{
    if (!Editor().gl) {
        state.SkipWithError("no GL context (no display)");
        return false;
    }
    Editor().env->InstallHistoryCallbacks();
    OpenVolume(MakeBenchVolume(kind));
    return true;
}

void BM_BrushClick(benchmark::State& state, VoxelScene kind)
{
    if (!OpenForClicks(state, kind))
        return;
    QD_SculptBrush brush(1);
    brush.m_env = &*Editor().env;
    int n = 0;
    for (auto _ : state)
        Click(brush, (n++ & 1) ? 2 : 1);
}
BENCHMARK_CAPTURE(BM_BrushClick, shell, VoxelScene::SphereShell)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BrushClick, noise, VoxelScene::Noise)->Unit(benchmark::kMillisecond)->UseRealTime();

// The model of that kind opened and clicked once with the brush (an erase):
// false (the benchmark skipped) without a GL context or a recorded step.
bool OpenAndClickOnce(benchmark::State& state, VoxelScene kind, QD_SculptBrush& brush)
{
    if (!OpenForClicks(state, kind))
        return false;
    QD_Env& env = *Editor().env;
    brush.m_env = &env;
    Click(brush, 2);
    if (env.m_history.undo.empty()) {
        state.SkipWithError("the click recorded no step");
        return false;
    }
    return true;
}

// An undo or a redo, with the layer upload and coarse grid after it.
void StepHistory(bool redo)
{
    QD_Env& env = *Editor().env;
    redo ? env.m_history.Redo() : env.m_history.Undo();
    env.m_modelRenderer->m_baseNode.Update();
    env.m_modelRenderer->m_distanceNode.Update();
}

// Undo then redo of one click.
void BM_ClickUndoRedo(benchmark::State& state, VoxelScene kind)
{
    QD_SculptBrush brush(1);
    if (!OpenAndClickOnce(state, kind, brush))
        return;
    for (auto _ : state) {
        StepHistory(false);
        StepHistory(true);
        glFinish();
    }
}
BENCHMARK_CAPTURE(BM_ClickUndoRedo, shell, VoxelScene::SphereShell)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ClickUndoRedo, noise, VoxelScene::Noise)->Unit(benchmark::kMillisecond)->UseRealTime();

// The undo alone and the redo alone (the other step untimed).
void BM_ClickUndoOrRedo(benchmark::State& state, VoxelScene kind, bool redo)
{
    QD_SculptBrush brush(1);
    if (!OpenAndClickOnce(state, kind, brush))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        if (redo) {
            StepHistory(false);
            glFinish();
        }
        state.ResumeTiming();
        StepHistory(redo);
        glFinish();
        state.PauseTiming();
        if (!redo) {
            StepHistory(true);
            glFinish();
        }
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_ClickUndoOrRedo, undo_shell, VoxelScene::SphereShell, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ClickUndoOrRedo, undo_noise, VoxelScene::Noise, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ClickUndoOrRedo, redo_shell, VoxelScene::SphereShell, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ClickUndoOrRedo, redo_noise, VoxelScene::Noise, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// A click and the commit of its edit into the node's model (what saving or
// leaving the model does after it), once the model has been committed.
void BM_ClickCommit(benchmark::State& state, VoxelScene kind)
{
    if (!OpenForClicks(state, kind))
        return;
    QD_Env& env = *Editor().env;
    QD_SculptBrush brush(1);
    brush.m_env = &env;
    int n = 0;
    for (auto _ : state) {
        Click(brush, (n++ & 1) ? 2 : 1);
        env.m_document.CommitEditor();
    }
}
BENCHMARK_CAPTURE(BM_ClickCommit, shell, VoxelScene::SphereShell)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ClickCommit, noise, VoxelScene::Noise)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
