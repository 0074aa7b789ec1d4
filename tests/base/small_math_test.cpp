/*
 * Checks the random generator and the vector, matrix, ray and rectangle helpers against values
 * small enough to work out by hand. Results that must be exact are compared with EXPECT_EQ, those
 * that go through rounding with a tolerance.
 */
#include "base/random.h"
#include "base/vec.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Random, FirstFloat4OfANewGenerator)
{
    // The four xorshift128 words from the state 17, 59, 103, 157, worked out
    // by hand: t = a ^ (a << 11); new = b ^ (b >> 19) ^ t ^ (t >> 8).
    const uint32_t words[4] = {0x8804, 0x151e7, 0x26ab8, 0x686cd};
    LRV_Random r;
    float out[4];
    r.NextFloat4(out);
    // The four floats come out in reverse: the first word drawn lands in out[3], as 0x8804 = 34820
    // divided by 2^23, about 0.00415.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], static_cast<float>(words[3 - i] / 8388608.0)) << i;
    EXPECT_NEAR(out[0], 0.0509888f, 1e-6f);
    EXPECT_NEAR(out[3], 0.0041509f, 1e-6f);
    // After four steps the state is the four new words, the oldest in x and the newest in w.
    EXPECT_EQ(r.x, words[0]);
    EXPECT_EQ(r.w, words[3]);

    // The same on every new or reset generator; single steps follow the same sequence.
    LRV_Random again;
    float second[4];
    again.NextFloat4(second);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(second[i], out[i]);
    again.Reset();
    EXPECT_EQ(again.Next(), words[0]);
    EXPECT_EQ(again.NextFloat(), LRV_Random::WordToFloat(words[1]));
}

TEST(SmallMath, AxisAngleRotatesAboutTheAxis)
{
    LRV_Mat3 m;
    m.FromAxisAngle(LRV_Vec3f(0, 0, 1), static_cast<float>(M_PI / 2));
    // Row-major: the x axis turns into the y axis.
    LRV_Vec3f x(1, 0, 0);
    LRV_Vec3f turned(m.Row(0).Dot(x), m.Row(1).Dot(x), m.Row(2).Dot(x));
    EXPECT_NEAR(turned[0], 0.0f, 1e-6f);
    EXPECT_NEAR(turned[1], 1.0f, 1e-6f);
    EXPECT_NEAR(turned[2], 0.0f, 1e-6f);
}

TEST(SmallMath, OrthonormalizeKeepsRowZeroAndHandedness)
{
    LRV_Mat3 m;
    m.SetRow(0, LRV_Vec3f(2, 0, 0));
    m.SetRow(1, LRV_Vec3f(0.3f, 1, 0));
    m.SetRow(2, LRV_Vec3f(0, 0, -5)); // left-handed
    // Row 1 loses its 0.3 along row 0. Row 2 must keep pointing to negative z; rebuilding it as
    // row 0 cross row 1 would give +1 and flip the handedness.
    m.Orthonormalize();
    EXPECT_EQ(m.Row(0), LRV_Vec3f(1, 0, 0));
    EXPECT_NEAR(m.Row(1)[1], 1.0f, 1e-6f);
    EXPECT_NEAR(m.Row(1)[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m.Row(2)[2], -1.0f, 1e-6f);
}

TEST(SmallMath, RayAndVectorHelpers)
{
    LRV_Ray ray;
    ray.dir = LRV_Vec3f(0, 3, 4);
    ray.Normalize();
    EXPECT_NEAR(ray.dir[1], 0.6f, 1e-6f);
    // The length is 5, so z becomes 0.8 and its inverse 1.25. A zero component gives infinity, but
    // a direction that is zero altogether gives a zero inverse.
    EXPECT_NEAR(ray.invDir[2], 1.25f, 1e-5f);
    EXPECT_TRUE(std::isinf(ray.invDir[0]));
    ray.dir = LRV_Vec3f();
    ray.Normalize();
    EXPECT_EQ(ray.dir, LRV_Vec3f());
    EXPECT_EQ(ray.invDir, LRV_Vec3f());

    LRV_Vec3f zero;
    zero.Normalize();
    EXPECT_EQ(zero, LRV_Vec3f(0, 0, 0));
    LRV_Vec3f v(-2, 0.5f, 7);
    v.Clamp(0, 1);
    EXPECT_EQ(v, LRV_Vec3f(0, 0.5f, 1));
    EXPECT_EQ(Clamp(5, 0, 1), 1.0f);
    EXPECT_EQ(Clamp(-5, 0, 1), 0.0f);

    // The fields differ by 0.05, 0.05, 0 and 0.1, so the last one alone decides between the two
    // tolerances.
    LRV_Rect a{0, 0, 10, 10}, b{0.05f, -0.05f, 10, 10.1f};
    EXPECT_TRUE(a.NearlyEquals(b, 0.11f));
    EXPECT_FALSE(a.NearlyEquals(b, 0.08f));
}

} // namespace
