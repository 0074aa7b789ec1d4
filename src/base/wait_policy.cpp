#include "base/wait_policy.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Sets the variable when it is unset or empty; true when it did.
bool SetWhenUnset(const char* name, const char* value)
{
    const char* given = std::getenv(name);
    if (given && *given)
        return false;
    setenv(name, value, 1);
    return true;
}

} // namespace

void StartWithWaitPolicy(char** argv)
{
    // An empty value leaves the runtime at its default, as an unset one.
    const char* policy = std::getenv("OMP_WAIT_POLICY");
    if ((policy && *policy) || !argv || !argv[0])
        return;
    const bool hadPolicy = policy != nullptr;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const std::string oldTunables = tunables ? tunables : "";
    const bool hadTunables = tunables != nullptr;
    setenv("OMP_WAIT_POLICY", "PASSIVE", 1);
    const bool setTunables = SetWhenUnset("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1");
    execv("/proc/self/exe", argv);
    // Still here: the image could not be started again. The environment is
    // left as it was found.
    if (hadPolicy)
        setenv("OMP_WAIT_POLICY", "", 1);
    else
        unsetenv("OMP_WAIT_POLICY");
    if (setTunables) {
        if (hadTunables)
            setenv("GLIBC_TUNABLES", oldTunables.c_str(), 1);
        else
            unsetenv("GLIBC_TUNABLES");
    }
}
