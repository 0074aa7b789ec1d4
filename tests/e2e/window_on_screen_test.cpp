// The editor's window opens wholly on the screen: on the test display (1280
// by 1024) the 1200 by 600 window, first placed for its 513-pixel creation
// size, used to reach past the right edge.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

TEST(WindowOnScreen, TheWindowOpensInsideTheDisplaysUsableBounds)
{
    const std::string file = (FreshTestDir("window_on_screen") / "window_on_screen.txt").string();
    {
        std::ofstream out(file);
        out << "window\nexpect exit 0\n";
    }
    const E2E_Outcome outcome = RunCheckedE2ECase("window_on_screen", file);
    const std::vector<std::string> lines = LinesAfter(outcome.output, "e2e: window ");
    ASSERT_EQ(lines.size(), 1u) << outcome.output;
    std::istringstream in(lines[0]);
    int x, y, w, h, ux, uy, uw, uh;
    std::string word;
    ASSERT_TRUE(in >> x >> y >> w >> h >> word >> ux >> uy >> uw >> uh) << lines[0];
    EXPECT_EQ(w, 1200) << lines[0]; // it fits: kept at its size
    EXPECT_EQ(h, 600) << lines[0];
    EXPECT_GE(x, ux) << lines[0];
    EXPECT_GE(y, uy) << lines[0];
    EXPECT_LE(x + w, ux + uw) << lines[0];
    EXPECT_LE(y + h, uy + uh) << lines[0];
}
