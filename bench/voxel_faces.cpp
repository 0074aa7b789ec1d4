// The visible-face pass of a 256-cubed model: exposed faces, merged
// rectangles and outline edges. Items are model cells per second. Compare
// OMP_NUM_THREADS=1 with the default to see what the parallel loops give.
// One untimed pass first: the timed passes reuse the scratch grids and the
// vertex buffers, as the renderer does from frame to frame (the first pass
// over a large model mostly pays for touching fresh memory).
//
// BM_OneVoxelEdit: the faces of a model after one voxel of it was cleared or
// set again (alternately), as a commit of the world view's model gives them:
// "partial" 0 builds them whole (what every edit did before), 1 takes the
// faces of the model before and merges again only the slices the voxel
// reaches (copying the face list included). Building the voxel lists is not
// timed.

#include <benchmark/benchmark.h>

#include "voxel_common.h"
#include "scene/model.h"
#include "scene/volume.h"

#include <memory>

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
    state.counters["edges"] = double(model.EdgeVertices().size() / 2);
}

void BM_OneVoxelEdit(benchmark::State& state)
{
    const VoxelScene kind = VoxelScene(state.range(0));
    const bool partial = state.range(1) != 0;
    QD_Volume volume = MakeBenchVolume(kind);
    auto before = std::make_shared<QD_ShapeModel>(LRV_Vec3i(256, 256, 256));
    volume.ToVoxelList(before->voxels);
    // A voxel from the middle of the list: on the shell's surface, inside the noise.
    const uint32_t v = before->voxels.data[before->voxels.count / 2];
    const LRV_Vec3i cell(VoxelX(v), VoxelY(v), VoxelZ(v));
    const QD_IntBox box(cell, LRV_Vec3i(cell[0] + 1, cell[1] + 1, cell[2] + 1));
    LRV_Array<uint32_t> lists[2];
    volume.ToVoxelList(lists[0]);
    volume.Set(cell, 0);
    volume.ToVoxelList(lists[1]);
    QD_MeshScratch ctx;
    before->UpdateRenderCache(ctx, false);
    int which = 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto after = std::make_shared<QD_ShapeModel>(LRV_Vec3i(256, 256, 256));
        after->voxels.Assign(lists[which]);
        state.ResumeTiming();
        if (partial)
            after->AdoptFaces(before, box);
        after->UpdateRenderCache(ctx, false);
        benchmark::DoNotOptimize(after->faceVertices.data());
        state.PauseTiming();
        before = std::move(after);
        which ^= 1;
        state.ResumeTiming();
    }
    state.counters["voxels"] = double(before->voxels.count);
    state.counters["rectangles"] = double(before->faceOffsets[6] / 4);
}

} // namespace

BENCHMARK(BM_OneVoxelEdit)
    ->ArgNames({"scene", "partial"})
    ->Args({int(VoxelScene::SphereShell), 0})
    ->Args({int(VoxelScene::SphereShell), 1})
    ->Args({int(VoxelScene::Noise), 0})
    ->Args({int(VoxelScene::Noise), 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_VisibleFaces)
    ->ArgNames({"scene", "edges"})
    ->Args({int(VoxelScene::Solid), 1})
    ->Args({int(VoxelScene::SphereShell), 1})
    ->Args({int(VoxelScene::Noise), 1})
    ->Args({int(VoxelScene::Noise), 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
