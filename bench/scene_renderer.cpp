// Frame time of the scene renderer's pass on the GL driver at hand (llvmpipe
// in CI): one 256-cubed noise-coloured model at 512 x 512 pixels, seen from
// above at an angle. "steady" draws the same scene again (the model's faces
// are cached); "after edit" changes one voxel before every frame, so the
// frame includes rebuilding the model's faces. Needs a display (the CI runs
// it under Xvfb); without one the benchmark is skipped.

#include <benchmark/benchmark.h>

#include <memory>

#include "editor/editor_globals.h"
#include "gl_session.h"
#include "platform/gl_matrix.h"
#include "platform/texture.h"
#include "render/scene_renderer.h"
#include "render_scenes.h"
#include "scene/node.h"
#include "scene/node_path.h"
#include "scene/scene.h"

namespace {

constexpr int kSize = 512;

void BM_SceneFrame(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    const bool edit = state.range(0) != 0;
    auto scene = std::make_shared<QD_Scene>();
    scene->NewRoot();
    auto model = NoiseColouredSolid(256);
    auto group = AsGroupNode(scene->root->child);
    QD_Transform t;
    t.t[2] = 128;
    group->SetChildren({MakeXformNode(t, std::make_shared<QD_ShapeNode>(model))});
    group->UpdateBounds(false);
    QD_NodePath path;
    path.path = {scene->root};

    R_View view = LookAtView(LRV_Vec3f(300, -380, 420), LRV_Vec3f(0, 0, 128));
    view.halfExtent = LRV_Vec3f(0.45f, 0.45f, 1);
    const float box[6] = {-1001, -1001, -1001, 1001, 1001, 1001};
    view.FitDepthToBox(box);

    QD_SceneRenderer renderer;
    renderer.InitGL();
    BenchTarget target(kSize);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, kSize, kSize);
    R_LoadViewMatrices(view);
    const LRV_Rect rect{0, 0, float(kSize), float(kSize)};
    auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderer.Draw(rect, view, scene, path);
        glFinish();
    };
    frame(); // builds the faces and compiles the programs for the driver

    // The voxel that the edit toggles: a corner of the solid.
    const int corner = 0;
    const uint32_t original = model->voxels[corner];
    bool toggled = false;
    for (auto _ : state) {
        if (edit) {
            toggled = !toggled;
            model->voxels[corner] = toggled ? (original & 0x00ffffffu) | (200u << 24) : original;
            model->facesDirty = 1;
            model->edgesDirty = 1;
            renderer.m_sceneNode.MarkDirty();
        }
        frame();
    }
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    state.counters["faces"] = double(model->faceOffsets[6] / 4);
}

} // namespace

BENCHMARK(BM_SceneFrame)->ArgNames({"after_edit"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
