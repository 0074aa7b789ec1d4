// Writing and reading back a scene of 64 models of 128^3 cells, each cell
// filled with probability 1/4 with a random colour (about 524k voxels, 2 MiB
// of voxel records per model, 128 MiB per file). Throughput is the file size
// per second. The warm read reuses the memory the previous read freed; the
// cold read hands every freed page back to the system first, so each read
// lands in fresh memory, as the first load of a session does.

#include "scene/model.h"
#include "scene/scene.h"
#include "scene/vox_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::shared_ptr<QD_Scene> MakeScene()
{
    uint32_t state = 12345;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    for (int m = 0; m < 64; ++m) {
        auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(128, 128, 128));
        model->voxels.Reserve(128 * 128 * 128 / 4 + 4096);
        for (uint32_t z = 0; z < 128; ++z)
            for (uint32_t y = 0; y < 128; ++y)
                for (uint32_t x = 0; x < 128; ++x) {
                    uint32_t r = next();
                    if ((r & 3) == 0)
                        model->voxels.Push(x | y << 8 | z << 16 | (1 + (r >> 8) % 255) << 24);
                }
        models.push_back(std::move(model));
    }
    auto scene = std::make_shared<QD_Scene>();
    scene->BuildFromModels(models);
    return scene;
}

const QD_Scene& Scene()
{
    static auto scene = MakeScene();
    return *scene;
}

std::string BenchPath()
{
    return "/tmp/qd_bench_vox_" + std::to_string(getpid()) + ".vox";
}

int64_t FileSize(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

void BM_WriteVoxScene(benchmark::State& state)
{
    const QD_Scene& scene = Scene();
    std::string path = BenchPath();
    QD_VoxEditorState editor;
    for (auto _ : state) {
        bool ok = WriteVoxFile(path, scene, editor, kVoxScene);
        if (!ok)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
    std::remove(path.c_str());
}

// Argument 0: warm, each read reuses the memory the previous one freed.
// Argument 1: cold, the freed memory goes back to the system between reads.
void BM_ReadVoxScene(benchmark::State& state)
{
    const bool cold = state.range(0) != 0;
    std::string path = BenchPath();
    QD_VoxEditorState editor;
    if (!WriteVoxFile(path, Scene(), editor, kVoxScene)) {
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
    state.SetBytesProcessed(state.iterations() * FileSize(path));
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(BM_WriteVoxScene)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadVoxScene)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
