// GL work of the program's start-up, on the GL driver at hand (llvmpipe in
// CI): the path tracer's GL state at the start-up picture size (its tables,
// the 2048 x 2048 random texture and the four main targets; the tracer now
// makes them on its first render, not at start-up) and the glyph atlas's first
// upload with its mipmap levels (made on the CPU; the driver's own mipmap
// generation compiles blit programs in the first frame). Needs a display (the
// CI runs it under Xvfb); without one the benchmarks are skipped. The
// whole-process time to the first frame is measured from outside.

#include <benchmark/benchmark.h>

#include <cstring>

#include "base/image.h"
#include "gl_session.h"
#include "render/path_tracer.h"
#include "ui/glyph_atlas.h"

namespace {

void BM_TracerGLStart(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    for (auto _ : state) {
        QD_PathTracer tracer;
        tracer.SetImageSize(960, 800);
        tracer.InitGL();
        glFinish();
    }
}
BENCHMARK(BM_TracerGLStart)->Unit(benchmark::kMillisecond);

void BM_GlyphAtlasFirstUpload(benchmark::State& state)
{
    if (!BenchGL().ok) {
        state.SkipWithError("no GL context (no display)");
        return;
    }
    LRV_Image cell;
    cell.Reset(200, 60, LRV_IMAGE_GREY8);
    std::memset(cell.pixels, 170, size_t(200) * 60);
    for (auto _ : state) {
        UI_GlyphAtlas atlas;
        LRV_Vec2i at;
        for (int i = 0; i < 20; ++i)
            atlas.Allocate(0, 0, 200, 60, cell, &at);
        atlas.Upload();
        glFinish();
        atlas.texture.Release();
    }
}
BENCHMARK(BM_GlyphAtlasFirstUpload)->Unit(benchmark::kMillisecond);

} // namespace
