/*
 * Runs the text helpers over tables of input and expected output: parsing numbers, vectors and
 * colours, turning values back into text, trimming and lookup, UTF-8 cutting and conversion, and
 * making names fit for a line of text. The parsers return whether they succeeded, and the tests
 * fill the output beforehand with values that must survive a failure. The parsers are lenient
 * about what follows the numbers; stricter companions tell whether the text was used up or an
 * integer was too large.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(TextParse, ColorReadsUpToFourClampedIntegers)
{
    struct Case {
        const char* text;
        bool ok;
        LRV_RGBA8 expect;
    };
    // Four different values, so that a failed parse that wrote to even one channel would show.
    const LRV_RGBA8 untouched(1, 2, 3, 4);
    // Reading stops at the first thing that is no number, so "12 x 40" never gets to the 40.
    // Colour channels not reached become 0 and a missing alpha 255. Even "x" succeeds that way; of
    // these rows, just the empty text fails.
    const Case cases[] = {
        {"255 128", true, {255, 128, 0, 255}},
        {"300 -5 0 10", true, {255, 0, 0, 10}},
        {"x", true, {0, 0, 0, 255}},
        {"", false, untouched},
        {"10 20 30", true, {10, 20, 30, 255}},
        {"1 2 3 4 5", true, {1, 2, 3, 4}},
        {"0x10 0x20 0x30", true, {16, 32, 48, 255}},
        {"12 x 40", true, {12, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        LRV_RGBA8 out = untouched;
        EXPECT_EQ(ParseColor(c.text, &out), c.ok) << c.text;
        EXPECT_EQ(out, c.expect) << c.text;
    }
}

TEST(TextParse, VectorsTakeOneNumberForAllOrTheFullCount)
{
    struct Case {
        const char* text;
        bool ok;
        float x, y, z;
    };
    // A single number fills all three components, while two are neither one nor the full count and
    // fail. Text after the third number is ignored. Commas do not separate numbers, so "1, 2, 3"
    // fails as well. The nines are the untouched output.
    const Case cases[] = {
        {"2", true, 2, 2, 2},
        {"1 2", false, 9, 9, 9},
        {"1 2 3", true, 1, 2, 3},
        {"1 2 3 junk", true, 1, 2, 3},
        {" -1.5 /* c */ ", true, -1.5f, -1.5f, -1.5f},
        {"1, 2, 3", false, 9, 9, 9},
        {"", false, 9, 9, 9},
        {"abc", false, 9, 9, 9},
    };
    for (const Case& c : cases) {
        LRV_Vec3f out(9, 9, 9);
        EXPECT_EQ(ParseVec3(c.text, &out), c.ok) << c.text;
        EXPECT_EQ(out, LRV_Vec3f(c.x, c.y, c.z)) << c.text;
    }

    LRV_Vec2i vi(7, 7);
    EXPECT_TRUE(ParseVec2i("0x10 -3", &vi));
    EXPECT_EQ(vi, LRV_Vec2i(16, -3));
    EXPECT_TRUE(ParseVec2i("-4", &vi));
    EXPECT_EQ(vi, LRV_Vec2i(-4, -4));
    EXPECT_FALSE(ParseVec2i("1.5 2", &vi));
    // Still the values of the parse before: the 2 was readable, but 1.5 is no integer and nothing
    // was stored.
    EXPECT_EQ(vi, LRV_Vec2i(-4, -4));

    float v2[2] = {7, 7};
    EXPECT_TRUE(ParseVec2("0.25", v2));
    EXPECT_FLOAT_EQ(v2[0], 0.25f);
    EXPECT_FLOAT_EQ(v2[1], 0.25f);
    EXPECT_TRUE(ParseVec2("1 -2e1", v2));
    EXPECT_FLOAT_EQ(v2[0], 1.0f);
    EXPECT_FLOAT_EQ(v2[1], -20.0f);
    EXPECT_FALSE(ParseVec2("3 x", v2));
    // The 3 was read before the parse failed on x, yet the old 1 remains, so results are stored
    // only once the whole vector is there.
    EXPECT_FLOAT_EQ(v2[0], 1.0f);
}

