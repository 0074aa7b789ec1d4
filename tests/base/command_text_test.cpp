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
        {"/new", "/", 2, {{"new", ""}}},
        {"new", "/", 0, {{"new", ""}}},
        {"note 'abc | new", "", 0, {{"note", "'abc | new"}}},
        {"", "", 0, {}},
        {"   ", "", 0, {}},
        {"Fill_2   \t", "", 0, {{"Fill_2", ""}}},
        {"a|b|c", "", 0, {{"a", ""}, {"b", ""}, {"c", ""}}},
        {"a x|", "", 0, {{"a", "x"}}},
        {"note caf\xc3\xa9\xc2\xa0 | new", "", 0, {{"note", "caf\xc3\xa9\xc2\xa0"}, {"new", ""}}},
        // Long blocks protect "|" like quotes do.
        {"ibl [[a|quit.hdr]] | new", "", 0, {{"ibl", "[[a|quit.hdr]]"}, {"new", ""}}},
        {"ibl [--[a]]|]-]|x]--] | new", "", 0, {{"ibl", "[--[a]]|]-]|x]--]"}, {"new", ""}}},
        {"ibl [[x|y", "", 0, {{"ibl", "[[x|y"}}},
        {"sel [1 2] | new", "", 0, {{"sel", "[1 2]"}, {"new", ""}}},
        {"sel [-x | new", "", 0, {{"sel", "[-x"}, {"new", ""}}},
        // Empty pieces ask for nothing; the pieces around them stay.
        {"set x 1 || new", "", 0, {{"set", "x 1"}, {"new", ""}}},
        {"| new |", "", 0, {{"new", ""}}},
        {"new // a comment", "", 0, {{"new", "// a comment"}}},
        {"/* only a comment */", "", 0, {}},
    };
    for (const SplitCase& c : cases) {
        Pairs out = {{"stale", "entry"}};
        EXPECT_EQ(ParseCommandText(&out, c.line, c.prefix), c.category) << c.line;
        EXPECT_EQ(out, c.pairs) << c.line;
    }
}

// A piece that does not start with a keyword is handed back with an empty
// keyword and its own text, and the split goes on after it, so that the
// console runs the other pieces and refuses that one alone. A keyword is
// ASCII: a piece starting with other bytes (which the lexer skips as blanks)
// is no command, though a keyword follows them.
TEST(ParseCommandText, HandsBackWhatIsNotACommand)
{
    const struct {
        const char* line;
        const char* prefix;
        Pairs pairs;
    } cases[] = {
        {"\xc3\xb6", "", {{"", "\xc3\xb6"}}},
        {"\xc3\xb6new", "", {{"", "\xc3\xb6new"}}},
        {"new | \xc3\xb6 ", "", {{"new", ""}, {"", "\xc3\xb6"}}},
        {"5 new", "", {{"", "5 new"}}},
        {"/new", "", {{"", "/new"}}},
        {"a x | 7", "", {{"a", "x"}, {"", "7"}}},
        {"new | 5", "", {{"new", ""}, {"", "5"}}},
        {"a | `b | c", "", {{"a", ""}, {"", "`b"}, {"c", ""}}},
        {"7 'x|y' | zero", "", {{"", "7 'x|y'"}, {"zero", ""}}},
        {"new \xc3\xb6", "", {{"new", "\xc3\xb6"}}},
    };
    for (const auto& c : cases) {
        Pairs out;
        ParseCommandText(&out, c.line, c.prefix);
        EXPECT_EQ(out, c.pairs) << c.line;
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
