// The denoiser library, loaded and called the way the program calls it.

#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using DenoiseFn = int (*)(int, int, const float*, const float*, const float*, float*, const char*);

// Each test loads the library anew and unloads it afterwards, so the function pointer is good only
// between SetUp and TearDown.
class Denoiser : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test's body, so no test calls through a null
        // pointer.
        ASSERT_TRUE(LoadDynamicLibrary(library, QD_DENOISER_PATH));
        denoise = reinterpret_cast<DenoiseFn>(GetDynamicLibrarySymbol(library, "denoise"));
        ASSERT_NE(denoise, nullptr);
    }
    void TearDown() override { FreeDynamicLibrary(library); }

    OS_LibraryHandle library = nullptr;
    DenoiseFn denoise = nullptr;
};

constexpr int kW = 64, kH = 48, kEdge = 32;
constexpr float kDark = 0.2f, kBright = 0.8f;

// The clean value depends on the column alone, the same for every row and channel: column 31 is
// the last dark one, column 32 the first bright one.
float Clean(int x)
{
    return x < kEdge ? kDark : kBright;
}

// Mean and deviation from the clean value over one column of one channel.
void ColumnStats(const std::vector<float>& img, int x, int c, double& mean, double& rms)
{
    double sum = 0, sq = 0;
    for (int y = 0; y < kH; ++y) {
        // Rows follow each other with three interleaved floats per pixel: x 1, y 2, c 0 is element
        // 3 * (2 * 64 + 1) = 387.
        const double v = img[3 * (size_t(y) * kW + size_t(x)) + size_t(c)];
        sum += v;
        sq += (v - Clean(x)) * (v - Clean(x));
    }
    mean = sum / kH;
    rms = std::sqrt(sq / kH);
}

// Root mean square error against the clean step, so blur across the edge counts as well as
// leftover noise.
double NoiseOf(const std::vector<float>& img)
{
    double sq = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = img[3 * (size_t(y) * kW + size_t(x)) + size_t(c)] - Clean(x);
                sq += d * d;
            }
    return std::sqrt(sq / (kW * kH * 3));
}

TEST_F(Denoiser, KeepsANoisyStepEdgeAndLowersItsNoise)
{
    // The fixed seed repeats the same noise on every run with the same standard library.
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.06f);
    // Output starts at -1, at least 1.2 from either level, so pixels left unwritten would raise
    // the measured error.
    std::vector<float> in(size_t(kW) * kH * 3), out(in.size(), -1.0f);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c)
                in[3 * (size_t(y) * kW + size_t(x)) + size_t(c)] = Clean(x) + noise(rng);

    ASSERT_NE(denoise(kW, kH, in.data(), nullptr, nullptr, out.data(), ""), 0);

    // The noise falls to a fifth or less.
    const double before = NoiseOf(in), after = NoiseOf(out);
    EXPECT_LT(after, before * 0.2) << before << " -> " << after;
    // The edge stays sharp: the columns on either side keep their level, and
    // their noise falls too.
    for (int c = 0; c < 3; ++c) {
        double mean, rms;
        ColumnStats(out, kEdge - 1, c, mean, rms);
        // The levels lie 0.6 apart, so a column that took in 5% of the other side would already be
        // off by 0.03.
        EXPECT_NEAR(mean, kDark, 0.03);
        // The deviation is taken from the clean level, not the column's mean; 0.03 is half the
        // deviation of the noise added.
        EXPECT_LT(rms, 0.03);
        ColumnStats(out, kEdge, c, mean, rms);
        EXPECT_NEAR(mean, kBright, 0.03);
        EXPECT_LT(rms, 0.03);
    }
}

TEST_F(Denoiser, WorksInPlaceAndOnTinyPictures)
{
    // Input and output are the same buffer here.
    std::vector<float> img = {0.1f, 0.2f, 0.3f};
    ASSERT_NE(denoise(1, 1, img.data(), nullptr, nullptr, img.data(), ""), 0);
    EXPECT_FLOAT_EQ(img[1], 0.2f);

    std::vector<float> flat(2 * 5 * 3, 0.5f);
    ASSERT_NE(denoise(2, 5, flat.data(), nullptr, nullptr, flat.data(), ""), 0);
    for (float v : flat)
        EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST_F(Denoiser, RefusesMissingPicturesAndSizesBelowOne)
{
    std::vector<float> a(12, 0.5f), b(12, 0.0f);
    EXPECT_EQ(denoise(2, 2, nullptr, nullptr, nullptr, b.data(), ""), 0);
    EXPECT_EQ(denoise(2, 2, a.data(), nullptr, nullptr, nullptr, ""), 0);
    EXPECT_EQ(denoise(0, 2, a.data(), nullptr, nullptr, b.data(), ""), 0);
    EXPECT_EQ(denoise(2, -1, a.data(), nullptr, nullptr, b.data(), ""), 0);
    // The refused calls must also leave the output untouched.
    EXPECT_EQ(b, std::vector<float>(12, 0.0f));
}

} // namespace
