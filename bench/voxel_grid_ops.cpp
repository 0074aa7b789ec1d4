// Whole-model grid operations on 256-cubed volumes: the outside-air flood
// fill and one step of dilation. Items are cells per second.

#include <benchmark/benchmark.h>

#include "voxel_common.h"

namespace {

void BM_FloodFill(benchmark::State& state)
{
    // The argument is a VoxelScene enumerator passed as an integer by the registration below.
    const QD_Volume v = MakeBenchVolume(VoxelScene(state.range(0)));
    const QD_IntBox box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(255, 255, 255));
    // Lives outside the loop, so each pass after the first starts with the volume the previous one
    // left.
    QD_Volume work;
    for (auto _ : state) {
        LRV_Vec3i offset = v.FloodFill(work, box);
        benchmark::DoNotOptimize(offset);
    }
    // The edge length is repeated here by hand and must follow the default n of MakeBenchVolume,
    // or the rate is wrong.
    state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256 * 256);
}

void BM_Dilate(benchmark::State& state)
{
    const QD_Volume v = MakeBenchVolume(VoxelScene(state.range(0)));
    const int mode[3] = {2, 2, 2};
    QD_Volume target;
    for (auto _ : state) {
        // The source is const, so each pass dilates the same cells and the steps do not build on
        // each other.
        v.Dilate(target, mode, 7);
        benchmark::DoNotOptimize(target.cells.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256 * 256);
}

} // namespace

BENCHMARK(BM_FloodFill)->ArgName("scene")->Arg(int(VoxelScene::SphereShell))->Arg(int(VoxelScene::Noise))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dilate)->ArgName("scene")->Arg(int(VoxelScene::SphereShell))->Arg(int(VoxelScene::Noise))->Unit(benchmark::kMillisecond);
