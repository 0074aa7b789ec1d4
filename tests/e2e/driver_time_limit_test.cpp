// The driver's time limit for a run: 60 s, scaled by QD_E2E_TIME_SCALE.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A scale that leaves a few seconds stops a run that waits longer. Values
// that are no number above 0 (taken as they read, they would leave no time
// at all) keep the limit at 60 s, so that a short run ends normally.
TEST(DriverTimeLimit, QD_E2E_TIME_SCALE_ScalesTheLimitAndOtherValuesKeep60Seconds)
{
    RunE2ECaseText("time_limit_scaled", "env QD_E2E_TIME_SCALE=0.05\n"
                                        "wait 4000\n"
                                        "expect exit 3\n"
                                        "expect line [Error] e2e: line 0: timed out: after 3 s\n");
    const struct {
        const char* scale;
        const char* name;
    } kept[] = {{"0", "time_limit_zero"}, {"-1", "time_limit_negative"}, {"0.001x", "time_limit_trailing"}};
    for (const auto& k : kept) {
        SCOPED_TRACE(k.scale);
        RunE2ECaseText(k.name, std::string("env QD_E2E_TIME_SCALE=") + k.scale +
                                   "\n"
                                   "wait 20\n"
                                   "expect exit 0\n"
                                   "expect no-output timed out\n");
    }
}

} // namespace
