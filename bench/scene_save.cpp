// Saving and loading the document through the editor (SaveVoxScene and
// LoadVoxScene: the sibling temporary file, flush, sync, rename and folder
// sync of every save; the editor state applied by every load) against the
// plain writer and reader on the same file, for the scene of
// vox_bench_scene.h (64 models of 128^3, 128 MiB). Throughput is the file
// size per second.

#include "editor/env.h"
#include "editor/scene_file.h"
#include "scene/vox_file.h"
#include "vox_bench_scene.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string BenchPath()
{
    return "/tmp/qd_bench_scene_" + std::to_string(getpid()) + ".vox";
}

QD_Env& BenchEnv()
{
    static QD_Env* env = [] {
        auto* e = new QD_Env();
        e->m_document.SetScene(BenchVoxScene());
        return e;
    }();
    return *env;
}

void BM_PlainWriter(benchmark::State& state)
{
    const std::string path = BenchPath();
    QD_VoxEditorState editor;
    for (auto _ : state)
        if (!WriteVoxFile(path, *BenchVoxScene(), editor, -1))
            state.SkipWithError("write failed");
    state.SetBytesProcessed(state.iterations() * BenchFileSize(path));
    std::remove(path.c_str());
}

void BM_SaveVoxScene(benchmark::State& state)
{
    QD_Env& env = BenchEnv();
    const std::string path = BenchPath();
    for (auto _ : state)
        if (!SaveVoxScene(env, path, -1))
            state.SkipWithError("save failed");
    state.SetBytesProcessed(state.iterations() * BenchFileSize(path));
    std::remove(path.c_str());
}

void BM_PlainReader(benchmark::State& state)
{
    const std::string path = BenchPath();
    QD_VoxEditorState editor;
    if (!SaveVoxScene(BenchEnv(), path, -1)) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        auto scene = ReadVoxFile(path, -1, editor);
        benchmark::DoNotOptimize(scene.get());
        if (!scene)
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * BenchFileSize(path));
    std::remove(path.c_str());
}

void BM_LoadVoxScene(benchmark::State& state)
{
    QD_Env& env = BenchEnv();
    const std::string path = BenchPath();
    if (!SaveVoxScene(env, path, -1)) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        auto scene = LoadVoxScene(env, path, -1);
        benchmark::DoNotOptimize(scene.get());
        if (!scene)
            state.SkipWithError("load failed");
    }
    state.SetBytesProcessed(state.iterations() * BenchFileSize(path));
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(BM_PlainWriter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveVoxScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadVoxScene)->Unit(benchmark::kMillisecond)->UseRealTime();
