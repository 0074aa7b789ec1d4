// One step of the interactive preview on the GL driver at hand (llvmpipe in
// CI), at the picture size start-up sets (960 x 800): a 64-cubed
// noise-coloured model on the ground under the default sun and sky, seen by
// the environment's scene view. "step" 0: a whole trace sample, as one draw;
// 1: one self-timed band, the step then gives way to input that waits; 2: a
// whole sample in self-timed bands (no input waits); 3: the quick picture
// after a change (fewer bounces, drawn whole, at the reduced size its last
// time allows: "divisor" of each side); 4: the same at the full size (no
// timing). The time per iteration is how long a step holds the UI thread,
// the driver finished; "samples/s" is how fast the picture converges. Needs
// a display (the CI runs it under Xvfb); without one the benchmark is
// skipped.

#include <benchmark/benchmark.h>

#include <memory>

#include "editor/editor_globals.h"
#include "editor/env.h"
#include "gl_session.h"
#include "render/path_tracer.h"
#include "render/ra_preview.h"
#include "render_scenes.h"
#include "trace_scene.h"
#include "ui/view_3d.h"
#include "ui/window.h"

namespace {

// An environment with the path tracer, a main window (never shown) whose
// layout is the scene view alone, and the model in the document.
struct PreviewWorld {
    std::unique_ptr<QD_Env> env = std::make_unique<QD_Env>();
    std::shared_ptr<UI_OrvWindow> window = std::make_shared<UI_OrvWindow>();

    PreviewWorld()
    {
        InstallPathTracer(*env);
        window->content = env.get();
        auto root = std::make_shared<UI_View>();
        auto view = std::make_shared<UI_3DView>();
        view->name = "scene";
        root->AddChild(view);
        window->SetRoot(root);
        env->m_window = window;
        const LRV_Vec3f eye(90, -110, 100), target(0, 0, 32);
        static_cast<R_View&>(view->camera) = LookAtView(eye, target);
        view->camera.halfExtent = LRV_Vec3f(0.41421356f * 960 / 800, 0.41421356f, 100);
        view->camera.focus = target;
        view->camera.radius = (eye - target).Length();
        view->camera.eye = eye;

        env->m_document.SetScene(NoiseModelOnTheGround());

        QD_PathTracer& tracer = *env->m_pathTracer;
        tracer.SetImageSize(960, 800);
        tracer.SetSampleLimit(100000);
    }
    ~PreviewWorld()
    {
        env->m_task.reset();
        window->content = nullptr;
        env->m_window.reset();
        env.reset();
    }
};

void BM_PreviewStep(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    const int mode = int(state.range(0));
    const QD_EditorGlobals saved = g_editorGlobals;
    {
        QD_RA_Preview preview; // goes before the world
        PreviewWorld world;
        preview.m_env = world.env.get();
        preview.Enter();
        if (mode == 0 || mode == 4)
            preview.m_bandSeconds = 0;
        // Input waits from the second question of each step on.
        int asked = 0;
        if (mode == 1)
            preview.m_inputWaiting = [&asked] { return ++asked > 1; };
        const auto step = [&] {
            asked = 0;
            if (mode >= 3)
                preview.Invalidate(RenderRestartFlag::RESTART | RenderRestartFlag::CLEAR);
            preview.Step();
            glFinish();
        };
        // The upload and the quick frame, then steps until the band height
        // has settled.
        for (int i = 0; i < (mode == 1 ? 200 : 4); ++i)
            step();
        const QD_RenderTarget& accum = world.env->m_pathTracer->m_accum;
        const int before = accum.samples;
        for (auto _ : state)
            step();
        state.counters["samples/s"] =
            benchmark::Counter(double(accum.samples - before), benchmark::Counter::kIsRate);
        state.counters["rows/band"] = mode == 0 || mode >= 3 ? 800 : preview.m_traceRows;
        if (mode >= 3)
            state.counters["divisor"] = preview.m_quickDivisor;
        preview.m_inputWaiting = nullptr;
        preview.Leave();
    }
    g_editorGlobals = saved;
}

} // namespace

BENCHMARK(BM_PreviewStep)->ArgNames({"step"})->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
