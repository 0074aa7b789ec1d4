// The scene view on scenes of models standing apart in a grid, as users
// build them (grid_scenes.h): 3 x 3 x 3 models of 96^3 cells and 4 x 4 x 4
// of 128^3, "noisy" (each cell filled with probability 1/4 in a random
// colour: about a million exposed faces per 96^3 model, none mergeable) or
// "solid" (full cubes coloured by noise bands). Drawn as the program's window
// draws them: 1200 x 600 pixels with 4 samples, resolved, on the GL driver at
// hand (llvmpipe in CI); every frame waits for the driver (glFinish).
//   FirstDraw: a fresh renderer's first frame (every model prepared,
//              uploaded and drawn);
//   Orbit:     frames with the camera turned by 3 degrees about the grid's
//              centre each time (models prepared); n = 1 is one model alone
//              under the same camera turn, the measure the grid's frame is
//              compared with (as_grid 1: the turn about that one model,
//              framed as the grid is);
//   OrbitSplitGroup: the 4^3 grid with a group opened that holds a second
//              instance of two of the models where the first ones stand, so
//              those two are drawn in a different group of models on the
//              same cells in each pass.
//   EditOne:   frames after an edit of one model inside the grid (the other
//              models prepared): each frame the middle model's node is given
//              the model with a 9-cubed block of colour 5 stamped on its +x
//              side, or back the model before it, as a commit gives it (a
//              new model, its change recorded on the node), so the edited
//              model's passes run whole before the frame is drawn.
//   DotsFirstDraw: a fresh renderer's first frame of a scene of many
//              models of one voxel each (grid_scenes.h's DotScene, as a
//              file of them opens), with what each model costs: heap_B_per_model
//              is the heap the scene's models and nodes take, draw_B_per_model
//              the heap and rss_B_per_model the resident memory the first
//              frame adds (its render caches, face buffers and the driver's
//              objects), each per model; gl_buffers the GL buffers that
//              hold their faces.
// cpu_s is the process's CPU time (user + system, the driver's threads
// included) per frame. Needs a display (the CI runs them under Xvfb).

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "gl_session.h"
#include "grid_scenes.h"
#include "platform/gl_matrix.h"
#include "platform/orbit_camera.h"
#include "render/scene_renderer.h"
#include "scene/node.h"
#include "scene/node_path.h"
#include "scene/scene.h"
#include "stamp.h"

