/*
 * Runs LRV_Lexer and LRV_Token over short texts and compares what comes out with fixed
 * expectations. Most checks are table driven: a row holds the source text and the expected result,
 * and one loop feeds the rows to a fresh lexer. LexAll turns a whole run into one string, so token
 * order, flags and raw text are compared together. The remaining tests step a lexer by hand to
 * look at its position, its error code and its value readers. Expected numbers are exact,
 * including the rounding of decimal conversion.
 */
#include "base/lexer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Tokenises the whole text; each token is written as "<flags in hex>:<raw text>",
// separated by blanks. Reading stops at the first failure, whose code is kept.
struct LexResult {
    std::string tokens;
    int error = 0;
    std::string printed;
};

// Runs one lexer until NextToken returns false. Reaching the end of the text also counts as a
// stop, so rows that read everything still expect a nonzero error code, 3.
LexResult LexAll(const char* text, int options)
{
    LexResult r;
    // The capture starts before the lexer is built, so output from the constructor is caught too.
    // gtest allows one stdout capture at a time, so it has to be closed below before the next row
    // opens another.
    testing::internal::CaptureStdout();
    LRV_Lexer lex(text, options);
    LRV_Token tok;
    while (lex.NextToken(&tok)) {
        // Room for eight hex digits, the colon and the terminating NUL, ten bytes at most for a
        // 32-bit value.
        char head[16];
        std::snprintf(head, sizeof head, "%x:", tok.flags);
        if (!r.tokens.empty())
            r.tokens += ' ';
        r.tokens += head;
        // Appended by length, so source text after the token stays out. An empty string adds
        // nothing here and shows up as just "1:".
        r.tokens.append(tok.text, static_cast<size_t>(tok.length));
    }
    r.error = lex.error;
    r.printed = testing::internal::GetCapturedStdout();
    return r;
}

// One run of LexAll: the input text and options, then the three values it must produce.
struct LexCase {
    const char* text;
    int options;
    const char* tokens;
    // Code left by the call that ended the loop, 3 when the text simply ran out.
    int error;
    const char* printed; // stdout, empty when nothing is printed
};

