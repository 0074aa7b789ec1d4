// The scene view's kept picture on the GL driver at hand (llvmpipe in CI, one
// sample per pixel): keeping the picture of a 700 x 490 view (read back from
// the window) and putting it back (drawn as a texture), each finished inside
// the timed part. A frame that changes only the UI pays one put-back instead
// of the scene's passes; a frame that draws the scene anew pays one keep.
// Needs a display (the CI runs it under Xvfb); without one the benchmarks
// are skipped.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "gl_session.h"
#include "ui/picture_cache.h"

namespace {

// The window at the editor's start-up size, its back buffer of that size,
// and the view's key (the camera plays no part in the copies).
bool PrepareWindow(UI_PictureKey& key)
{
    BenchGLSession& gl = BenchGL();
    if (!gl.ok)
        return false;
    gl.window.SetClientSize(LRV_Vec2f(1200, 600));
    gl.context->MakeCurrent();
    gl.context->Present();
    glClearColor(0.2f, 0.4f, 0.6f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const LRV_Vec2i drawable = gl.window.DrawableSize();
    key.drawable[0] = drawable.x();
    key.drawable[1] = drawable.y();
    const int view[4] = {236, 30, 700, 490};
    if (view[0] + view[2] > key.drawable[0] || view[1] + view[3] > key.drawable[1])
        return false;
    std::copy(view, view + 4, key.viewport);
    return true;
}

void BM_KeepPicture(benchmark::State& state)
{
    UI_PictureKey key;
    if (!PrepareWindow(key)) {
        state.SkipWithError("no GL window of the start-up size (no display)");
        return;
    }
    UI_PictureCache cache;
    for (auto _ : state) {
        cache.Keep(key);
        glFinish();
    }
    if (!cache.Holds(key))
        state.SkipWithError("the driver refused the picture");
}
BENCHMARK(BM_KeepPicture)->Unit(benchmark::kMillisecond);

void BM_RestorePicture(benchmark::State& state)
{
    UI_PictureKey key;
    if (!PrepareWindow(key)) {
        state.SkipWithError("no GL window of the start-up size (no display)");
        return;
    }
    UI_PictureCache cache;
    cache.Keep(key);
    for (auto _ : state) {
        if (!cache.Restore()) {
            state.SkipWithError("the driver refused the picture");
            break;
        }
        glFinish();
    }
}
BENCHMARK(BM_RestorePicture)->Unit(benchmark::kMillisecond);

} // namespace
