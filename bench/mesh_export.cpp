// Mesh exports of a sphere shell three voxels thick in eight colour bands
// (a 128-cubed model of about 150 k voxels, and a 256-cubed one): PLY quads,
// points and cubes, OBJ with merged and unmerged faces, and marching cubes;
// and merged OBJ of noise in three colours (half the cells filled, 64- and
// 128-cubed), whose slices hold the most corners.
// Each iteration writes the whole file (to the temporary folder) through the
// atomic replace, as an export does. Items are voxels per second; the
// counters give the file size and, beside it, the time of writing that many
// bytes through the same replace with one fwrite ("bytes_ms") and the
// export's time as a multiple of it ("x_bytes").

#include <benchmark/benchmark.h>

#include "io/export_file.h"
#include "io/mc_plugin.h"
#include "io/obj_plugin.h"
#include "io/ply_plugins.h"
#include "scene/palette_model.h"
#include "voxel_common.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace {

const QD_PaletteModel& BenchModel(int n, VoxelScene kind = VoxelScene::SphereShell)
{
    static std::map<std::pair<int, VoxelScene>, QD_PaletteModel> models;
    auto it = models.find({n, kind});
    if (it == models.end()) {
        QD_PaletteModel& m = models[{n, kind}];
        m.model.Reset(LRV_Vec3i(n, n, n));
        MakeBenchVolume(kind, n).ToVoxelList(m.model.voxels);
        m.palette.LoadDefault();
        m.name = kind == VoxelScene::Noise ? "noise" : "shell";
        return m;
    }
    return it->second;
}

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The mean time of writing bytes bytes through the export's replace, in one
// fwrite of a buffer already filled.
double BytesWriteMs(const std::string& path, size_t bytes)
{
    const std::vector<char> data(bytes, '7');
    const int runs = 5;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < runs; ++i)
        WriteExportFile(path, [&](FILE* file) { return std::fwrite(data.data(), 1, data.size(), file) == data.size(); });
    return Milliseconds(Clock::now() - start) / runs;
}

template <typename Plugin>
void RunExport(benchmark::State& state, Plugin& plugin, const char* extension,
               VoxelScene kind = VoxelScene::SphereShell)
{
    const QD_PaletteModel& m = BenchModel(int(state.range(0)), kind);
    const std::string path = (std::filesystem::temp_directory_path() / ("qd_bench_mesh." + std::string(extension))).string();
    Clock::duration spent{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!plugin.ExportModel(path.c_str(), "1", &m, nullptr)) {
            state.SkipWithError("export failed");
            break;
        }
        spent += Clock::now() - start;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * m.model.voxels.count);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    state.counters["MB"] = double(size) / 1e6;
    state.counters["voxels"] = double(m.model.voxels.count);
    if (!ec && state.iterations() > 0) {
        const double bytesMs = BytesWriteMs(path + ".bytes", size_t(size));
        state.counters["bytes_ms"] = bytesMs;
        state.counters["x_bytes"] = Milliseconds(spent) / double(state.iterations()) / bytesMs;
    }
    for (const char* ext : {"obj", "mtl", "png", "ply", "bytes"}) {
        std::filesystem::path p(path);
        std::filesystem::remove(p.replace_extension(ext), ec);
    }
    std::filesystem::remove(path + ".bytes", ec);
}

void BM_PlyExport(benchmark::State& state)
{
    QD_Plugin_PLY ply;
    RunExport(state, ply, "ply");
}

void BM_PointExport(benchmark::State& state)
{
    QD_Plugin_PCL pcl;
    RunExport(state, pcl, "ply");
}

void BM_CubeExport(benchmark::State& state)
{
    QD_Plugin_Cube cube;
    RunExport(state, cube, "ply");
}

void BM_ObjExport(benchmark::State& state)
{
    QD_Plugin_OBJ obj;
    obj.m_merge = int(state.range(1));
    RunExport(state, obj, "obj");
}

void BM_ObjNoiseExport(benchmark::State& state)
{
    QD_Plugin_OBJ obj;
    RunExport(state, obj, "obj", VoxelScene::Noise);
}

void BM_MarchingCubesExport(benchmark::State& state)
{
    QD_Plugin_MC mc;
    RunExport(state, mc, "ply");
}

} // namespace

BENCHMARK(BM_PlyExport)->ArgName("n")->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PointExport)->ArgName("n")->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CubeExport)->ArgName("n")->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ObjExport)
    ->ArgNames({"n", "merge"})
    ->ArgsProduct({{128, 256}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ObjNoiseExport)->ArgName("n")->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarchingCubesExport)->ArgName("n")->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