// Some rows depend on where a token is cut. A number takes one dot, so "1..2" splits into "1." and
// ".2", and base prefixes are dropped from the raw text, so "0x1F" gives "1F". Rows that expect
// printed text have 0x400 set in their options; the same failure without it leaves only the code.
// The blanks row is written as two adjacent literals because C++ would otherwise read the "ab"
// after \x01 as more hex digits.
const LexCase kLexCases[] = {
    // Numbers and their flags.
    {"12 1. .5 012 1e-3 2.5E+10", 0, "628:12 428:1. 428:.5 628:012 428:1e-3 428:2.5E+10", 3, ""},
    {"0x1F 0XaB 0c17 0C0 0b101 0B1", 0, "648:1F 648:aB 688:17 688:0 708:101 708:1", 3, ""},
    {"-5 +2", 0, "10:- 628:5 10:+ 628:2", 3, ""},
    {"1..2 1.5.3", 0, "428:1. 428:.2 428:1.5 428:.3", 3, ""},
    {"12abc", 0, "", 16, ""},
    {"0x", 0, "", 16, ""},
    {"0x1G", 0, "", 16, ""},
    {"0b102", 0, "", 16, ""},
    {"0c78", 0, "", 16, ""},
    {"0bad", 0, "", 16, ""},
    {"1.5f", 0, "", 17, ""},
    {"1e5x", 0, "", 17, ""},
    {"1e", 0, "", 18, ""},
    {"1e+", 0, "", 18, ""},
    {"x 12abc", 0x400, "4:x", 16, "[Error] LRV_Lexer :: ( 1 : 3 ) : integer bad suffix\n"},
    {"1.5f", 0x400, "", 17, "[Error] LRV_Lexer :: ( 1 : 1 ) : float bad suffix\n"},
    {"\n  1e", 0x400, "", 18, "[Error] LRV_Lexer :: ( 2 : 3 ) : float empty exponent\n"},
    {"12abc", 0x2000, "4:12abc", 3, ""},

    // Names and the characters options add to them.
    {"config/ui/editor.ui a-b.c", 0x5e0, "4:config/ui/editor.ui 4:a-b.c", 3,
     "[Error] LRV_Lexer :: ( 1 : 26 ) : script ended\n"},
    {"config/ui/editor.ui", 0, "4:config 10:/ 4:ui 10:/ 4:editor 10:. 4:ui", 3, ""},
    {"a-b.c", 0, "4:a 10:- 4:b 10:. 4:c", 3, ""},
    {"a\\b _x9", 0x40, "4:a\\b 4:_x9", 3, ""},
    {"a.b-c", 0x80, "4:a.b 10:- 4:c", 3, ""},
    {"path//x", 0x40, "4:path//x", 3, ""},

    // Punctuation: longest entries first, unknown bytes stay unread.
    {">>== ->x ... .* :: $ @= #", 0, "10:>>= 10:= 10:-> 4:x 10:... 10:.* 10::: 10:$ 10:@= 10:#", 3, ""},
    {"\\", 0, "10:\\", 3, ""},
    {"a `", 0, "4:a", 13, ""},
    {"a\n `", 0x400, "4:a", 13, "[Error] LRV_Lexer :: ( 2 : 2 ) : undefined punctuation\n"},

    // Blanks: control bytes and bytes 0x80-0xFF between tokens are skipped.
    {"\x80\xff\x01" "ab\tcd\r\n", 0, "4:ab 4:cd", 3, ""},
    {"", 0x400, "", 3, "[Error] LRV_Lexer :: ( 1 : 1 ) : script ended\n"},
    {"a\n\n  ", 0x400, "4:a", 3, "[Error] LRV_Lexer :: ( 3 : 3 ) : script ended\n"},

    // Comments.
    {"a // c\nb /* x\n y */ c", 0, "4:a 4:b 4:c", 3, ""},
    {"/*/ b */ c", 0, "4:c", 3, ""},
    {"a /* open", 0, "4:a", 3, ""},
    {"a\n /* open", 0x600, "4:a", 7, "[Error] LRV_Lexer :: ( 2 : 2 ) : comment no trailing */\n"},
    {"a//b", 0x800, "4:a 10:/ 10:/ 4:b", 3, ""},
    {"a \\ note\nb \\", 0x1000, "4:a 4:b", 3, ""},

    // Strings and literals.
    {"\"a b\" 'c' \"\"", 0, "1:a b 2:c 1:", 3, ""},
    {"\"a\\\"b\" 'it\\'s' \"\\q\"", 0, "801:a\\\"b 802:it\\'s 801:\\q", 3, ""},
    {"\"\xc3\xa9\" '\x80'", 0, "1:\xc3\xa9 2:\x80", 3, ""},
    {"\"line\nbreak\" 'x\ny'", 0, "1:line\nbreak 2:x\ny", 3, ""},
    {"\"x\\", 0, "", 4, ""},
    {"a \"abc", 0x400, "4:a", 4, "[Error] LRV_Lexer :: ( 1 : 3 ) : string no trailing \"\n"},
    {"'ab", 0x400, "", 5, "[Error] LRV_Lexer :: ( 1 : 1 ) : literal no trailing '\n"},
    {"\"a\nb\"", 0x401, "", 9, "[Error] LRV_Lexer :: ( 1 : 1 ) : new line in string\n"},
    {"'a\nb'", 0x402, "", 10, "[Error] LRV_Lexer :: ( 1 : 1 ) : new line in literal\n"},
    {"\"it's\"", 0x404, "", 11, "[Error] LRV_Lexer :: ( 1 : 1 ) : single quotes in string\n"},
    {"'say \"hi\"'", 0x408, "", 12, "[Error] LRV_Lexer :: ( 1 : 1 ) : double quotes in literal\n"},
    {"\"it's\" 'say \"hi\"'", 0, "1:it's 2:say \"hi\"", 3, ""},
    {"'a' 'b'", 0x10, "2:a 2:b", 3, ""},
    {"'\\''", 0x10, "", 14, ""},
    {"''", 0x410, "", 15, "[Error] LRV_Lexer :: ( 1 : 1 ) : empty literal\n"},
    {"'ab'", 0x410, "", 14, "[Error] LRV_Lexer :: ( 1 : 1 ) : multiple literals\n"},
    {"'\\n'", 0x10, "", 14, ""},

    // Long blocks.
    {"[[a]] [--[x]-]y]--] [[]]", 0x20, "1:a 1:x]-]y 1:", 3, ""},
    {"[-[q\"\\n\n]]-]", 0x20, "1:q\"\\n\n]", 3, ""},
    {"[=[", 0x20, "10:[ 10:= 10:[", 3, ""},
    {"[[a]]", 0, "10:[ 10:[ 4:a 10:] 10:]", 3, ""},
    {"[-[abc]] ]--]", 0x420, "", 6, "[Error] LRV_Lexer :: ( 1 : 1 ) : string block no trailing ]---]\n"},
};

