// The driver's time limit for a run: 60 s, scaled by QD_E2E_TIME_SCALE.

#include "e2e_run.h"

#include <gtest/gtest.h>

namespace {

// The driver reads the variable: a scale that leaves 3 s stops a run that
// would wait 60 s, and says so.
TEST(DriverTimeLimit, QD_E2E_TIME_SCALE_StopsARunAtTheScaledLimit)
{
    RunE2ECaseText("time_limit_scaled", "env QD_E2E_TIME_SCALE=0.05\n"
                                        "wait 4000\n"
                                        "expect exit 3\n"
                                        "expect line [Error] e2e: line 0: timed out: after 3 s\n");
}

// Values that are no finite number above 0 keep 60 s: taken as far as they
// read, most would leave no time at all.
TEST(DriverTimeLimit, OnlyAWholeNumberAbove0Scales)
{
    const struct {
        const char* scale;
        double seconds;
    } rows[] = {
        {nullptr, 60}, {"", 60},     {"3", 180},      {"0.5", 30},  {"1e1", 600}, {"0", 60},
        {"-1", 60},    {"abc", 60},  {"0.001x", 60},  {"2 ", 60},   {"inf", 60},  {"nan", 60},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.scale ? r.scale : "(unset)");
        EXPECT_DOUBLE_EQ(E2E_TimeLimitSeconds(r.scale), r.seconds);
    }
}

} // namespace
