// The text of a message box wrapped to the screen: no line longer than the
// columns, broken at blanks, in a long path after a '/', else at the column.

#include "platform/message_text.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageText, LinesNeverRunPastTheColumns)
{
    const struct {
        const char* text;
        int columns;
        const char* wrapped;
    } cases[] = {
        {"short enough", 20, "short enough"},
        {"It is kept in the cache folder now.", 16, "It is kept in\nthe cache folder\nnow."},
        {"kept in \"/home/user/quadrell/cache/backup.vox\".", 20,
         "kept in\n\"/home/user/\nquadrell/cache/\nbackup.vox\"."},
        {"abcdefghijklmnopqrstuvwxyz", 10, "abcdefghij\nklmnopqrst\nuvwxyz"},
        {"first line\nsecond line stays", 12, "first line\nsecond line\nstays"},
        {"\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9", 3, "\xc3\xa9t\xc3\xa9\n\xc3\xa9t\xc3\xa9"}, // characters, not bytes
        {"", 10, ""},
        {"ab", 0, "a\nb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OS_WrapText(c.text, c.columns), c.wrapped) << c.text;
}

TEST(MessageText, ColumnsFollowTheScreen)
{
    EXPECT_EQ(OS_MessageColumns(1600), 100);
    EXPECT_EQ(OS_MessageColumns(810), 60);
    EXPECT_EQ(OS_MessageColumns(200), 30);
    EXPECT_EQ(OS_MessageColumns(0), 100);
}

} // namespace
