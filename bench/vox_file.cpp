// Writing and reading back the scene of vox_bench_scene.h (64 models of
// 128^3 cells, each filled with probability 1/4, 128 MiB per file) with the
// plain writer and reader. Throughput is the file size
// per second. The warm read reuses the memory the previous read freed; the
// cold read hands every freed page back to the system first, so each read
// lands in fresh memory, as the first load of a session does.

#include "scene/vox_file.h"
#include "vox_bench_scene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {

// QD_SCENE64_FILE names a path where the benchmarks leave the file, for
// timing the whole program opening it.
const char* KeptPath()
{
    const char* keep = std::getenv("QD_SCENE64_FILE");
    return keep && *keep ? keep : nullptr;
}

std::string BenchPath()
{
    return KeptPath() ? std::string(KeptPath()) : "/tmp/qd_bench_vox_" + std::to_string(getpid()) + ".vox";
}

void RemoveBenchFile(const std::string& path)
{
    if (!KeptPath())
        std::remove(path.c_str());
}

void BM_WriteVoxScene(benchmark::State& state)
{
    const QD_Scene& scene = *BenchVoxScene();
    std::string path = BenchPath();
    QD_VoxEditorState editor;
    for (auto _ : state) {
        bool ok = WriteVoxFile(path, scene, editor, kVoxScene);
        if (!ok)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * BenchFileSize(path));
    RemoveBenchFile(path);
}

// Argument 0: warm, each read reuses the memory the previous one freed.
// Argument 1: cold, the freed memory goes back to the system between reads.
void BM_ReadVoxScene(benchmark::State& state)
{
    const bool cold = state.range(0) != 0;
    std::string path = BenchPath();
    QD_VoxEditorState editor;
    if (!WriteVoxFile(path, *BenchVoxScene(), editor, kVoxScene)) {
        state.SkipWithError("write failed");
        return;
    }
    for (auto _ : state) {
        auto scene = ReadVoxFile(path, kVoxScene, editor);
        benchmark::DoNotOptimize(scene.get());
        if (!scene)
            state.SkipWithError("read failed");
        if (cold) {
            state.PauseTiming();
            scene.reset();
            malloc_trim(0);
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * BenchFileSize(path));
    RemoveBenchFile(path);
}

} // namespace

BENCHMARK(BM_WriteVoxScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadVoxScene)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
