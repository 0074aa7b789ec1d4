// Typed text never becomes commands: every text field of the staged layout
// that runs an "onEnter" line with its text hands the text over quoted
// ("quote"), so a "|" in it cannot start another command. The command bar,
// whose text is meant as commands, runs no "onEnter" line of its own.

#include "test_files.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

TEST(LayoutTextFields, EveryFieldThatRunsItsTextQuotesIt)
{
    const std::string layout = ReadFileBytes(std::string(QD_E2E_STAGE_DIR) + "/config/ui/editor.ui");
    ASSERT_FALSE(layout.empty());
    const std::regex onEnter("onEnter : '([^']*)'");
    std::istringstream lines(layout);
    int fields = 0, running = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("textField") == std::string::npos)
            continue;
        ++fields;
        std::smatch m;
        if (!std::regex_search(line, m, onEnter) || m[1].str().empty())
            continue;
        ++running;
        EXPECT_NE(line.find("quote : '1'"), std::string::npos) << line;
    }
    EXPECT_GT(fields, 0);
    EXPECT_GT(running, 0); // the note fields
}
