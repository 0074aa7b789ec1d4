// The conversion of a denoised frame (float RGB) into the 8-bit picture that
// is written, once per frame of a turntable or animation.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "render/ra_hud.h"

namespace {

void BM_ConvertDenoisedFrame(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const int64_t count = int64_t(w) * h;
    std::vector<float> rgb(size_t(count) * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = float(i % 1291) / 1100.0f - 0.05f; // a little outside 0..1 too
    std::vector<uint8_t> rgba(size_t(count) * 4);
    for (auto _ : state) {
        ConvertDenoisedPixels(rgb.data(), count, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ConvertDenoisedFrame)->Args({960, 800})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

} // namespace
