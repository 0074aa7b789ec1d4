#include "scene/pass_thread_waits.h"

#include <cstdlib>

// LLVM's OpenMP runtime, which every build links (declared as its omp.h
// declares it; GCC's omp.h has no such call, and a build that linked GCC's
// runtime would not link).
extern "C" void kmp_set_blocktime(int milliseconds);

namespace {

bool Given(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

void LetPassThreadsSleepBetweenPasses()
{
    if (Given("OMP_WAIT_POLICY") || Given("KMP_BLOCKTIME"))
        return;
    kmp_set_blocktime(0);
}
