// The previews of the box-editing brushes on a 256-cubed model (a sphere
// shell): the wrap, scale and rotate map passes with their read-back of the
// whole layer, and a box commit's plane-mask blend into the merge volume, on
// the GL driver at hand (llvmpipe in CI; skipped without a display). Items
// are cells per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "brushes/auto_bound_brush.h"
#include "brushes/box_brush.h"
#include "brushes/rotate_brush.h"
#include "editor/editor_globals.h"
#include "edit_session.h"

namespace {

constexpr int64_t kCells = int64_t(256) * 256 * 256;

QD_IntBox Box(int lo, int hi) { return QD_IntBox(LRV_Vec3i(lo, lo, lo), LRV_Vec3i(hi, hi, hi)); }

// The brush's preview, rebuilt from scratch each iteration.
template <typename Brush, typename Setup>
void RunPreview(benchmark::State& state, Setup setup)
{
    if (!Editor().gl) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    Brush brush;
    brush.m_env = Editor().env.get();
    setup(brush);
    QD_ModelEditor& e = Editor().env->m_modelEditor;
    for (auto _ : state) {
        e.m_previewStale = false;
        brush.UpdateRegionPreview();
        benchmark::DoNotOptimize(e.m_previewVolume.cells.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCells);
}

void BM_WrapPreview(benchmark::State& state)
{
    RunPreview<QD_WrapBrush>(state, [](QD_WrapBrush& b) {
        b.m_volumeBox = Box(0, 256);
        b.m_sourceBox = Box(64, 128);
        b.m_box = Box(0, 256);
    });
}

void BM_ScalePreview(benchmark::State& state)
{
    RunPreview<QD_ScaleBrush>(state, [](QD_ScaleBrush& b) {
        b.m_volumeBox = Box(0, 256);
        b.m_sourceBox = Box(0, 256);
        b.m_box = Box(32, 224);
    });
}

void BM_RotatePreview(benchmark::State& state)
{
    RunPreview<QD_RotateBrush>(state, [](QD_RotateBrush& b) {
        b.m_box = Box(0, 256);
        b.m_rotation.FromAxisAngle(LRV_Vec3f(0, 0, 1), 0.5f);
    });
}

// The box brush's commit blend: the plane masks of a box over the whole
// layer into the merge volume.
void BM_BoxCommitBlend(benchmark::State& state)
{
    if (!Editor().gl) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    QD_BoxBrush brush(2, false);
    brush.m_env = Editor().env.get();
    brush.m_volumeBox = Box(0, 256);
    brush.m_box = Box(40, 200);
    QD_ModelEditor& e = Editor().env->m_modelEditor;
    e.m_previewStale = false;
    brush.UpdateRegionPreview();
    for (auto _ : state) {
        benchmark::DoNotOptimize(brush.BlendOnGpu(e.m_base, e.m_mergeVolume));
        benchmark::DoNotOptimize(e.m_mergeVolume.cells.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCells);
}

// Real time: the GL driver works on threads of its own.
BENCHMARK(BM_WrapPreview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScalePreview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotatePreview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxCommitBlend)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
