// Writing and reading back the scene of vox_bench_scene.h (64 models of
// 128^3, 128 MiB per file) with the plain writer and reader. Throughput is
// the file size per second.

#include "scene/vox_file.h"
#include "vox_bench_scene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string BenchPath()
{
    return "/tmp/qd_bench_vox_" + std::to_string(getpid()) + ".vox";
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
    std::remove(path.c_str());
}

void BM_ReadVoxScene(benchmark::State& state)
{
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
    }
    state.SetBytesProcessed(state.iterations() * BenchFileSize(path));
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(BM_WriteVoxScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadVoxScene)->Unit(benchmark::kMillisecond)->UseRealTime();
