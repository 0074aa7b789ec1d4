// The wait policy of the OpenMP threads in the program as the driver starts
// it (as main starts it): the runtime reads OMP_WAIT_POLICY from the
// environment it is loaded with, which the driver prints.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Started without a policy (the variable empty, as unset), the program's
// threads sleep between passes; a policy the user set is kept.
TEST(WaitPolicyE2E, TheProgramsThreadsSleepUnlessTheUserSaysOtherwise)
{
    struct Case {
        const char* name;
        const char* given;
        const char* taken;
    } cases[] = {
        {"wait_policy_unset", "", "PASSIVE"},
        {"wait_policy_active", "ACTIVE", "ACTIVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunE2ECaseText(c.name, std::string("env OMP_WAIT_POLICY=") + c.given +
                                   "\ngetenv OMP_WAIT_POLICY\nexpect exit 0\n"
                                   "expect line e2e: getenv OMP_WAIT_POLICY " +
                                   c.taken + "\n");
    }
}

} // namespace
