/*
 * Checks PerlinNoise through its properties instead of stored values: zero at whole-number points,
 * bounded, smooth, periodic, repeatable, and zero for the NaN and infinite inputs tried.
 */
#include "base/noise.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PerlinNoise, ZeroAtIntegerPoints)
{
    const LRV_Vec3f points[] = {
        {0, 0, 0}, {1, 2, 3}, {-1, -7, 12}, {255, 256, 257}, {-300, 1000, 77}, {1e6f, -1e6f, 3},
    };
    for (const auto& p : points)
        EXPECT_EQ(PerlinNoise(p), 0.0f) << p[0] << " " << p[1] << " " << p[2];
}

TEST(PerlinNoise, BoundedSmoothAndPeriodic)
{
    float largest = 0.0f;
    for (int i = 0; i < 4000; ++i) {
        // Over 4000 steps x runs from -300 to about 392, so negative and positive cells are both
        // sampled.
        LRV_Vec3f p(i * 0.173f - 300.0f, i * 0.071f + 0.5f, i * -0.037f + 0.25f);
        float n = PerlinNoise(p);
        ASSERT_TRUE(std::isfinite(n));
        EXPECT_LE(std::fabs(n), 1.1f);
        largest = std::max(largest, std::fabs(n));
        // Continuous: a tiny step changes the value only a little.
        LRV_Vec3f q = p + LRV_Vec3f(1e-3f, 0, 0);
        EXPECT_NEAR(PerlinNoise(q), n, 0.02f);
        // The lattice hashes wrap at 256.
        LRV_Vec3f w = p + LRV_Vec3f(256.0f, -512.0f, 256.0f);
        // The tolerance absorbs the fraction bits a float loses when 256 or 512 is added.
        EXPECT_NEAR(PerlinNoise(w), n, 1e-3f);
    }
    // Without this, a function returning zero everywhere would pass the checks above.
    EXPECT_GT(largest, 0.3f);  // not flat
}

TEST(PerlinNoise, SameValueEveryTimeAndVariesBetweenCells)
{
    LRV_Vec3f a(0.3f, 0.7f, 0.2f), b(1.3f, 0.7f, 0.2f), c(0.3f, 7.7f, 3.2f);
    EXPECT_EQ(PerlinNoise(a), PerlinNoise(a));
    EXPECT_NE(PerlinNoise(a), PerlinNoise(b));
    EXPECT_NE(PerlinNoise(a), PerlinNoise(c));
}

TEST(PerlinNoise, NonFiniteInputGivesZero)
{
    EXPECT_EQ(PerlinNoise(LRV_Vec3f(NAN, 0.5f, 0.5f)), 0.0f);
    EXPECT_EQ(PerlinNoise(LRV_Vec3f(0.5f, INFINITY, 0.5f)), 0.0f);
}

}  // namespace
