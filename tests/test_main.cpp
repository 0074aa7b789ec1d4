// The entry of every unit test program: GoogleTest's own, after the waits the
// program gives the threads of its voxel passes (scene/pass_thread_waits.h),
// so that the tests run the passes as the program does, with nothing set in
// their environment.

#include <gtest/gtest.h>

#include "scene/pass_thread_waits.h"

int main(int argc, char** argv)
{
    LetPassThreadsSleepBetweenPasses();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