namespace {

constexpr int kWidth = 1200, kHeight = 600, kSamples = 4;

double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The grid scenes, made once each (the whole program is timed on the same
// scenes written as files: frame_exit/many_models.sh).
const std::shared_ptr<QD_Scene>& Grid(bool noisy, int n, int side)
{
    static std::map<int, std::shared_ptr<QD_Scene>> scenes;
    std::shared_ptr<QD_Scene>& scene = scenes[(noisy ? 1 : 0) | n << 1 | side << 8];
    if (!scene)
        scene = GridScene(noisy, n, side);
    return scene;
}

// The camera for a grid of n^3 models of side^3 cells, turned step times by
// 3 degrees about the grid's centre, looking down at 30 degrees from where
// the whole grid is in view (the program's perspective camera, 45 degrees).
R_View OrbitView(int n, int side, int step)
{
    const float spacing = float(GridSpacing(side));
    const float height = float(side) + float(n - 1) * spacing;
    const float reach = std::sqrt(3.0f) * (float(n - 1) * spacing + float(side)) * 0.5f;
    R_OrbitCamera camera;
    camera.focus = LRV_Vec3f(0, 0, height * 0.5f);
    camera.radius = reach / std::sin(22.5f * 3.14159265f / 180.0f);
    camera.SetAngles(LRV_Vec3f(30.0f, 20.0f + 3.0f * float(step), 0));
    camera.halfExtent[0] = camera.halfExtent[1] * float(kWidth) / float(kHeight);
    const float box[6] = {-1001, -1001, -1001, 1001, 1001, 1001};
    camera.FitDepthToBox(box);
    return camera;
}

struct SceneFrame {
    BenchWindowTarget target{kWidth, kHeight, kSamples};
    QD_NodePath path;
    const LRV_Rect rect{0, 0, float(kWidth), float(kHeight)};
    int n, side;

    // A null scene: the path is set before drawing.
    SceneFrame(const std::shared_ptr<QD_Scene>& scene, int n_, int side_) : n(n_), side(side_)
    {
        if (scene)
            path.path = {scene->root};
    }

    void Draw(QD_SceneRenderer& renderer, const std::shared_ptr<QD_Scene>& scene, int step)
    {
        const R_View view = OrbitView(n, side, step);
        target.Begin();
        R_LoadViewMatrices(view);
        renderer.Draw(rect, view, scene, path);
        target.Resolve();
        glFinish();
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
};

// The models' render caches are built anew for each renderer.
void ForgetFaces(const QD_Scene& scene)
{
    for (const auto& child : AsGroupNode(scene.root->child)->children) {
        auto* shape = static_cast<QD_ShapeNode*>(child->child.get());
        shape->model->FreeRenderCache();
    }
}

// A scene of the models' nodes (new transform nodes on the same shapes) and
// an open group holding a second instance of the first two, standing where
// the first ones stand; path opens that group.
std::shared_ptr<QD_Scene> WithSplitGroup(const QD_Scene& scene, QD_NodePath& path)
{
    const auto& children = AsGroupNode(scene.root->child)->children;
    auto again = [](const std::shared_ptr<QD_XformNode>& x) {
        return MakeXformNode(QD_PackedTransform::ToTransform(x->transform), x->child);
    };
    std::vector<std::shared_ptr<QD_XformNode>> outer, inner;
    for (const auto& c : children)
        outer.push_back(again(c));
    for (size_t i = 0; i < 2 && i < children.size(); ++i)
        inner.push_back(again(children[i]));
    auto group = NewGroupNode();
    group->SetChildren(inner);
    auto open = MakeXformNode(QD_Transform(), group);
    outer.push_back(open);
    auto split = std::make_shared<QD_Scene>();
    split->NewRoot();
    AsGroupNode(split->root->child)->SetChildren(outer);
    split->root->child->boundsDirty = true;
    group->boundsDirty = true;
    split->root->child->UpdateBounds(false);
    path.path = {split->root, open};
    return split;
}

// A renderer whose programs are built for the driver (on an empty scene).
std::unique_ptr<QD_SceneRenderer> FreshRenderer(SceneFrame& frame)
{
    auto renderer = std::make_unique<QD_SceneRenderer>();
    renderer->InitGL();
    auto empty = std::make_shared<QD_Scene>();
    empty->NewRoot();
    frame.Draw(*renderer, empty, 0);
    return renderer;
}

void SetCounters(benchmark::State& state, const QD_SceneRenderer& renderer, double cpu, int64_t frames)
{
    state.counters["cpu_s"] = cpu / double(std::max<int64_t>(frames, 1));
    state.counters["buffered_faces"] = double(renderer.m_faceBuffers.BufferedVertices() / 4);
}

// Arguments: noisy, n, side.
void BM_GridFirstDraw(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    const int n = int(state.range(1)), side = int(state.range(2));
    const std::shared_ptr<QD_Scene>& scene = Grid(state.range(0) != 0, n, side);
    SceneFrame frame(scene, n, side);
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto renderer = FreshRenderer(frame);
        ForgetFaces(*scene);
        state.ResumeTiming();
        const double before = ProcessCpuSeconds();
        frame.Draw(*renderer, scene, 0);
        cpu += ProcessCpuSeconds() - before;
        state.PauseTiming();
        SetCounters(state, *renderer, cpu, int64_t(state.iterations()));
        renderer.reset();
        state.ResumeTiming();
    }
}

void BM_GridOrbit(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    const int n = int(state.range(1)), side = int(state.range(2));
    // One model alone is turned about where the grid's centre would be.
    const int grid = n == 1 ? int(state.range(3)) : n;
    const std::shared_ptr<QD_Scene>& scene = Grid(state.range(0) != 0, n, side);
    ForgetFaces(*scene);
    SceneFrame frame(scene, grid, side);
    QD_SceneRenderer renderer;
    renderer.InitGL();
    frame.Draw(renderer, scene, 0);
    int step = 0;
    const double before = ProcessCpuSeconds();
    for (auto _ : state)
        frame.Draw(renderer, scene, ++step);
    SetCounters(state, renderer, ProcessCpuSeconds() - before, int64_t(state.iterations()));
}

void BM_GridOrbitSplitGroup(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    const int n = int(state.range(1)), side = int(state.range(2));
    const std::shared_ptr<QD_Scene>& scene = Grid(state.range(0) != 0, n, side);
    ForgetFaces(*scene);
    QD_NodePath path;
    const std::shared_ptr<QD_Scene> split = WithSplitGroup(*scene, path);
    SceneFrame frame(split, n, side);
    frame.path.path = path.path; // (a QD_NodePath copy keeps its path only with a selection)
    QD_SceneRenderer renderer;
    renderer.InitGL();
    frame.Draw(renderer, split, 0);
    const int64_t uploads = renderer.m_faceBuffers.Uploads();
    int step = 0;
    const double before = ProcessCpuSeconds();
    for (auto _ : state)
        frame.Draw(renderer, split, ++step);
    SetCounters(state, renderer, ProcessCpuSeconds() - before, int64_t(state.iterations()));
    state.counters["uploads_per_frame"] =
        double(renderer.m_faceBuffers.Uploads() - uploads) / double(std::max<int64_t>(state.iterations(), 1));
}

// Arguments: noisy, n, side.
void BM_GridEditOne(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    const int n = int(state.range(1)), side = int(state.range(2));
    const std::shared_ptr<QD_Scene>& grid = Grid(state.range(0) != 0, n, side);
    // A scene of its own (new nodes on the grid's models, the middle one a
    // copy), so the grid's nodes are left as the other benchmarks find them.
    const auto& children = AsGroupNode(grid->root->child)->children;
    const size_t middle = children.size() / 2;
    std::shared_ptr<QD_ShapeModel> models[2];
    models[0] = std::make_shared<QD_ShapeModel>(*static_cast<QD_ShapeNode*>(children[middle]->child.get())->model);
    // A 9-cubed block of colour 5 in the middle of its +x side, its outermost
    // cells included, so faces change.
    const LRV_Vec3i s = models[0]->size;
    const QD_IntBox box(LRV_Vec3i(s[0] - 9, s[1] / 2 - 4, s[2] / 2 - 4), LRV_Vec3i(s[0], s[1] / 2 + 5, s[2] / 2 + 5));
    models[1] = StampedCopy(*models[0], box, 5);
    int32_t planes[2][2];
    for (int i = 0; i < 2; ++i)
        StampPlanes(*models[i], box, planes[i][0], planes[i][1]);
    std::vector<std::shared_ptr<QD_XformNode>> nodes;
    for (size_t i = 0; i < children.size(); ++i) {
        const auto* shape = static_cast<QD_ShapeNode*>(children[i]->child.get());
        nodes.push_back(MakeXformNode(QD_PackedTransform::ToTransform(children[i]->transform),
                                      std::make_shared<QD_ShapeNode>(i == middle ? models[0] : shape->model)));
    }
    auto scene = std::make_shared<QD_Scene>();
    scene->NewRoot();
    AsGroupNode(scene->root->child)->SetChildren(nodes);
    scene->root->child->boundsDirty = true;
    scene->root->child->UpdateBounds(false);
    QD_ShapeNode& edited = *static_cast<QD_ShapeNode*>(nodes[middle]->child.get());
    ForgetFaces(*grid);
    SceneFrame frame(scene, n, side);
    QD_SceneRenderer renderer;
    renderer.InitGL();
    frame.Draw(renderer, scene, 0);
    int step = 0;
    double cpu = 0;
    for (auto _ : state) {
        // The model the commit makes: new, nothing of it prepared.
        state.PauseTiming();
        const int next = ++step & 1;
        auto made = std::make_shared<QD_ShapeModel>(*models[next]);
        state.ResumeTiming();
        const double before = ProcessCpuSeconds();
        edited.SetModel(made, box, planes[next][0], planes[next][1]);
        frame.Draw(renderer, scene, 0);
        cpu += ProcessCpuSeconds() - before;
    }
    SetCounters(state, renderer, cpu, int64_t(state.iterations()));
}

// The bytes the heap holds now (small blocks and mapped ones).
double HeapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

// The process's resident bytes now.
double ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// Argument: the number of models.
void BM_DotsFirstDraw(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    const int count = int(state.range(0));
    double cpu = 0, heap = 0, drawHeap = 0, drawResident = 0;
    int n = 1;
    while (n * n * n < count)
        ++n;
    SceneFrame frame(nullptr, n, 1);
    for (auto _ : state) {
        state.PauseTiming();
        auto renderer = FreshRenderer(frame);
        malloc_trim(0);
        const double heapStart = HeapBytes();
        const std::shared_ptr<QD_Scene> scene = DotScene(count);
        frame.path.path = {scene->root};
        const double heapScene = HeapBytes(), residentScene = ResidentBytes();
        state.ResumeTiming();
        const double before = ProcessCpuSeconds();
        frame.Draw(*renderer, scene, 0);
        cpu += ProcessCpuSeconds() - before;
        state.PauseTiming();
        heap += heapScene - heapStart;
        drawHeap += HeapBytes() - heapScene;
        drawResident += ResidentBytes() - residentScene;
        SetCounters(state, *renderer, cpu, int64_t(state.iterations()));
        state.counters["gl_buffers"] = double(renderer->m_faceBuffers.Buffers());
        renderer.reset();
        state.ResumeTiming();
    }
    const double perModel = double(count) * double(std::max<int64_t>(state.iterations(), 1));
    state.counters["heap_B_per_model"] = heap / perModel;
    state.counters["draw_B_per_model"] = drawHeap / perModel;
    state.counters["rss_B_per_model"] = drawResident / perModel;
}

} // namespace

BENCHMARK(BM_DotsFirstDraw)
    ->ArgNames({"models"})
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GridFirstDraw)
    ->ArgNames({"noisy", "n", "side"})
    ->Args({1, 3, 96})
    ->Args({1, 4, 128})
    ->Args({0, 3, 96})
    ->Args({0, 4, 128})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// n = 1 with a fourth argument: one model under the turn of that grid (of
// as_grid^3 models).
BENCHMARK(BM_GridOrbit)
    ->ArgNames({"noisy", "n", "side", "as_grid"})
    ->Args({0, 1, 96, 3})
    ->Args({0, 1, 96, 1})
    ->Args({0, 3, 96, 3})
    ->Args({0, 1, 128, 4})
    ->Args({0, 4, 128, 4})
    ->Args({1, 1, 96, 3})
    ->Args({1, 3, 96, 3})
    ->Args({1, 4, 128, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GridEditOne)
    ->ArgNames({"noisy", "n", "side"})
    ->Args({0, 3, 96})
    ->Args({1, 3, 96})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GridOrbitSplitGroup)
    ->ArgNames({"noisy", "n", "side"})
    ->Args({0, 4, 128})
    ->Args({1, 4, 128})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
