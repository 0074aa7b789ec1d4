// The wait policy of the OpenMP threads in the program as the driver starts
// it: the runtime itself reports its settings when asked (OMP_DISPLAY_ENV),
// and how long its threads spin after a parallel pass says which policy it
// took: GOMP_SPINCOUNT (GCC's runtime) or KMP_BLOCKTIME (LLVM's), 0 when the
// threads sleep at once.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The spin figure of the last runtime report in the output ("" when none):
// a process started again reports once more, the last report is its own.
std::string LastSpinFigure(const std::string& output)
{
    std::string figure;
    for (const char* key : {"GOMP_SPINCOUNT = '", "KMP_BLOCKTIME='"}) {
        for (size_t at = output.find(key); at != std::string::npos; at = output.find(key, at + 1)) {
            const size_t from = at + std::string(key).size();
            figure = output.substr(from, output.find('\'', from) - from);
        }
    }
    return figure;
}

// Started without a policy (the variable empty, as unset), the program's
// threads sleep between passes; a policy the user set is kept.
TEST(WaitPolicyE2E, TheProgramsThreadsSleepUnlessTheUserSaysOtherwise)
{
    struct Case {
        const char* name;
        const char* policy;
        bool sleeps;
    } cases[] = {
        {"wait_policy_unset", "", true},
        {"wait_policy_active", "ACTIVE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene has its faces built (a parallel pass) before the
        // first frame.
        const E2E_Outcome outcome = RunE2ECaseText(c.name, std::string("env OMP_WAIT_POLICY=") + c.policy +
                                                               "\nenv OMP_DISPLAY_ENV=VERBOSE\n"
                                                               "dump\nexpect exit 0\n");
        const std::string spin = LastSpinFigure(outcome.output);
        ASSERT_FALSE(spin.empty()) << "the runtime reported nothing:\n" << outcome.output;
        EXPECT_EQ(spin == "0", c.sleeps) << spin;
    }
}

} // namespace