TEST(Lexer, TokensFlagsAndErrors)
{
    for (const LexCase& c : kLexCases) {
        // std::hex makes a failing row show its options as they are written in the table.
        SCOPED_TRACE(testing::Message() << "text [" << c.text << "] options 0x" << std::hex << c.options);
        LexResult r = LexAll(c.text, c.options);
        // EXPECT rather than ASSERT, so one wrong row does not hide the results of the rows after
        // it.
        EXPECT_EQ(r.tokens, c.tokens);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.printed, c.printed);
    }
}

TEST(Lexer, PositionsAndStateAfterErrors)
{
    // A byte no punctuation starts with stays unread, so the error repeats.
    LRV_Lexer lex("ab `", 0);
    LRV_Token tok;
    ASSERT_TRUE(lex.NextToken(&tok));
    EXPECT_FALSE(lex.NextToken(&tok));
    EXPECT_EQ(lex.error, 13);
    EXPECT_EQ(*lex.cur, '`');
    // A caller that loops on errors without moving cur itself would not get past this byte.
    EXPECT_FALSE(lex.NextToken(&tok));
    EXPECT_EQ(lex.error, 13);

    // Line, column and line start follow the newlines passed, strings included.
    LRV_Lexer lines("a\n\"x\ny\"  z", 0);
    ASSERT_TRUE(lines.NextToken(&tok));
    ASSERT_TRUE(lines.NextToken(&tok));
    EXPECT_EQ(lines.errorLine, 1);
    EXPECT_EQ(lines.errorColumn, 0);
    ASSERT_TRUE(lines.NextToken(&tok));
    EXPECT_EQ(lines.line, 2);
    // The last line starts at offset 5, just after the newline inside the string, and z is at
    // offset 9, so its column is 9 - 5 = 4.
    EXPECT_EQ(lines.errorColumn, 4);
    EXPECT_EQ(lines.length, 10);

    // The end test callers use: SkipBlanks, then error 0 and cur at end.
    LRV_Lexer tail("x /* c */ ", 0);
    ASSERT_TRUE(tail.NextToken(&tok));
    // SkipBlanks passes the blank, the comment and the last blank without raising an error.
    // Calling NextToken here instead would report the end of the text as error 3.
    tail.SkipBlanks();
    EXPECT_EQ(tail.error, 0);
    EXPECT_EQ(tail.cur, tail.end);

    // An unterminated string leaves cur on the terminating NUL.
    LRV_Lexer open("\"abc", 0);
    EXPECT_FALSE(open.NextToken(&tok));
    EXPECT_EQ(open.cur, open.end);

    // Without text nothing can be read, and nothing is printed.
    testing::internal::CaptureStdout();
    // The error is already set after construction, and the later calls must neither clear it nor
    // print, even with 0x400 on.
    LRV_Lexer none(nullptr, 0x400);
    EXPECT_EQ(none.error, 2);
    EXPECT_FALSE(none.NextToken(&tok));
    EXPECT_EQ(none.error, 2);
    none.SkipBlanks();
    // Starts at 7 so that the zero below proves ReadInt wrote to it although it failed.
    int i = 7;
    EXPECT_FALSE(none.ReadInt(&i));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A source text holding one token and the text that token must decode to.
struct TextCase {
    const char* source; // lexed with long blocks on
    const char* decoded;
};

// Hex escapes may give several bytes, high byte first: \xE282AC becomes E2 82 AC. Plain digits are
// decimal and \c takes octal, so \65 and \c101 both give A. A zero byte ends the text: \x100
// yields 01 and then 00, leaving one byte, and an unknown escape such as \q cuts "ab\qcd" to "ab".
// Long blocks keep their backslashes as written.
const TextCase kTextCases[] = {
    {"\"\\x41\"", "A"},
    {"\"\\x4142\"", "AB"},
    {"\"\\xE282AC\"", "\xE2\x82\xAC"},
    {"\"\\X4a\"", "J"},
    {"\"\\65\\66\"", "AB"},
    {"\"\\c101\"", "A"},
    {"\"a\\n\\t\\\\\\\"\\'\\?\"", "a\n\t\\\"'?"},
    {"\"\\a\\b\\f\\r\\v\"", "\a\b\f\r\v"},
    {"\"ab\\qcd\"", "ab"},
    {"\"ab\\0cd\"", "ab"},
    {"\"ab\\x\"", "ab"},
    {"\"\\x100\"", "\x01"},
    {"'raw'", "raw"},
    {"[[a\\nb]]", "a\\nb"},
    {"name", "name"},
};

TEST(Lexer, TokenTextDecoding)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.source);
        LRV_Lexer lex(c.source, 0x20);
        LRV_Token tok;
        ASSERT_TRUE(lex.NextToken(&tok));
        // The old content shows that GetText replaces the string instead of adding to it.
        std::string text = "stale";
        tok.GetText(&text);
        EXPECT_EQ(text, c.decoded);
        // Equals has to agree with GetText, so a token can be compared without first copying its
        // text out.
        EXPECT_TRUE(tok.Equals(c.decoded));
    }

    int value = -1;
    const char esc[] = "\\";
    // A lone backslash is consumed and yields 0. The returned pointer tells where reading stopped,
    // here the end of the range.
    EXPECT_EQ(DecodeEscape(esc, esc + 1, &value), esc + 1);
    EXPECT_EQ(value, 0);
    const char dec[] = "\\123456";
    EXPECT_EQ(DecodeEscape(dec, dec + 3, &value), dec + 3); // digits only up to the end given
    EXPECT_EQ(value, 12);
}

