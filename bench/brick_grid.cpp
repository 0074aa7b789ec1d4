// The path tracer's brick-grid build of a 256-cubed noise-coloured solid,
// dense and sparse, on one thread and on eight. "build" is the whole upload
// on the host (sizing, writing the voxels, block sizes, face lists); "finish"
// only the part after the voxels are written, where the parallel loops run.
// Items are voxels per second.

#include <benchmark/benchmark.h>

#include "render_scenes.h"
#include "render/pt_scene.h"
#include "scene/transform.h"

namespace {

constexpr int kSide = 256;

const QD_ShapeModel& Model()
{
    static const std::shared_ptr<QD_ShapeModel> model = NoiseColouredSolid(kSide);
    return *model;
}

void Fill(QD_PT_Scene& s, bool sparse, int threads)
{
    s.SetSparse(sparse);
    s.threads = threads;
    s.Resize(QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(kSide, kSide, kSide)), int64_t(256) << 20, 1024);
    s.AddModel(Model(), QD_Transform());
}

void BM_BrickGridBuild(benchmark::State& state)
{
    const bool sparse = state.range(0) != 0;
    const int threads = int(state.range(1));
    Model();
    QD_PT_Scene s;
    for (auto _ : state) {
        Fill(s, sparse, threads);
        s.Build();
        benchmark::DoNotOptimize(s.faces.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide * kSide);
    state.counters["faces"] = double(s.faces.size());
}

void BM_BrickGridFinish(benchmark::State& state)
{
    const bool sparse = state.range(0) != 0;
    const int threads = int(state.range(1));
    QD_PT_Scene s;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(s, sparse, threads);
        state.ResumeTiming();
        s.Build();
        benchmark::DoNotOptimize(s.faces.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide * kSide);
}

} // namespace

BENCHMARK(BM_BrickGridBuild)
    ->ArgNames({"sparse", "threads"})
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BrickGridFinish)
    ->ArgNames({"sparse", "threads"})
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
