// Voxelising OBJ meshes into a 256^3 model, for meshes whose cost lies in
// faces that repeat themselves: one face going round the same three vertices
// (argument: its vertex count), and the same triangle written as many faces
// (argument: the face count). Peak memory is the process's, so measure one
// benchmark per process for it. The long faces going round (15,000 to
// 60,000 corners; 60,000 make a file of 120 KB) are voxelised into the
// 40-cube an import fills when no model is open, so that their own cost
// shows.

#include "base/obj_mesh.h"
#include "io/obj_plugin.h"
#include "scene/model.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

const char* const kVertices = "v 0 0 0\nv 1 0 0\nv 0 1 0.5\n";

void Import(benchmark::State& state, const std::string& text, int side = 256)
{
    for (auto _ : state) {
        LRV_ObjMesh mesh;
        QD_Model model(LRV_Vec3i(side, side, side));
        if (!mesh.LoadFromText(text.c_str()) || !QD_Plugin_OBJ().VoxelizeMesh(mesh, model))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(model.voxels.count);
    }
    state.counters["file_bytes"] = double(text.size());
}

std::string FaceGoingRound(int64_t corners)
{
    std::string text = std::string(kVertices) + "f 1";
    for (int64_t i = 1; i < corners; ++i)
        text += i % 2 ? " 2" : " 3";
    return text + "\n";
}

void BM_ObjFaceGoingRound(benchmark::State& state)
{
    Import(state, FaceGoingRound(state.range(0)));
}

void BM_ObjLongFaceGoingRound(benchmark::State& state)
{
    Import(state, FaceGoingRound(state.range(0)), 40);
}

void BM_ObjSameFaceRepeated(benchmark::State& state)
{
    std::string text = kVertices;
    for (int i = 0; i < state.range(0); ++i)
        text += "f 1 2 3\n";
    Import(state, text);
}

} // namespace

BENCHMARK(BM_ObjFaceGoingRound)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ObjLongFaceGoingRound)
    ->Arg(15000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ObjSameFaceRepeated)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
