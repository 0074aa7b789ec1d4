// Run-length packing and unpacking of a full 256-cubed volume. Items are
// cells per second.

#include <benchmark/benchmark.h>

#include <vector>

#include "voxel_common.h"
#include "scene/model.h"

namespace {

void BM_PackCells(benchmark::State& state)
{
    const QD_Volume v = MakeBenchVolume(VoxelScene(state.range(0)));
    std::vector<uint8_t> out;
    float ratio = 0;
    for (auto _ : state) {
        // The packed bytes go to the same vector each time; the input never changes, so the ratio
        // of the last pass serves for the whole run.
        ratio = PackCells(v.cells.data(), v.cells.data() + v.cells.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.cells.size()));
    state.counters["ratio"] = ratio;
}

void BM_UnpackCells(benchmark::State& state)
{
    const QD_Volume v = MakeBenchVolume(VoxelScene(state.range(0)));
    std::vector<uint8_t> packed, cells(v.cells.size());
    // Packed once before the timed loop, so only unpacking is measured.
    PackCells(v.cells.data(), v.cells.data() + v.cells.size(), packed);
    for (auto _ : state) {
        size_t n = UnpackCells(packed.data(), packed.data() + packed.size(), cells.data(), cells.size());
        benchmark::DoNotOptimize(n);
    }
    // Counts unpacked cells, not packed bytes, which keeps the rates of the scenes comparable
    // however well each one packs.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.cells.size()));
}

} // namespace

// Runs 0, 1 and 2, which are Solid, SphereShell and Noise; a new enumerator needs a wider range
// here and below.
BENCHMARK(BM_PackCells)->ArgName("scene")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackCells)->ArgName("scene")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
