// The denoiser library: an edge-preserving a-trous wavelet filter over an RGB
// float picture. Five passes of a 5x5 B3-spline kernel with holes (steps 1, 2,
// 4, 8, 16); each neighbour's weight falls off with its colour distance from
// the centre pixel, scaled by the noise level measured on the picture itself,
// so flat areas are smoothed while edges stop the blur.
//
// Entry: int denoise(width, height, input, albedo, normal, output, options).
// input and output are width x height RGB float triples, rows packed; the
// albedo and normal pictures and the options text are accepted and unused.
// Returns 1 on success, 0 for missing pictures, sizes below 1 or when no
// working memory can be had. input and output may be the same buffer.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace {

constexpr int kPasses = 5;
// Neighbours closer in colour than this many noise deviations count fully.
constexpr float kEdgeScale = 2.0f;
// The smallest noise level assumed, so that clean pictures still converge.
constexpr float kMinSigma = 1e-3f;

float Luminance(const float* p)
{
    return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
}

// The standard deviation of the noise: the mean absolute response of a
// Laplacian-difference mask over the luminance (a fast estimate that flat
// regions and edges disturb little).
float EstimateNoise(const float* rgb, int w, int h)
{
    if (w < 3 || h < 3)
        return kMinSigma;
    double sum = 0.0;
    const size_t W = size_t(w);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            auto L = [&](int dx, int dy) { return Luminance(rgb + 3 * (size_t(y + dy) * W + size_t(x + dx))); };
            const float r = L(-1, -1) - 2 * L(0, -1) + L(1, -1) - 2 * L(-1, 0) + 4 * L(0, 0) - 2 * L(1, 0) +
                            L(-1, 1) - 2 * L(0, 1) + L(1, 1);
            if (std::isfinite(r))
                sum += std::fabs(r);
        }
    const double sigma = std::sqrt(3.14159265358979323846 / 2.0) * sum / (6.0 * double(w - 2) * double(h - 2));
    return std::max(float(sigma), kMinSigma);
}

void AtrousPass(const float* src, float* dst, int w, int h, int step, float sigma)
{
    static const float kKernel[5] = {1.0f / 16, 1.0f / 4, 3.0f / 8, 1.0f / 4, 1.0f / 16};
    // Colour distance (summed over the channels) at which a weight is 1/e.
    const float inv = 1.0f / (2.0f * 3.0f * kEdgeScale * kEdgeScale * sigma * sigma);
    const size_t W = size_t(w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float* c = src + 3 * (size_t(y) * W + size_t(x));
            float acc[3] = {0, 0, 0}, total = 0;
            for (int j = -2; j <= 2; ++j) {
                const int yy = std::clamp(y + j * step, 0, h - 1);
                for (int i = -2; i <= 2; ++i) {
                    const int xx = std::clamp(x + i * step, 0, w - 1);
                    const float* q = src + 3 * (size_t(yy) * W + size_t(xx));
                    const float d0 = q[0] - c[0], d1 = q[1] - c[1], d2 = q[2] - c[2];
                    const float d = d0 * d0 + d1 * d1 + d2 * d2;
                    const float wgt = kKernel[i + 2] * kKernel[j + 2] * std::exp(-d * inv);
                    if (!(wgt > 0.0f)) // also drops NaN neighbours
                        continue;
                    acc[0] += wgt * q[0];
                    acc[1] += wgt * q[1];
                    acc[2] += wgt * q[2];
                    total += wgt;
                }
            }
            float* o = dst + 3 * (size_t(y) * W + size_t(x));
            if (total > 0.0f) {
                o[0] = acc[0] / total;
                o[1] = acc[1] / total;
                o[2] = acc[2] / total;
            } else {
                o[0] = c[0];
                o[1] = c[1];
                o[2] = c[2];
            }
        }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int denoise(int width, int height, const float* input,
                                                             const float* albedo, const float* normal,
                                                             float* output, const char* options)
{
    (void)albedo;
    (void)normal;
    (void)options;
    if (!input || !output || width < 1 || height < 1)
        return 0;
    const uint64_t values = uint64_t(width) * uint64_t(height) * 3;
    if (values > SIZE_MAX / sizeof(float) / 2)
        return 0;
    try {
        std::vector<float> a(input, input + values);
        std::vector<float> b(a.size());
        float sigma = EstimateNoise(a.data(), width, height);
        for (int pass = 0; pass < kPasses; ++pass) {
            AtrousPass(a.data(), b.data(), width, height, 1 << pass, sigma);
            a.swap(b);
            // Each pass removes most of the finest remaining noise.
            sigma = std::max(sigma * 0.5f, kMinSigma);
        }
        std::copy(a.begin(), a.end(), output);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}
