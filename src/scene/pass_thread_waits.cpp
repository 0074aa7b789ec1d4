#include "scene/pass_thread_waits.h"

#include <cstdlib>

#ifdef _OPENMP
#include <omp.h>
#endif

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
#if defined(_OPENMP) && defined(KMP_VERSION_MAJOR)
    kmp_set_blocktime(0);
#endif
}
