/*
 * Traces one solid 8-cube at 32 x 24 pixels, checks that preparing it prints nothing, and then
 * prints timings, a character picture of the red channel and the centre pixel for a person to
 * read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "tracer_fixture.h"

TEST_F(TracerGL, SmokeCube)
{
    SceneBuilder b;
    b.Add(SolidModel(8, 8, 8, 200), Translation(0, 0, 4));
    tracer->SetView(LookAt(LRV_Vec3f(20, -25, 18), LRV_Vec3f(0, 0, 4)));
    testing::internal::CaptureStdout();
    Prepare(b.Get(), 32, 24);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    auto t0 = std::chrono::steady_clock::now();
    Trace(tracer->m_accum, 1);
    // Waits for the GPU; without it the clock would measure only the submission of the commands.
    glFinish();
    auto t1 = std::chrono::steady_clock::now();
    Trace(tracer->m_accum, 16);
    glFinish();
    auto t2 = std::chrono::steady_clock::now();
    printf("first %.3f s, 16 more %.3f s\n", std::chrono::duration<double>(t1 - t0).count(),
           std::chrono::duration<double>(t2 - t1).count());
    std::vector<float> px = Read(tracer->m_accum);
    const char* ramp = " .:-=+*#%@";
    // Rows are stored bottom up, so the top one is printed first. A value of 0.5 gives int(4.5) =
    // 4, the '=' of the ramp.
    for (int y = 23; y >= 0; --y) {
        for (int x = 0; x < 32; ++x) {
            float v = px[(size_t(y) * 32 + size_t(x)) * 4];
            int k = std::min(9, std::max(0, int(v * 9)));
            putchar(ramp[k]);
        }
        putchar('\n');
    }
    printf("centre %f %f %f %f\n", px[(12 * 32 + 16) * 4], px[(12 * 32 + 16) * 4 + 1], px[(12 * 32 + 16) * 4 + 2],
           px[(12 * 32 + 16) * 4 + 3]);
    printf("GL error %x\n", glGetError());
}
