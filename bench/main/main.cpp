// The entry of every benchmark program: Google Benchmark's own, run with the
// waits the program gives its pass threads, so that the figures of the
// voxel passes are those of the program.

#include <benchmark/benchmark.h>

#include "scene/pass_thread_waits.h"

int main(int argc, char** argv)
{
    LetPassThreadsSleepBetweenPasses();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
