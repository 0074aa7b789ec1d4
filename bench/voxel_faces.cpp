// The visible-face pass of a 256-cubed model: exposed faces, merged
// rectangles and outline edges. Items are model cells per second. Compare
// OMP_NUM_THREADS=1 with the default to see what the parallel loops give.
// One untimed pass first: the timed passes reuse the scratch grids and the
// vertex buffers, as the renderer does from frame to frame (the first pass
// over a large model mostly pays for touching fresh memory).

#include <benchmark/benchmark.h>

#include "voxel_common.h"
#include "scene/model.h"

namespace {

void BM_VisibleFaces(benchmark::State& state)
{
    const VoxelScene kind = VoxelScene(state.range(0));
    const bool withEdges = state.range(1) != 0;
    QD_ShapeModel model(LRV_Vec3i(256, 256, 256));
    MakeBenchVolume(kind).ToVoxelList(model.voxels);
    QD_MeshScratch ctx;
    model.UpdateRenderCache(ctx, withEdges);
    for (auto _ : state) {
        model.facesDirty = 1;
        model.edgesDirty = 1;
        model.UpdateRenderCache(ctx, withEdges);
        benchmark::DoNotOptimize(model.faceVertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256 * 256);
    state.counters["voxels"] = double(model.voxels.count);
    state.counters["rectangles"] = double(model.faceOffsets[6] / 4);
    state.counters["edges"] = double(model.edgeVertices.size() / 2);
}

} // namespace

BENCHMARK(BM_VisibleFaces)
    ->ArgNames({"scene", "edges"})
    ->Args({int(VoxelScene::Solid), 1})
    ->Args({int(VoxelScene::SphereShell), 1})
    ->Args({int(VoxelScene::Noise), 1})
    ->Args({int(VoxelScene::Noise), 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
