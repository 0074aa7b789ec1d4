// Mesh exports of a 128-cubed model (a sphere shell three voxels thick in
// eight colour bands): PLY quads, OBJ with merged and unmerged faces, and
// marching cubes. Each iteration writes the whole file (to the temporary
// folder) through the atomic replace, as an export does. Items are voxels
// per second; the counters give the file size.

#include <benchmark/benchmark.h>

#include "io/mc_plugin.h"
#include "io/obj_plugin.h"
#include "io/ply_plugins.h"
#include "scene/palette_model.h"
#include "voxel_common.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

const QD_PaletteModel& BenchModel()
{
    static const QD_PaletteModel model = [] {
        QD_PaletteModel m;
        m.model.Reset(LRV_Vec3i(128, 128, 128));
        MakeBenchVolume(VoxelScene::SphereShell, 128).ToVoxelList(m.model.voxels);
        m.palette.LoadDefault();
        m.name = "shell";
        return m;
    }();
    return model;
}

template <typename Plugin>
void RunExport(benchmark::State& state, Plugin& plugin, const char* extension)
{
    const QD_PaletteModel& m = BenchModel();
    const std::string path = (std::filesystem::temp_directory_path() / ("qd_bench_mesh." + std::string(extension))).string();
    for (auto _ : state) {
        if (!plugin.ExportModel(path.c_str(), "1", &m, nullptr)) {
            state.SkipWithError("export failed");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * m.model.voxels.count);
    std::error_code ec;
    state.counters["MB"] = double(std::filesystem::file_size(path, ec)) / 1e6;
    state.counters["voxels"] = double(m.model.voxels.count);
    for (const char* ext : {"obj", "mtl", "png", "ply"}) {
        std::filesystem::path p(path);
        std::filesystem::remove(p.replace_extension(ext), ec);
    }
}

void BM_PlyExport(benchmark::State& state)
{
    QD_Plugin_PLY ply;
    RunExport(state, ply, "ply");
}

void BM_ObjExport(benchmark::State& state)
{
    QD_Plugin_OBJ obj;
    obj.m_merge = int(state.range(0));
    RunExport(state, obj, "obj");
}

void BM_MarchingCubesExport(benchmark::State& state)
{
    QD_Plugin_MC mc;
    RunExport(state, mc, "ply");
}

} // namespace

BENCHMARK(BM_PlyExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ObjExport)->ArgName("merge")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MarchingCubesExport)->Unit(benchmark::kMillisecond)->UseRealTime();
