/*
 * Checks that the three log calls write their formatted lines to stdout in call order, with their
 * own prefixes and newlines.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <regex>

TEST(Log, LinesCarryTheirPrefixes)
{
    testing::internal::CaptureStdout();
    LogInfo("value %d", 7);
    LogWarning("careful %s", "now");
    LogError("%s", "broken");
    std::string out = testing::internal::GetCapturedStdout();
    std::regex expected(R"(\[Log: \d{1,2}-\d{1,2}\] value 7\n\[Warn\] careful now\n\[Error\] broken\n)");
    EXPECT_TRUE(std::regex_match(out, expected)) << out;
}