TEST(Lexer, TokenComparisons)
{
    // \x6c is the letter l, so the first token decodes to Hello. The three tokens are compared
    // after the lexer has moved on, so a token must stay usable after later NextToken calls.
    LRV_Lexer lex("\"He\\x6clo\" Global 'a'", 0);
    LRV_Token escaped, name, literal;
    ASSERT_TRUE(lex.NextToken(&escaped));
    ASSERT_TRUE(lex.NextToken(&name));
    ASSERT_TRUE(lex.NextToken(&literal));
    EXPECT_TRUE(escaped.Equals("Hello"));
    EXPECT_FALSE(escaped.Equals("HELLO"));
    EXPECT_TRUE(escaped.EqualsNoCase("HELLO"));
    // A matching prefix is not enough. "Globa_" below has the right length and differs only in its
    // last character.
    EXPECT_FALSE(escaped.EqualsNoCase("Hell"));
    EXPECT_TRUE(name.Equals("Global"));
    EXPECT_FALSE(name.Equals("global"));
    EXPECT_TRUE(name.EqualsNoCase("gLOBAL"));
    EXPECT_FALSE(name.EqualsNoCase("Globa"));
    EXPECT_FALSE(name.EqualsNoCase("Globa_"));
    EXPECT_TRUE(literal.Equals("a"));
    EXPECT_FALSE(literal.Equals(""));
    LRV_Token empty;
    EXPECT_TRUE(empty.Equals(""));
}

// ---------------------------------------------------------------------------
// Value readers

enum class Reader { Int, Float, Bool };

// One reader call on a text: which reader to use, whether it succeeds, and the value it leaves.
struct ValueCase {
    Reader reader;
    const char* text;
    bool ok;
    double value; // int and bool results compared as doubles
};

const double kInf = std::numeric_limits<double>::infinity();

// A sign is a separate token, so blanks or a comment may stand between it and the digits, but a
// second sign fails. ReadInt keeps the low 32 bits: 4294967297 is 2^32 + 1 and reads as 1, and
// 0xFFFFFFFF reads as -1. ReadFloat keeps the full 4294967295 for that text. ReadBool tests the
// whole number, so 4294967296 is true although its low 32 bits are zero.
const ValueCase kValueCases[] = {
    {Reader::Int, "-5", true, -5},
    {Reader::Int, "- 5", true, -5},
    {Reader::Int, "-/*c*/5", true, -5},
    {Reader::Int, "+7 tail", true, 7},
    {Reader::Int, "0x10", true, 16},
    {Reader::Int, "0c17", true, 15},
    {Reader::Int, "0b101", true, 5},
    {Reader::Int, "012", true, 12},
    {Reader::Int, "0xFFFFFFFF", true, -1},
    {Reader::Int, "-0x80000000", true, INT_MIN},
    {Reader::Int, "-2147483648", true, INT_MIN},
    {Reader::Int, "4294967297", true, 1}, // wraps through 32 bits
    {Reader::Int, "5.0", false, 0},
    {Reader::Int, "abc", false, 0},
    {Reader::Int, "*5", false, 0},
    {Reader::Int, "--5", false, 0},
    {Reader::Int, "-", false, 0},
    {Reader::Int, "\"5\"", false, 0},
    {Reader::Int, "", false, 0},

    {Reader::Float, "1.5", true, 1.5},
    {Reader::Float, "-2.5e3", true, -2500},
    {Reader::Float, "+ .5", true, 0.5},
    {Reader::Float, "7", true, 7},
    {Reader::Float, "0xFFFFFFFF", true, 4294967295.0},
    {Reader::Float, "0b101", true, 5},
    {Reader::Float, "0c17", true, 15},
    {Reader::Float, "10000000000", true, 1e10},
    {Reader::Float, "-12345678901", true, -12345678901.0},
    {Reader::Float, "1e2000000000", true, kInf},
    {Reader::Float, "1e99999999999999999999999", true, kInf},
    {Reader::Float, "-1e400", true, -kInf},
    {Reader::Float, "1e-2000000000", true, 0},
    {Reader::Float, "0e2000000000", true, 0},
    {Reader::Float, "x", false, 0},
    {Reader::Float, "'1'", false, 0},
    {Reader::Float, "1e", false, 0},

    {Reader::Bool, "true", true, 1},
    {Reader::Bool, "false", true, 0},
    {Reader::Bool, "True", false, 0},
    {Reader::Bool, "yes", false, 0},
    {Reader::Bool, "0", true, 0},
    {Reader::Bool, "-3", true, 1},
    {Reader::Bool, "0x0", true, 0},
    {Reader::Bool, "0.0", true, 0},
    {Reader::Bool, "0.5", true, 1},
    {Reader::Bool, "4294967296", true, 1},
    {Reader::Bool, "- true", false, 0},
    {Reader::Bool, "'1'", false, 0},
    {Reader::Bool, "\"true\"", false, 0},
    {Reader::Bool, "(", false, 0},
};

