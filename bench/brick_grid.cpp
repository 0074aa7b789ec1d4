// The path tracer's brick-grid build, dense and sparse, on one thread and on
// eight, of three 256-cubed models: a noise-coloured solid, a sphere shell and
// 50% noise. "build" is the whole upload on the host (sizing, writing the
// voxels, block sizes, face lists); "finish" only the part after the voxels
// are written, where the parallel loops run. "after stamp" is what entering
// render mode costs on the host after one 9-cubed stamp on the model: with
// refresh 0 the edited model is built whole into the volume kept from the
// build before it, with refresh 1 that build is refreshed (the values written
// again, compared brick by brick, and only the changed bricks rebuilt), with
// refresh 2 only the stamp's cells are written again, from the planes of the
// list an editor commit names.
// "enter render" is the same through the tracer's scene upload, GL included
// (dense and sparse textures on the GL driver at hand; needs a display):
// upload 0 with every upload building the whole volume, upload 1 after the
// node got another model without a record of the change (every model read
// again), upload 2 after a commit recorded on the node (only the stamp's
// cells read again). Items are voxels per second.

#include <benchmark/benchmark.h>

#include <memory>

#include "gl_session.h"
#include "render/path_tracer.h"
#include "render_scenes.h"
#include "render/pt_scene.h"
#include "scene/node.h"
#include "scene/scene.h"
#include "scene/transform.h"
#include "stamp.h"
#include "voxel_common.h"

namespace {

constexpr int kSide = 256;
const QD_IntBox kBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(kSide, kSide, kSide));
constexpr int64_t kPool = int64_t(256) << 20;

enum BenchModel { kNoiseSolid = 0, kShell = 1, kHalfNoise = 2 };

std::shared_ptr<QD_ShapeModel> FromVolume(VoxelScene kind)
{
    auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(kSide, kSide, kSide));
    MakeBenchVolume(kind, kSide).ToVoxelList(m->voxels);
    return m;
}

const QD_ShapeModel& Model(int which)
{
    static const std::shared_ptr<QD_ShapeModel> models[3] = {NoiseColouredSolid(kSide),
                                                             FromVolume(VoxelScene::SphereShell),
                                                             FromVolume(VoxelScene::Noise)};
    return *models[which];
}

// The stamp's cells, and the model with a 9-cubed block of colour 5 stamped
// there, around the middle of its +x side, where the shell has its wall.
const QD_IntBox kStamp(LRV_Vec3i(kSide - 12, kSide / 2 - 4, kSide / 2 - 4),
                       LRV_Vec3i(kSide - 3, kSide / 2 + 5, kSide / 2 + 5));

std::shared_ptr<QD_ShapeModel> Stamped(int which)
{
    return StampedCopy(Model(which), kStamp, 5);
}

void Fill(QD_PT_Scene& s, const QD_Model& model, bool sparse, int threads)
{
    s.SetSparse(sparse);
    s.threads = threads;
    s.Resize(kBox, kPool, 1024);
    s.AddModel(model, QD_Transform());
}

void SetCounters(benchmark::State& state, const QD_PT_Scene& s)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide * kSide);
    state.counters["faces"] = double(s.faces.size());
}

void BM_BrickGridBuild(benchmark::State& state)
{
    const int which = int(state.range(0));
    const bool sparse = state.range(1) != 0;
    const int threads = int(state.range(2));
    Model(which);
    QD_PT_Scene s;
    for (auto _ : state) {
        Fill(s, Model(which), sparse, threads);
        s.Build();
        benchmark::DoNotOptimize(s.faces.data());
    }
    SetCounters(state, s);
}

void BM_BrickGridFinish(benchmark::State& state)
{
    const int which = int(state.range(0));
    const bool sparse = state.range(1) != 0;
    const int threads = int(state.range(2));
    QD_PT_Scene s;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(s, Model(which), sparse, threads);
        state.ResumeTiming();
        s.Build();
        benchmark::DoNotOptimize(s.faces.data());
    }
    SetCounters(state, s);
}

