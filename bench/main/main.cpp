// The entry of every benchmark program: Google Benchmark's own, run with the
// wait policy the program gives its threads, so that the figures of the
// voxel passes are those of the program.

#include <benchmark/benchmark.h>

#include "base/wait_policy.h"

int main(int argc, char** argv)
{
    StartWithWaitPolicy(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
