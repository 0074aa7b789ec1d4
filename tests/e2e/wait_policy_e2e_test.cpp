// The settings the program is started with (as main starts it, through the
// driver): the OpenMP runtime reads OMP_WAIT_POLICY, and the C library's
// allocator GLIBC_TUNABLES, from the environment the program is loaded
// with, which the driver prints.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Started without a policy (the variable empty, as unset), the program's
// threads sleep between passes and large blocks are asked of huge pages;
// what the user set is kept.
TEST(WaitPolicyE2E, TheProgramsThreadsSleepUnlessTheUserSaysOtherwise)
{
    struct Case {
        const char* name;
        const char* policy;
        const char* tunables;
        const char* policyTaken;
        const char* tunablesTaken;
    } cases[] = {
        {"wait_policy_unset", "", "", "PASSIVE", "glibc.malloc.hugetlb=1"},
        {"wait_policy_active", "ACTIVE", "glibc.malloc.arena_max=2", "ACTIVE", "glibc.malloc.arena_max=2"},
        {"wait_policy_own_tunables", "", "glibc.malloc.arena_max=2", "PASSIVE", "glibc.malloc.arena_max=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunE2ECaseText(c.name, std::string("env OMP_WAIT_POLICY=") + c.policy + "\nenv GLIBC_TUNABLES=" +
                                   c.tunables + "\ngetenv OMP_WAIT_POLICY\ngetenv GLIBC_TUNABLES\nexpect exit 0\n" +
                                   "expect line e2e: getenv OMP_WAIT_POLICY " + c.policyTaken +
                                   "\nexpect line e2e: getenv GLIBC_TUNABLES " + c.tunablesTaken + "\n");
    }
}

} // namespace
