// Trace samples per second of the path tracer on the GL driver at hand
// (llvmpipe in CI): a 64-cubed noise-coloured model on the ground under the
// default sun and sky, 256 x 256 pixels, dense and sparse volume. Needs a
// display (the CI runs it under Xvfb); without one the benchmark is skipped.

#include <benchmark/benchmark.h>

#include <memory>

#include "gl_session.h"
#include "platform/view.h"
#include "render/path_tracer.h"
#include "render_scenes.h"
#include "trace_scene.h"

namespace {

void BM_TraceSamples(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    const bool sparse = state.range(0) != 0;
    constexpr int kSize = 256;
    QD_PathTracer tracer;
    tracer.InitGL();
    std::vector<LRV_RGBA8> grey(255);
    for (int i = 1; i < 256; ++i)
        grey[size_t(i - 1)] = LRV_RGBA8(uint8_t(i), uint8_t(i), uint8_t(i), 255);
    tracer.SetPaletteColors(1, 255, grey.data());
    tracer.SetSparse(sparse);
    const R_View view = LookAtView(LRV_Vec3f(90, -110, 100), LRV_Vec3f(0, 0, 32));
    tracer.SetView(view);
    const std::shared_ptr<QD_Scene> scene = NoiseModelOnTheGround();
    tracer.UploadScene(scene.get(), QD_VolumeBudget{256, 256});
    tracer.SetImageSize(kSize, kSize);
    tracer.PrepareMaterialsAndShader();

    QD_RenderTarget& target = tracer.m_accum;
    const LRV_Vec2i size(kSize, kSize);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, kSize, kSize);
    tracer.BeginTracePass(tracer.m_traceProgram, tracer.m_texRand, false);
    // The first draw compiles the program for the driver.
    tracer.DrawSamplePass(tracer.m_traceProgram, target, size, LRV_Vec2i(0, 0), size);
    glFinish();
    for (auto _ : state) {
        tracer.DrawSamplePass(tracer.m_traceProgram, target, size, LRV_Vec2i(0, 0), size);
        glFinish();
    }
    tracer.EndTracePass(tracer.m_texRand);
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, 0);
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["samples/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_TraceSamples)->ArgNames({"sparse"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
