/*
 * Feeds shader texts to ParseXsArgs and single values to RoundXsArgValue, and checks the slots and
 * numbers that come out. The parser reads the comment lines between xs_begin and xs_end and gives
 * each accepted arg line the next slot of the caller's table; a slot left over has index -1.
 * Values are cut to a number of decimals and then clamped into the slot's range, both when parsed
 * and when rounded alone. Header and ArgLine build the well-formed texts, while the tests of
 * markers and odd spellings write theirs out.
 */
#include "editor/xs_args.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <string>
#include <vector>

namespace {

std::string ArgLine(const std::string& body)
{
    return "// arg : { " + body + " }\n";
}

// Body i is meant for slot i, as long as the parser rejects none before it. The function after
// xs_end is there as ordinary shader code behind the header.
std::string Header(const std::vector<std::string>& argBodies)
{
    std::string s = "// xs_begin\n";
    for (const std::string& b : argBodies)
        s += ArgLine(b);
    return s + "// xs_end\nfloat map( vec3 v ) { return voxel( v ); }\n";
}

TEST(XsArgs, HeaderValuesAreRoundedToTheirDecimalsAndClamped)
{
    struct Case {
        const char* name;
        const char* body;
        float rangeMin, rangeMax, value, step;
        int format;
    };
    // Cutting comes before clamping: -0.55 with one decimal becomes -0.6, which stays in -1 to 1
    // but turns into 0 in 0 to 1. The decimals are held to 0 to 3, so 7 gives 1.234 and -2 gives
    // 2. A single range number is both ends, and swapped ends are put in order.
    const Case cases[] = {
        {"one decimal floors", "value : '0.57'  precision : '1'", 0, 1, 0.5f, 0.1f, 1},
        {"negative floors down before the clamp", "range : '-1 1'  value : '-0.55'  precision : '1'", -1, 1, -0.6f, 0.1f, 1},
        {"below the range", "range : '0 1'  value : '-0.55'", 0, 1, 0.0f, 0.1f, 1},
        {"precision above 3", "range : '0 10'  value : '1.23456'  precision : '7'", 0, 10, 1.234f, 0.1f, 3},
        {"negative precision", "range : '0 10'  value : '2.7'  precision : '-2'", 0, 10, 2.0f, 0.1f, 0},
        {"decimal wins over precision", "range : '0 1'  value : '0.456'  precision : '1'  decimal : '2'", 0, 1, 0.45f, 0.1f, 2},
        {"single range number", "range : '5'  value : '0.2'", 5, 5, 5.0f, 0.1f, 1},
        {"swapped range", "range : '4 -2'  value : '9'  step : '0.5'", -2, 4, 4.0f, 0.5f, 1},
        {"empty keys keep defaults", "range : ''  value : ''  step : ''", 0, 1, 0.0f, 0.1f, 1},
        // Typed with exactly its decimals: not one step less.
        {"two decimals kept", "value : '0.29'  precision : '2'", 0, 1, 0.29f, 0.1f, 2},
        {"two decimals kept again", "value : '0.58'  precision : '2'", 0, 1, 0.58f, 0.1f, 2},
        {"one decimal kept", "value : '0.7'  precision : '1'", 0, 1, 0.7f, 0.1f, 1},
        {"large value kept", "range : '0 5000'  value : '1000.29'  precision : '2'", 0, 5000, 1000.29f, 0.1f, 2},
    };
    for (const Case& c : cases) {
        // Fresh slots for each case, so a key missing from the body shows its default and not the
        // value of the case before.
        QD_XsArg slots[kXsArgSlots];
        ParseXsArgs(Header({c.body}).c_str(), slots);
        const QD_XsArg& a = slots[0];
        EXPECT_EQ(a.index, 0) << c.name;
        EXPECT_FLOAT_EQ(a.rangeMin, c.rangeMin) << c.name;
        EXPECT_FLOAT_EQ(a.rangeMax, c.rangeMax) << c.name;
        EXPECT_FLOAT_EQ(a.value, c.value) << c.name;
        EXPECT_FLOAT_EQ(a.step, c.step) << c.name;
        EXPECT_EQ(a.format, c.format) << c.name;
    }
}

// The rounding of typed values (the xs_arg_<i> settings) and header values.
TEST(XsArgs, RoundingCutsTowardsMinusInfinityAndKeepsTypedDecimals)
{
    struct Case {
        float value;
        int format;
        float expected;
    };
    // The cut goes down, not towards zero: -0.25 gives -0.3, and 0.299 gives 0.29. Most decimals
    // have no exact binary form, so 0.29 times 100 can land just under 29, where a bare floor
    // would answer 0.28; such a value has to keep its typed decimals.
    const Case cases[] = {
        {0.37f, 1, 0.3f},     {0.29f, 2, 0.29f},  {0.58f, 2, 0.58f},      {0.7f, 1, 0.7f},
        {0.299f, 2, 0.29f},   {-0.25f, 1, -0.3f}, {2.75f, 0, 2.0f},       {-2.5f, -3, -3.0f},
        {3.99f, 0, 3.0f},     {0.12345f, 7, 0.123f}, {1000.29f, 2, 1000.29f},
        // Clamped into the range [-5, 2000]; not a number takes the minimum.
        {-9.0f, 1, -5.0f},    {2500.0f, 1, 2000.0f},
        {std::numeric_limits<float>::quiet_NaN(), 1, -5.0f},
        {std::numeric_limits<float>::infinity(), 1, 2000.0f},
    };
    QD_XsArg slot;
    // Wide enough that just the last four cases meet a limit.
    slot.rangeMin = -5.0f;
    slot.rangeMax = 2000.0f;
    for (const Case& c : cases) {
        slot.format = c.format;
        EXPECT_FLOAT_EQ(RoundXsArgValue(slot, c.value), c.expected) << c.value << " " << c.format;
    }
}

TEST(XsArgs, NamesAndSlotOrder)
{
    QD_XsArg slots[kXsArgSlots];
    // Two of these lines take a slot. The first arg stands before the begin marker and the last
    // after the end; "something" is another key, and 'no list' has no braces. Case does not
    // matter, "=" works like ":", both kinds of quotes are accepted, and the marker may follow a
    // block comment on its line.
    const std::string text = "// a comment before the header: { ignored }\n"
                             "// arg : { var : 'early' }\n"
                             "/* a block\n comment */ // XS_BEGIN\n"
                             "   // ARG = { VAR : 'radius'  Name : \"Big radius\" }\n"
                             "// something : { var : 'not_an_arg' }\n"
                             "// arg : 'no list'\n"
                             "// arg : { var : 'shell' }\n"
                             "// xs_end\n"
                             "// arg : { var : 'after_the_end' }\n";
    ParseXsArgs(text.c_str(), slots);
    EXPECT_EQ(slots[0].index, 0);
    EXPECT_EQ(slots[0].name, "radius");
    EXPECT_EQ(slots[0].text, "Big radius");
    EXPECT_EQ(slots[1].index, 1);
    EXPECT_EQ(slots[1].name, "shell");
    // The second arg gives no name key, so its text stays empty.
    EXPECT_EQ(slots[1].text, "");
    for (int i = 2; i < kXsArgSlots; ++i)
        EXPECT_EQ(slots[i].index, -1) << i;
}

TEST(XsArgs, HeaderLimits)
{
    // 17 arg lines: the 17th is ignored.
    std::vector<std::string> bodies;
    for (int i = 0; i < 17; ++i)
        bodies.push_back("var : 'a" + std::to_string(i) + "'");
    QD_XsArg slots[kXsArgSlots];
    ParseXsArgs(Header(bodies).c_str(), slots);
    for (int i = 0; i < kXsArgSlots; ++i) {
        EXPECT_EQ(slots[i].index, i);
        EXPECT_EQ(slots[i].name, std::string("a").append(std::to_string(i)));
    }

    // No xs_begin: nothing is declared, and earlier slots are reset.
    ParseXsArgs("// arg : { var : 'x' }\n// xs_end\n", slots);
    // The call before filled all slots, so this shows that parsing clears the table even when it
    // finds no header.
    for (const QD_XsArg& s : slots) {
        EXPECT_EQ(s.index, -1);
        EXPECT_TRUE(s.name.empty());
    }

    // A rejected arg line (a bare number, a comma) takes no slot.
    ParseXsArgs(Header({"var : 'a'  value : 0.5", "var : 'b' , name : 'c'", "var : 'c'"}).c_str(), slots);
    // Both earlier lines are dropped whole, including their valid var, and the third moves up to
    // slot 0 without a gap.
    EXPECT_EQ(slots[0].name, "c");
    EXPECT_EQ(slots[0].index, 0);
    EXPECT_EQ(slots[1].index, -1);

    // A missing xs_end: the header runs to the end of the text.
    ParseXsArgs("// xs_begin\n// arg : { var : 'x' }", slots);
    EXPECT_EQ(slots[0].name, "x");

    // A table shorter than 16 is filled as far as it goes.
    QD_XsArg two[2];
    // The parser learns the size from the array itself: a0 and a1 fit, and the other 15 lines are
    // dropped.
    ParseXsArgs(Header(bodies).c_str(), two);
    EXPECT_EQ(two[1].name, "a1");

    // A null text counts as one without a header, so the "x" of the call before is cleared.
    ParseXsArgs(nullptr, slots);
    EXPECT_EQ(slots[0].index, -1);
}

} // namespace
