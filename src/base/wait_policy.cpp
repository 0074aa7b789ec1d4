#include "base/wait_policy.h"

#include <unistd.h>

#include <cstdlib>

namespace {

bool PolicyGiven()
{
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    return policy && *policy;
}

// Before any library's initialiser, the OpenMP runtime's included.
void GivePassiveWaitPolicy(int, char**, char**)
{
    if (!PolicyGiven())
        setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
}

// The loader's pre-initialisation entry (executables only).
[[gnu::section(".preinit_array"), gnu::used]] void (*const kGiveWaitPolicy)(int, char**, char**) =
    GivePassiveWaitPolicy;

} // namespace

void StartWithWaitPolicy(char** argv)
{
    // An empty value leaves the runtime at its default, as an unset one.
    if (PolicyGiven() || !argv || !argv[0])
        return;
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
    execv("/proc/self/exe", argv);
    // Still here: the image could not be started again. The environment is
    // left as it was found.
    if (policy)
        setenv("OMP_WAIT_POLICY", "", 1);
    else
        unsetenv("OMP_WAIT_POLICY");
}
