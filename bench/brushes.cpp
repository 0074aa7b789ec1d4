// The brushes' hot routines on a 256-cubed model (a sphere shell): a stroke's
// commit (the GPU blend of a stamp into the layer and its read-back; skipped
// without a display), the region search of "remove", the rectangle
// selection's CPU pass, and the surface trace of a 1000-pixel screen segment.

#include <benchmark/benchmark.h>

#include <memory>

#include "brushes/model_editor_brush.h"
#include "brushes/sculpt_brush.h"
#include "edit_session.h"
#include "render/scene_view.h"

namespace {

// The shared editor and a 1000 x 1000 point view looking straight down on it.
struct BenchBrushes {
    BenchEditor& editor = Editor();
    QD_Env* env = editor.env.get();
    bool gl = editor.gl;
    std::shared_ptr<UI_SceneView> view = std::make_shared<UI_SceneView>();

    BenchBrushes()
    {
        view->frame = LRV_Rect{0, 0, 1000, 1000};
        view->camera.position = LRV_Vec3f(0, 0, 500);
        view->camera.axisX = LRV_Vec3f(1, 0, 0);
        view->camera.axisY = LRV_Vec3f(0, 1, 0);
        view->camera.axisZ = LRV_Vec3f(0, 0, 1);
        view->camera.centre = LRV_Vec3f(0, 0, 500);
        view->camera.halfExtent = LRV_Vec3f(140, 140, 490);
        view->camera.orthographic = true;
        env->m_sceneView = view.get(); // as a layout with that view would leave it
    }
};

BenchBrushes& Bench()
{
    static BenchBrushes bench;
    return bench;
}

void BM_StrokeCommitBlend(benchmark::State& state)
{
    BenchBrushes& b = Bench();
    if (!b.gl) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    QD_ModelEditor& e = b.env->m_modelEditor;
    e.m_previewVolume.Resize(e.m_size);
    e.m_previewVolume.Clear();
    QD_IntBox ball(LRV_Vec3i(96, 96, 96), LRV_Vec3i(159, 159, 159));
    e.m_previewVolume.FillSphereMirrored(ball, LRV_Vec3i(0, 0, 0), LRV_Vec3i(0, 0, 0), 7);
    e.m_previewActive = true;
    e.m_previewStale = false;
    e.m_previewFromPlane = false;
    e.m_previewChanged.MarkDirty();
    QD_SculptBrush brush(1);
    brush.m_env = b.env;
    for (auto _ : state) {
        benchmark::DoNotOptimize(brush.BlendOnGpu(e.m_base, e.m_mergeVolume));
        benchmark::DoNotOptimize(e.m_mergeVolume.cells.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256 * 256);
}
BENCHMARK(BM_StrokeCommitBlend)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RegionRemoveSearch(benchmark::State& state)
{
    QD_ModelEditor& e = Bench().env->m_modelEditor;
    LRV_Array<QD_RegionCell> queue;
    // A seed on the shell: the first set cell of the middle row.
    LRV_Vec3i seed(0, 128, 128);
    while (seed[0] < 255 && !e.m_base.Get(seed))
        ++seed[0];
    int marked = 0;
    for (auto _ : state) {
        marked = e.m_base.SelectRegion(e.m_mergeVolume, queue, false, false, seed, 5);
        benchmark::DoNotOptimize(marked);
    }
    state.counters["cells"] = marked;
    state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256 * 256);
}
BENCHMARK(BM_RegionRemoveSearch)->Unit(benchmark::kMillisecond);

void BM_RectSelectCpu(benchmark::State& state)
{
    QD_ModelEditor& e = Bench().env->m_modelEditor;
    R_View camera;
    camera.position = LRV_Vec3f(128, 128, 600);
    camera.centre = LRV_Vec3f(-40, 0, 500);
    camera.halfExtent = LRV_Vec3f(60, 90, 490);
    camera.orthographic = true;
    LRV_Frustum frustum;
    camera.GetFrustum(frustum);
    int hits = 0;
    for (auto _ : state) {
        hits = e.m_base.SelectInsideShape(e.m_mergeVolume, frustum);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["cells"] = hits;
    state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256 * 256);
}
BENCHMARK(BM_RectSelectCpu)->Unit(benchmark::kMillisecond);

void BM_TraceStrokeCells(benchmark::State& state)
{
    BenchBrushes& b = Bench();
    QD_ModelEditorBrush brush;
    brush.m_env = b.env;
    LRV_Array<LRV_Vec3i> cells;
    LRV_Array<uint8_t> faces;
    for (auto _ : state) {
        brush.TraceStrokeCells(LRV_Vec2f(0.5f, 500.5f), LRV_Vec2f(999.5f, 510.5f), cells, faces);
        benchmark::DoNotOptimize(cells.Count());
    }
    state.counters["cells"] = cells.Count();
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_TraceStrokeCells)->Unit(benchmark::kMicrosecond);

} // namespace
