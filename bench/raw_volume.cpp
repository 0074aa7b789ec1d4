// Loading raw volumes of 256 x 256 x depth cells, every cell filled (depth 32
// and the full 256^3, 16.7 million voxels). Throughput is the file size per
// second.

#include "scene/model.h"
#include "scene/palette.h"
#include "scene/vox_file.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Writes three int32 sizes, then one byte per cell, then 768 palette bytes. The process id and
// depth in the name keep runs and depths apart; the caller removes the file.
std::string WriteVolume(int depth)
{
    std::string path = "/tmp/qd_bench_raw_" + std::to_string(getpid()) + "_" + std::to_string(depth) + ".xraw";
    FILE* f = std::fopen(path.c_str(), "wb");
    const int32_t dims[3] = {256, 256, depth};
    std::fwrite(dims, sizeof dims, 1, f);
    std::vector<uint8_t> cells(size_t(256) * 256 * size_t(depth));
    // Values cycle through 0 to 254 and never reach 255; the count check in BM_ReadRawVolume
    // expects every cell, 0 included, to become a voxel.
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = uint8_t(i % 255);
    std::fwrite(cells.data(), 1, cells.size(), f);
    std::vector<uint8_t> palette(768, 10);
    std::fwrite(palette.data(), 1, palette.size(), f);
    std::fclose(f);
    return path;
}

void BM_ReadRawVolume(benchmark::State& state)
{
    const int depth = int(state.range(0));
    const std::string path = WriteVolume(depth);
    for (auto _ : state) {
        // Fresh objects each time, so building and freeing them is timed too.
        QD_Model model;
        QD_Palette palette;
        if (!ReadRawVolume(model, palette, path) || model.voxels.Count() != 256 * 256 * depth)
            state.SkipWithError("the volume did not load whole");
        benchmark::DoNotOptimize(model.voxels.data);
    }
    // 780 is the 12-byte header plus the 768-byte palette: depth 32 gives 2097152 + 780 = 2097932
    // bytes per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t(256) * 256 * depth + 780));
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(BM_ReadRawVolume)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond);
