// Mesh exports of a sphere shell three voxels thick in eight colour bands
// (a 128-cubed model of about 150 k voxels, and a 256-cubed one): PLY quads,
// points and cubes, OBJ with merged and unmerged faces, and marching cubes;
// and merged OBJ of noise in three colours (half the cells filled, 64- and
// 128-cubed), whose slices hold the most corners, and marching cubes of that
// noise, whose mesh is the largest (about 800 MB of text at 128).
// Each iteration writes the whole file (to the temporary folder) through the
// atomic replace, as an export does. Items are voxels per second; the
// counters give the file size and, beside it, the time of writing that many
// bytes through the same replace with one fwrite ("bytes_ms") and the
// export's time as a multiple of it ("x_bytes"). The marching cubes of noise
// also give the process's peak memory during the export ("peak_MiB", the
// peak resident size, reset before each iteration) and how far it rose
// above the size before the export ("added_MiB").

#include <benchmark/benchmark.h>

#include "io/export_file.h"
#include "io/mc_plugin.h"
#include "io/obj_plugin.h"
#include "io/ply_plugins.h"
#include "scene/palette_model.h"
#include "voxel_common.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The mean time of writing bytes bytes through the export's replace, in
// fwrites of a buffer already filled. The buffer holds at most 64 MiB (the
// file is written from it again and again), so that the reference does not
// itself raise the process's peak memory to the file's size.
double BytesWriteMs(const std::string& path, size_t bytes)
{
    const std::vector<char> data(std::min(bytes, size_t(64) << 20), '7');
    const int runs = 5;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < runs; ++i)
        WriteExportFile(path, [&](FILE* file) {
            for (size_t left = bytes; left > 0;) {
                const size_t part = std::min(left, data.size());
                if (std::fwrite(data.data(), 1, part, file) != part)
                    return false;
                left -= part;
            }
            return true;
        });
    return Milliseconds(Clock::now() - start) / runs;
}

// A "Vm...:" line of /proc/self/status in MiB; 0 when it cannot be read.
double StatusMiB(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0.0;
    char line[256];
    double kib = 0.0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, std::strlen(key)) == 0)
            kib = std::atof(line + std::strlen(key));
    std::fclose(f);
    return kib / 1024.0;
}

// The peak resident size starts again from the current one (Linux: "5" to
// clear_refs); false when that is refused.
bool ResetPeakMemory()
{
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

template <typename Plugin>
void RunExport(benchmark::State& state, Plugin& plugin, const char* extension,
               VoxelScene kind = VoxelScene::SphereShell, bool peakMemory = false)
{
    const QD_PaletteModel& m = BenchModel(int(state.range(0)), kind);
    const std::string path = (std::filesystem::temp_directory_path() / ("qd_bench_mesh." + std::string(extension))).string();
    Clock::duration spent{};
    double peak = 0.0, added = 0.0;
    for (auto _ : state) {
        if (peakMemory) {
            state.PauseTiming();
            if (!ResetPeakMemory())
                peakMemory = false;
            state.ResumeTiming();
        }
        const double before = peakMemory ? StatusMiB("VmRSS:") : 0.0;
        const Clock::time_point start = Clock::now();
        if (!plugin.ExportModel(path.c_str(), "1", &m, nullptr)) {
            state.SkipWithError("export failed");
            break;
        }
        spent += Clock::now() - start;
        if (peakMemory) {
            const double high = StatusMiB("VmHWM:");
            peak = std::max(peak, high);
            added = std::max(added, high - before);
        }
    }
    if (peakMemory) {
        state.counters["peak_MiB"] = peak;
        state.counters["added_MiB"] = added;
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

void BM_MarchingCubesNoiseExport(benchmark::State& state)
{
    QD_Plugin_MC mc;
    RunExport(state, mc, "ply", VoxelScene::Noise, true);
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
BENCHMARK(BM_MarchingCubesNoiseExport)->ArgName("n")->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();