TEST(TextParse, ScalarsFailOnEmptyOrWrongTextAndKeepTheOutput)
{
    bool b = false;
    // Booleans are numbers here, so the word is refused, and any nonzero number such as 2 counts
    // as true.
    EXPECT_FALSE(ParseBool("true", &b));
    EXPECT_FALSE(ParseBool("", &b));
    EXPECT_TRUE(ParseBool("2", &b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(ParseBool("0", &b));
    EXPECT_FALSE(b);

    int i = 42;
    EXPECT_FALSE(ParseInt("", &i));
    EXPECT_FALSE(ParseInt("5.0", &i));
    EXPECT_FALSE(ParseInt("abc", &i));
    EXPECT_EQ(i, 42);
    // The sign may stand apart from its digits, and text after the number does no harm.
    EXPECT_TRUE(ParseInt("- 7 trailing", &i));
    EXPECT_EQ(i, -7);
    EXPECT_TRUE(ParseInt("0b101", &i));
    EXPECT_EQ(i, 5);

    float f = 3.0f;
    EXPECT_FALSE(ParseFloat("", &f));
    // A number in quotes is a string and not a number.
    EXPECT_FALSE(ParseFloat("\"1\"", &f));
    EXPECT_EQ(f, 3.0f);
    EXPECT_TRUE(ParseFloat("0.5", &f));
    EXPECT_FLOAT_EQ(f, 0.5f);
    EXPECT_TRUE(ParseFloat("-0", &f));
    // Comparing with 0 would not do, since -0 equals 0; the sign bit shows that the minus was
    // kept.
    EXPECT_TRUE(std::signbit(f));
}

// Whether a value is read as written, nothing after what the parsers read
// but blanks and comments: the readers of files say the others.
TEST(TextParse, NumbersAndColoursReadWhole)
{
    struct Case {
        const char* text;
        int n;
        bool integers;
        bool whole;
    };
    // n is how many numbers are wanted, and integers tells whether they must be whole numbers.
    // "1.5" thus passes as one float but not as one integer, and "7 8" fails for n = 1 because the
    // 8 is left over. Comments and blanks at the end are no leftovers.
    const Case cases[] = {
        {"7", 1, true, true},         {" 7 // seven", 1, true, true}, {"0x1F", 1, true, true},
        {"7 8", 1, true, false},      {"x7", 1, true, false},         {"1.5", 1, true, false},
        {"", 1, true, false},         {"1.5", 1, false, true},        {"1.5 /* a */", 1, false, true},
        {"1.5abc", 1, false, false},  {"1 2", 2, false, true},        {"1", 2, false, true},
        {"1 2 3", 2, false, false},   {"1 2", 3, false, false},       {"1 2 3", 3, false, true},
        {"1e3", 1, false, true},      {"-2 +3 4", 3, false, true},    {"a b c", 3, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumbersReadWhole(c.text, c.n, c.integers), c.whole) << c.text << " " << c.n;
    for (const char* yes : {"1 2 3", "0 0 0 255", "255 255 255 // white"})
        EXPECT_TRUE(ColourReadWhole(yes)) << yes;
    // Stricter than ParseColor, which takes "7" by filling in the rest and "300 0 0" by clamping.
    // Here there must be three or four numbers, within range, and nothing after them.
    for (const char* no : {"red", "", "7", "1 2", "300 0 0", "1 2 3 4 5", "1 -2 3", "1 2 3 x"})
        EXPECT_FALSE(ColourReadWhole(no)) << no;
}

TEST(TextFormat, ValueTextForms)
{
    const uint8_t rgb[3] = {1, 22, 255};
    const float v2[2] = {0.5f, -2.0f};
    const float v3[3] = {0.07f, 3.0f, 123456789.0f};
    EXPECT_EQ(ColorToText(LRV_RGBA8(10, 20, 30, 40)), "10 20 30");
    EXPECT_EQ(RGBToText(rgb), "1 22 255");
    // Two components are written with six fixed decimals, three with six significant digits, so
    // 123456789 in the next test value turns into 1.23457e+08.
    EXPECT_EQ(Vec2ToText(v2), "0.500000 -2.000000");
    EXPECT_EQ(Vec2iToText(LRV_Vec2i(-3, 8)), "-3 8");
    EXPECT_EQ(Vec3ToText(v3), "0.07 3 1.23457e+08");
    EXPECT_EQ(PaletteEntryToText(7, rgb), " 7 1 22 255");
}

TEST(TextFormat, FormatStringHasNoLengthLimit)
{
    std::string longText(5000, 'q');
    std::string out = FormatString("<%s|%d|%.1f>", longText.c_str(), 12, 2.5);
    EXPECT_EQ(out, "<" + longText + "|12|2.5>");
    EXPECT_EQ(FormatString("%s", ""), "");
}

TEST(TextStrings, TrimAndTableLookup)
{
    struct Case {
        std::string in, out;
    };
    // The fourth row gives its length because it starts with a zero byte, which is trimmed like a
    // blank. The last one ends in a character whose bytes lie above 127, and these must stay.
    const Case cases[] = {
        {"  ab  ", "ab"},
        {"    ", ""},
        {"", ""},
        {std::string("\0\t x y\n\r", 8), "x y"},
        {"\xC3\xA9 ", "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        TrimString(&s);
        EXPECT_EQ(s, c.out);
    }

    // The null pointer ends the table; the lookup gets no count.
    const char* const table[] = {"left", "Right", "up", nullptr};
    EXPECT_EQ(FindStringIndexNoCase(table, "RIGHT"), 1);
    EXPECT_EQ(FindStringIndexNoCase(table, "up"), 2);
    EXPECT_EQ(FindStringIndexNoCase(table, "down"), -1);
    // The whole name must match, so a mere beginning finds nothing.
    EXPECT_EQ(FindStringIndexNoCase(table, "lef"), -1);
}

// Cutting counts characters, not bytes, and never splits one.
TEST(TextUtf, CutToCharacters)
{
    struct Case {
        const char* in;
        size_t count;
        const char* out;
    };
    const Case cases[] = {
        {"abcdef", 4, "abcd"},
        {"abc", 4, "abc"},
        {"abc", 0, ""},
        // a, e-acute (2 bytes), euro sign (3 bytes), G clef (4 bytes).
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", 3, "a\xC3\xA9\xE2\x82\xAC"},
        {"a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", 1, "a"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC"},
        {"", 3, ""},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        CutToUtf8Characters(&s, c.count);
        EXPECT_EQ(s, c.out) << c.in << " " << c.count;
    }
}

// Cutting to a number of bytes never keeps part of a character.
TEST(TextUtf, CutToBytes)
{
    struct Case {
        const char* in;
        size_t bytes;
        const char* out;
    };
    // a, e-acute (2 bytes), euro sign (3 bytes), G clef (4 bytes).
    const char* mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";
    // The mixed text takes 1 + 2 + 3 + 4 = 10 bytes. A limit of 9 falls inside the last character,
    // so the cut moves back to 6. In the broken rows moving back would be wrong: in
    // "\xC3\x80\x81\x82" the first two bytes already form a full character, so the cut at 2 stands
    // although another continuation byte follows.
    const Case cases[] = {
        {"abcdef", 4, "abcd"},
        {"abc", 4, "abc"},
        {"abc", 0, ""},
        {mixed, 10, mixed},
        {mixed, 9, "a\xC3\xA9\xE2\x82\xAC"},
        {mixed, 6, "a\xC3\xA9\xE2\x82\xAC"},
        {mixed, 5, "a\xC3\xA9"},
        {mixed, 2, "a"},
        {"\xC3\xA9", 1, ""},
        // Bytes that are no UTF-8 are cut where the limit falls.
        {"\x80\x81\x82\x83\x84\x85", 4, "\x80\x81\x82\x83"},
        {"a\x80\x81\x82\x83\x84", 3, "a\x80\x81"},
        {"\xC3\x80\x81\x82", 2, "\xC3\x80"},
        {"\xE2\x82\x82\x82\x82", 4, "\xE2\x82\x82\x82"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        CutToUtf8Bytes(&s, c.bytes);
        EXPECT_EQ(s, c.out) << c.in << " " << c.bytes;
    }
}

TEST(TextUtf, Utf16RoundTripAndMalformedInput)
{
    // a, e-acute, euro sign, G clef (a surrogate pair).
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E";
    // Five units, as the last character takes two surrogates.
    const std::u16string wide = u"a\u00E9\u20AC\U0001D11E";
    EXPECT_EQ(Utf8ToWide(utf8), wide);
    EXPECT_EQ(WideToUtf8(wide), utf8);
    EXPECT_EQ(WideCharsToUtf8(wide.c_str()), utf8);
    EXPECT_EQ(WideCharsToUtf8(nullptr), "");

    // Lone surrogate, truncated sequence, overlong form, stray continuation byte.
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    // What counts is how many replacement characters come out: a sequence cut short gives one for
    // its two bytes, the overlong form below one for each byte.
    EXPECT_EQ(Utf8ToWide("\xE2\x82"), u"\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xC0\xAFz"), u"\uFFFD\uFFFDz");
    EXPECT_EQ(Utf8ToWide("\x80z"), u"\uFFFDz");
}

TEST(TextStrings, SeparatorConversion)
{
    // The output is sized beforehand because the conversions write through an iterator and do not
    // append.
    std::string in = "a\\b/c\\", out(in.size(), ' ');
    BackslashesToSlashes(in.begin(), in.end(), out.begin());
    EXPECT_EQ(out, "a/b/c/");
    SlashesToBackslashes(in.begin(), in.end(), out.begin());
    EXPECT_EQ(out, "a\\b\\c\\");
}

TEST(TextStrings, NamesForTextLinesAndLogLines)
{
    struct Case {
        // Each input has three forms. For a text line, control bytes, DEL included, become
        // underscores, one per byte, so "\r\n" gives two. For the log only line breaks are escaped
        // and a tab or zero byte passes through. The printable form writes every byte outside
        // printable ASCII in these rows as \x and two hex digits.
        std::string in, line, log, printable;
    } cases[] = {
        {"plain name", "plain name", "plain name", "plain name"},
        {"a\nb\r\nc", "a_b__c", "a\\nb\\r\\nc", "a\\x0Ab\\x0D\\x0Ac"},
        {std::string("t\tab\x01\x1F\x7F" "z"), "t_ab___z", std::string("t\tab\x01\x1F\x7F" "z"),
         "t\\x09ab\\x01\\x1F\\x7Fz"},
        // UTF-8 bytes are text, except where only printable ASCII may stand.
        {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9", "caf\\xC3\\xA9"},
        {std::string("id\0\0!", 5), std::string("id__!"), std::string("id\0\0!", 5), "id\\x00\\x00!"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameForTextLine(c.in), c.line) << c.in;
        EXPECT_EQ(EscapeLineBreaks(c.in), c.log) << c.in;
        EXPECT_EQ(PrintableBytes(c.in), c.printable) << c.in;
    }
}

TEST(TextParse, IntegersBeyondIntAreTold)
{
    // Hexadecimal may use all 32 bits, so 0xFFFFFFFF passes although it exceeds 2147483647, and
    // 0x100000000 is the first too large. One such number anywhere in a list is enough. Text that
    // is no integer is not reported.
    const struct {
        const char* text;
        bool beyond;
    } cases[] = {
        {"2147483647", false},  {"-2147483648", false}, {"0xFFFFFFFF", false}, {"1 -2 3", false},
        {"7.5", false},         {"abc", false},         {"", false},           {"2147483648", true},
        {"-2147483649", true},  {"0x100000000", true},  {"1 2 99999999999", true}, {"- 4294967296", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldsIntegerBeyondInt(c.text), c.beyond) << c.text;
}

} // namespace

TEST(TextFormat, NamesAndMoreListsTheFirstAndCountsTheRest)
{
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    // count is the length of the list and shown the most names to spell out. With 5 names and 4
    // shown, "and" goes before the count instead of the last name; with 0 shown the count stands
    // alone, without "and".
    const struct {
        size_t count, shown;
        const char* text;
    } rows[] = {
        {0, 4, ""},          {1, 4, "a"},        {2, 4, "a and b"},           {3, 4, "a, b and c"},
        {4, 4, "a, b, c and d"}, {5, 4, "a, b, c, d and 1 more"}, {5, 2, "a, b and 3 more"}, {5, 0, "5 more"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(NamesAndMore(std::vector<std::string>(names.begin(), names.begin() + long(r.count)), r.shown),
                  r.text)
            << r.count << " " << r.shown;
}
