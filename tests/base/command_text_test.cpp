#include "base/command_text.h"
#include "base/lexer.h"

#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct SplitCase {
    const char* line;
    const char* prefix;
    int category;
    Pairs pairs;
};

} // namespace

TEST(ParseCommandText, Cases)
{
    const SplitCase cases[] = {
        {"pal mac | full", "", 0, {{"pal", "mac"}, {"full", ""}}},
        {"note 'a|b' | new", "", 0, {{"note", "'a|b'"}, {"new", ""}}},
        {"note \"a|b\"|new", "", 0, {{"note", "\"a|b\""}, {"new", ""}}},
        {"note \"say \\\"|\\\"\" | new", "", 0, {{"note", "\"say \\\"|\\\"\""}, {"new", ""}}},
        {"set x 1 || new", "", 0, {{"set", "x 1"}}},
        {"5 new", "", 0, {}},
        {"/new", "/", 2, {{"new", ""}}},
        {"/new", "", 0, {}},
        {"new", "/", 0, {{"new", ""}}},
        {"note 'abc | new", "", 0, {{"note", "'abc | new"}}},
        {"", "", 0, {}},
        {"   ", "", 0, {}},
        {"Fill_2   \t", "", 0, {{"Fill_2", ""}}},
        {"a|b|c", "", 0, {{"a", ""}, {"b", ""}, {"c", ""}}},
        {"a x|", "", 0, {{"a", "x"}}},
        {"a x | 7", "", 0, {{"a", "x"}}},
        {"note caf\xc3\xa9\xc2\xa0 | new", "", 0, {{"note", "caf\xc3\xa9\xc2\xa0"}, {"new", ""}}},
        // Long blocks protect "|" like quotes do.
        {"ibl [[a|quit.hdr]] | new", "", 0, {{"ibl", "[[a|quit.hdr]]"}, {"new", ""}}},
        {"ibl [--[a]]|]-]|x]--] | new", "", 0, {{"ibl", "[--[a]]|]-]|x]--]"}, {"new", ""}}},
        {"ibl [[x|y", "", 0, {{"ibl", "[[x|y"}}},
        {"sel [1 2] | new", "", 0, {{"sel", "[1 2]"}, {"new", ""}}},
        {"sel [-x | new", "", 0, {{"sel", "[-x"}, {"new", ""}}},
    };
    for (const SplitCase& c : cases) {
        Pairs out = {{"stale", "entry"}};
        EXPECT_EQ(ParseCommandText(&out, c.line, c.prefix), c.category) << c.line;
        EXPECT_EQ(out, c.pairs) << c.line;
    }
}

// Where the split ends early, the rest of the line is handed back, so that
// the console can refuse a line that is not (all) commands. A keyword is
// ASCII: a line starting with other bytes (which the lexer skips as blanks)
// is no command, though a keyword follows them.
TEST(ParseCommandText, HandsBackWhatIsNotACommand)
{
    const struct {
        const char* line;
        const char* prefix;
        Pairs pairs;
        const char* unread;
    } cases[] = {
        {"pal mac | full", "", {{"pal", "mac"}, {"full", ""}}, ""},
        {"", "", {}, ""},
        {"  \t ", "", {}, ""},
        {"new // a comment", "", {{"new", "// a comment"}}, ""},
        {"/* only a comment */", "", {}, ""},
        {"\xc3\xb6", "", {}, "\xc3\xb6"},
        {"\xc3\xb6new", "", {}, "\xc3\xb6new"},
        {"new | \xc3\xb6 ", "", {{"new", ""}}, "\xc3\xb6"},
        {"set x 1 || new", "", {{"set", "x 1"}}, "| new"},
        {"5 new", "", {}, "5 new"},
        {"/new", "", {}, "/new"},
        {"/new", "/", {{"new", ""}}, ""},
        {"a x | 7", "", {{"a", "x"}}, "7"},
        {"a | `b", "", {{"a", ""}}, "`b"},
        {"new \xc3\xb6", "", {{"new", "\xc3\xb6"}}, ""},
    };
    for (const auto& c : cases) {
        Pairs out;
        std::string unread = "stale";
        ParseCommandText(&out, c.line, c.prefix, &unread);
        EXPECT_EQ(out, c.pairs) << c.line;
        EXPECT_EQ(unread, c.unread) << c.line;
    }
}

TEST(QuoteAsLongBlock, SplicedTextComesBackWhole)
{
    const char* texts[] = {"", "plain", "a|quit", "x]]|quit", "]]", "]-]", "a]", "a]-", "]]-]]--]",
                           "note 'a", "[[", "back\\slash \"q\"", "two\nlines"};
    for (const char* text : texts) {
        std::string quoted = QuoteAsLongBlock(text);
        std::string line = "ibl " + quoted + " | new";
        Pairs out;
        ParseCommandText(&out, line.c_str(), "");
        ASSERT_EQ(out.size(), 2u) << line;
        EXPECT_EQ(out[0].second, quoted);
        EXPECT_EQ(out[1], (std::pair<std::string, std::string>("new", "")));

        LRV_Lexer lexer(quoted.c_str(), LRV_LEX_LONG_BLOCKS);
        LRV_Token token;
        ASSERT_TRUE(lexer.NextToken(&token)) << quoted;
        std::string back;
        token.GetText(&back);
        EXPECT_EQ(back, text);
        EXPECT_EQ(lexer.cur, lexer.end) << quoted;
    }
    EXPECT_EQ(QuoteAsLongBlock("a]]b"), "[-[a]]b]-]");
    EXPECT_EQ(QuoteAsLongBlock("a]"), "[-[a]]-]");
}