void BM_BrickGridAfterStamp(benchmark::State& state)
{
    const int which = int(state.range(0));
    const bool sparse = state.range(1) != 0;
    const int threads = int(state.range(2));
    const int refresh = int(state.range(3));
    const std::shared_ptr<QD_ShapeModel> stamped = Stamped(which);
    int32_t first = 0, last = 0;
    StampPlanes(*stamped, kStamp, first, last);
    QD_PT_Scene s;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(s, Model(which), sparse, threads);
        s.Build();
        state.ResumeTiming();
        if (refresh == 2) {
            if (!s.BeginRegionRefresh(kBox, kPool, 1024, {s.PlacedCells(QD_Transform(), kStamp)}))
                return state.SkipWithError("no refresh");
            s.AddModel(*stamped, QD_Transform(), kStamp, first, last);
            if (!s.FinishRefresh())
                return state.SkipWithError("refresh refused");
        } else if (refresh) {
            if (!s.BeginRefresh(kBox, kPool, 1024))
                return state.SkipWithError("no refresh");
            s.AddModel(*stamped, QD_Transform());
            if (!s.FinishRefresh())
                return state.SkipWithError("refresh refused");
        } else {
            Fill(s, *stamped, sparse, threads);
            s.Build();
        }
        benchmark::DoNotOptimize(s.faces.data());
    }
    SetCounters(state, s);
    state.counters["bricks"] = double(s.RefreshedBricks().size());
}

// One shape node holding the model, standing on the ground.
std::shared_ptr<QD_Scene> SceneOf(const std::shared_ptr<QD_ShapeModel>& model)
{
    auto scene = std::make_shared<QD_Scene>();
    scene->NewRoot();
    auto group = AsGroupNode(scene->root->child);
    QD_Transform t;
    t.t[2] = kSide / 2;
    group->SetChildren({MakeXformNode(t, std::make_shared<QD_ShapeNode>(model))});
    group->UpdateBounds(false);
    return scene;
}

void BM_EnterRenderAfterStamp(benchmark::State& state)
{
    if (!BenchGL().ok)
        return state.SkipWithError("no GL context (no display)");
    const int which = int(state.range(0));
    const bool sparse = state.range(1) != 0;
    const int upload = int(state.range(2));
    static const std::shared_ptr<QD_ShapeModel> models[2] = {std::make_shared<QD_ShapeModel>(Model(kShell)),
                                                              std::make_shared<QD_ShapeModel>(Model(kHalfNoise))};
    const std::shared_ptr<QD_ShapeModel>& before = models[which == kShell ? 0 : 1];
    const std::shared_ptr<QD_ShapeModel> after = Stamped(which);
    int32_t first = 0, last = 0;
    StampPlanes(*after, kStamp, first, last);
    const std::shared_ptr<QD_Scene> scene = SceneOf(before);
    QD_ShapeNode& node = *AsShapeNode(AsGroupNode(scene->root->child)->children.front()->child);
    const QD_VolumeBudget budget{256, 256};
    QD_PathTracer tracer;
    tracer.SetSparse(sparse);
    tracer.m_wholeSceneUploads = upload == 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Back to the model before: a step of the record after the first round.
        node.SetModel(before);
        tracer.UploadScene(scene.get(), budget);
        glFinish();
        if (upload == 2)
            node.SetModel(after, kStamp, first, last);
        else
            node.SetModel(after);
        state.ResumeTiming();
        tracer.UploadScene(scene.get(), budget);
        glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide * kSide);
    state.counters["bricks"] = double(tracer.scene->RefreshedBricks().size());
    state.counters["region"] = tracer.scene->RegionRefreshed() ? 1 : 0;
}

} // namespace

BENCHMARK(BM_BrickGridBuild)
    ->ArgNames({"model", "sparse", "threads"})
    ->ArgsProduct({{kNoiseSolid, kShell, kHalfNoise}, {0, 1}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BrickGridFinish)
    ->ArgNames({"model", "sparse", "threads"})
    ->ArgsProduct({{kNoiseSolid, kShell, kHalfNoise}, {0, 1}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BrickGridAfterStamp)
    ->ArgNames({"model", "sparse", "threads", "refresh"})
    ->ArgsProduct({{kShell, kHalfNoise}, {0, 1}, {8}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EnterRenderAfterStamp)
    ->ArgNames({"model", "sparse", "upload"})
    ->ArgsProduct({{kShell, kHalfNoise}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
