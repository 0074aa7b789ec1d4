#include "base/wait_policy.h"

#include <unistd.h>

#include <cstdlib>

void StartWithWaitPolicy(char** argv)
{
    // An empty value leaves the runtime at its default, as an unset one.
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    if ((policy && *policy) || !argv || !argv[0])
        return;
    setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
    execv("/proc/self/exe", argv);
    // Still here: the image could not be started again. The environment is
    // left as it was found.
    if (policy)
        setenv("OMP_WAIT_POLICY", policy, 1);
    else
        unsetenv("OMP_WAIT_POLICY");
}
