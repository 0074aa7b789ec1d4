// The scene view on a scene of 64 models of 128^3 cells, all standing at the
// origin as a scene built from a model list places them: "noisy" is the
// scene of vox_bench_scene.h (each cell filled with probability 1/4, about
// 2.4 M faces per model, none of them mergeable), "solid" 64 full cubes
// coloured by noise bands (a few thousand merged rectangles each). At
// 512 x 512 pixels on the GL driver at hand (llvmpipe in CI):
//   Load:      BM_ReadVoxScene in vox_file.cpp reads the noisy scene's file;
//   FirstDraw: a fresh renderer's first frame (every model meshed, uploaded
//              and drawn);
//   Orbit:     frames with the camera moved by 3 degrees about the scene
//              each time (faces cached);
//   OrbitSplitGroup: the same with a group opened that holds a second
//              instance of two of the models where the first ones stand, so
//              those two are drawn in a different group of models on the
//              same cells in each pass (faces cached all the same).
// Needs a display for the drawing ones (the CI runs them under Xvfb).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "gl_session.h"
#include "platform/gl_matrix.h"
#include "render/scene_renderer.h"
#include "render_scenes.h"
#include "scene/node.h"
#include "scene/node_path.h"
#include "scene/scene.h"
#include "vox_bench_scene.h"

namespace {

constexpr int kSize = 512;

std::shared_ptr<QD_Scene> MakeSolidScene()
{
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    for (int m = 0; m < 64; ++m)
        models.push_back(NoiseColouredSolid(128, LRV_Vec3f(float(m * 37), float(m * 11), float(m * 5))));
    auto scene = std::make_shared<QD_Scene>();
    scene->BuildFromModels(models);
    return scene;
}

const std::shared_ptr<QD_Scene>& SolidScene()
{
    static const std::shared_ptr<QD_Scene> scene = MakeSolidScene();
    return scene;
}

// The scene with its bounds up to date, as the document keeps them.
const std::shared_ptr<QD_Scene>& BenchScene(bool solid)
{
    const std::shared_ptr<QD_Scene>& scene = solid ? SolidScene() : BenchVoxScene();
    scene->root->child->boundsDirty = true;
    for (auto& c : AsGroupNode(scene->root->child)->children)
        c->child->boundsDirty = true;
    scene->root->child->UpdateBounds(false);
    return scene;
}

// The camera 3 degrees further round the scene at each step.
R_View OrbitView(int step)
{
    const float a = float(step) * 3.0f * 3.14159265f / 180.0f;
    const float r = std::hypot(300.0f, 380.0f);
    R_View view = LookAtView(LRV_Vec3f(r * std::cos(a), r * std::sin(a), 420.0f), LRV_Vec3f(0, 0, 64));
    view.halfExtent = LRV_Vec3f(0.45f, 0.45f, 1);
    const float box[6] = {-1001, -1001, -1001, 1001, 1001, 1001};
    view.FitDepthToBox(box);
    return view;
}

struct SceneFrame {
    BenchTarget target{kSize};
    QD_NodePath path;
    const LRV_Rect rect{0, 0, float(kSize), float(kSize)};

    explicit SceneFrame(const std::shared_ptr<QD_Scene>& scene) { path.path = {scene->root}; }

    void Draw(QD_SceneRenderer& renderer, const std::shared_ptr<QD_Scene>& scene, int step)
    {
        const R_View view = OrbitView(step);
        GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
        glViewport(0, 0, kSize, kSize);
        R_LoadViewMatrices(view);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderer.Draw(rect, view, scene, path);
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

void BM_Scene64FirstDraw(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    const std::shared_ptr<QD_Scene>& scene = BenchScene(state.range(0) != 0);
    SceneFrame frame(scene);
    for (auto _ : state) {
        state.PauseTiming();
        ForgetFaces(*scene);
        auto renderer = std::make_unique<QD_SceneRenderer>();
        renderer->InitGL();
        frame.Draw(*renderer, scene, 0); // compiles the programs for the driver
        ForgetFaces(*scene);
        renderer->ReleaseCaches();
        state.ResumeTiming();
        frame.Draw(*renderer, scene, 0);
        state.PauseTiming();
        state.counters["buffered_faces"] = double(renderer->m_faceBuffers.BufferedVertices() / 4);
        renderer.reset();
        state.ResumeTiming();
    }
}

void BM_Scene64Orbit(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    const std::shared_ptr<QD_Scene>& scene = BenchScene(state.range(0) != 0);
    ForgetFaces(*scene);
    SceneFrame frame(scene);
    QD_SceneRenderer renderer;
    renderer.InitGL();
    frame.Draw(renderer, scene, 0);
    int step = 0;
    for (auto _ : state)
        frame.Draw(renderer, scene, ++step);
}

void BM_Scene64OrbitSplitGroup(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    const std::shared_ptr<QD_Scene>& scene = BenchScene(state.range(0) != 0);
    ForgetFaces(*scene);
    QD_NodePath path;
    const std::shared_ptr<QD_Scene> split = WithSplitGroup(*scene, path);
    SceneFrame frame(split);
    frame.path.path = path.path; // (a QD_NodePath copy keeps its path only with a selection)
    QD_SceneRenderer renderer;
    renderer.InitGL();
    frame.Draw(renderer, split, 0);
    const int64_t uploads = renderer.m_faceBuffers.Uploads();
    int step = 0;
    for (auto _ : state)
        frame.Draw(renderer, split, ++step);
    state.counters["buffered_faces"] = double(renderer.m_faceBuffers.BufferedVertices() / 4);
    state.counters["uploads_per_frame"] =
        double(renderer.m_faceBuffers.Uploads() - uploads) / double(std::max<int64_t>(state.iterations(), 1));
}

} // namespace

BENCHMARK(BM_Scene64FirstDraw)->ArgName("solid")->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scene64Orbit)->ArgName("solid")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scene64OrbitSplitGroup)->ArgName("solid")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