TEST(Lexer, ValueReaders)
{
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(testing::Message() << "text [" << c.text << "] reader " << static_cast<int>(c.reader));
        LRV_Lexer lex(c.text, 0);
        double got = 0;
        bool ok = false;
        switch (c.reader) {
        case Reader::Int: {
            // The readers below get start values that differ from the zero or false expected on
            // failure, so a reader that leaves its output untouched is noticed.
            int v = 99;
            ok = lex.ReadInt(&v);
            got = v;
            break;
        }
        case Reader::Float: {
            double v = 99;
            ok = lex.ReadFloat(&v);
            got = v;
            break;
        }
        case Reader::Bool: {
            bool v = true;
            ok = lex.ReadBool(&v);
            got = v ? 1 : 0;
            break;
        }
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(got, c.value); // failures leave the cleared value
    }
}

// Kept apart from the table because -0.0 == 0.0 holds, so the equality check there cannot see a
// lost sign.
TEST(Lexer, NegativeZeroKeepsItsSign)
{
    LRV_Lexer lex("-0 -0.0", 0);
    double a = 1, b = 1;
    ASSERT_TRUE(lex.ReadFloat(&a));
    ASSERT_TRUE(lex.ReadFloat(&b));
    EXPECT_TRUE(std::signbit(a));
    EXPECT_TRUE(std::signbit(b));
    EXPECT_EQ(a, 0.0);
}

// Digits after the dot are added as digit times a power of 0.1, and the exponent is applied as
// repeated multiplication by 10 or 0.1. For "0.3" that gives 3 * 0.1, which is slightly more than
// the literal 0.3.
TEST(Lexer, DecimalToDoubleKeepsPlainArithmetic)
{
    struct Case {
        const char* text;
        // Number of characters to read, which may be less than the text: "123" with length 2 gives
        // 12.
        int length;
        double expected;
    };
    // The expected values spell out the same double operations, so rounding
    // differences from a correctly rounded conversion are part of the result.
    const Case cases[] = {
        {"", 0, 0.0},
        {"123", 2, 12.0},
        {"0.3", 3, 0.0 + 3 * 0.1},
        {"2.25", 4, 2.0 + 2 * 0.1 + 5 * (0.1 * 0.1)},
        {"2.5e-3", 6, (2.0 + 5 * 0.1) * 0.1 * 0.1 * 0.1},
        {"3e+2", 4, 3.0 * 10 * 10},
        {"1E10", 4, 1.0 * 10 * 10 * 10 * 10 * 10 * 10 * 10 * 10 * 10 * 10},
        {"7e-12", 5, 7.0 * 0.1 * 0.1 * 0.1 * 0.1 * 0.1 * 0.1 * 0.1 * 0.1 * 0.1 * 0.1 * 0.1 * 0.1},
        {"1e2000000000", 12, kInf},
        {"5e-2000000000", 13, 0.0},
        {"1e123456789012345678901234567890", 32, kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Exact comparison on purpose: EXPECT_DOUBLE_EQ tolerates a few units in the last place
        // and would miss a change in the order of operations.
        EXPECT_EQ(DecimalToDouble(c.text, c.length), c.expected);
    }
}

} // namespace
