// The CPU voxel generators on 256-cubed results: "noise", "maze" and
// "fractal" (an 86-cubed model with the built-in 3 x 3 x 3 pattern, cut to
// 256 per axis). Items are result cells per second.

#include <benchmark/benchmark.h>

#include "commands/voxel/generators.h"
#include "editor/env.h"
#include "voxel_common.h"

#include <cstdlib>

namespace {

constexpr int64_t kCells = 256 * 256 * 256;

void BM_Noise(benchmark::State& state)
{
    const QD_Volume source(LRV_Vec3i(256, 256, 256));
    QD_Volume target;
    QD_CMD_Noise noise;
    noise.ParseArgs("0 0.04 0.2 0.5");
    noise.m_color = 7;
    for (auto _ : state) {
        noise.Apply(source, target);
        benchmark::DoNotOptimize(target.cells.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCells);
}

void BM_Maze(benchmark::State& state)
{
    const QD_Volume source(LRV_Vec3i(256, 256, 256));
    QD_Volume target;
    QD_CMD_Maze maze;
    maze.ParseArgs(state.range(0) ? "4" : "");
    maze.m_color = 7;
    std::srand(1);
    for (auto _ : state) {
        maze.Apply(source, target);
        benchmark::DoNotOptimize(target.cells.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCells);
}

void BM_Fractal(benchmark::State& state)
{
    QD_Env env; // holds the built-in pattern
    QD_Volume source = MakeBenchVolume(VoxelScene::Solid, 86);
    source.isEmpty = false;
    env.m_modelEditor.m_base.isEmpty = false;
    QD_Volume target;
    QD_CMD_Fractal fractal;
    fractal.m_env = &env;
    for (auto _ : state) {
        fractal.Apply(source, target);
        benchmark::DoNotOptimize(target.cells.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCells);
}

} // namespace

BENCHMARK(BM_Noise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Maze)->ArgName("spacing4")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fractal)->Unit(benchmark::kMillisecond);
