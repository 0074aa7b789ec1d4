// The per-axis and colour argument readers, as tables of texts and results.

#include "commands/voxel/arg_parsers.h"

#include <gtest/gtest.h>

namespace {

// Feeds short texts to the four readers and compares both the returned flag and the values left in
// the output. Each row starts from a fresh output with known contents, so a slot that still holds
// its start value was not written. AxisIntCase serves the integer and the name tables, which start
// from different values: 100, 200, 300 for the first and zeros for the second.
struct AxisIntCase {
    const char* text;
    bool ok;
    int out[3]; // starting from {100, 200, 300}
};

TEST(ArgParsers, AxisInts)
{
    // Each group of letters takes the number after it, and letters other than x, y and z are
    // skipped: "ax 2 zz -1" sets x to 2 and z to -1. Pairs are stored as they are read, so "x 2 y"
    // fails with x already 2; a caller must not count on an untouched output after a failure.
    // Empty text succeeds and changes nothing.
    const AxisIntCase cases[] = {
        {"x 10 yz 5", true, {10, 5, 5}},
        {"x -3", true, {-3, 200, 300}},
        {"xyz 4", true, {4, 4, 4}},
        {"XY 0x10", true, {16, 16, 300}},
        {"q 7", true, {100, 200, 300}},
        {"ax 2 zz -1", true, {2, 200, -1}},
        {"", true, {100, 200, 300}},
        {"7 x", false, {100, 200, 300}},
        {"x", false, {100, 200, 300}},
        {"x 1.5", false, {100, 200, 300}},
        {"x 2 y", false, {2, 200, 300}},
    };
    for (const AxisIntCase& c : cases) {
        int out[3] = {100, 200, 300};
        EXPECT_EQ(ParseAxisInts(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out[0], c.out[0]) << c.text;
        EXPECT_EQ(out[1], c.out[1]) << c.text;
        EXPECT_EQ(out[2], c.out[2]) << c.text;
    }
    int out[3] = {};
    EXPECT_FALSE(ParseAxisInts(nullptr, out));
}

TEST(ArgParsers, AxisNames)
{
    // A named axis gets 1 and unknown letters are ignored. A number is refused, but axes read
    // before it stay set, as "y 1" shows.
    const AxisIntCase cases[] = {
        {"", true, {0, 0, 0}},    {"x", true, {1, 0, 0}},        {"XZ", true, {1, 0, 1}},
        {"abc y", true, {0, 1, 0}}, {"1", false, {0, 0, 0}},     {"y 1", false, {0, 1, 0}},
    };
    for (const AxisIntCase& c : cases) {
        int out[3] = {0, 0, 0};
        EXPECT_EQ(ParseAxisNames(c.text, out), c.ok) << c.text;
        EXPECT_EQ(LRV_Vec3i(out[0], out[1], out[2]), LRV_Vec3i(c.out[0], c.out[1], c.out[2])) << c.text;
    }
}

struct AxisFloatCase {
    const char* text;
    bool ok;
    float out[3]; // starting from {7, 8, 9}
};

TEST(ArgParsers, AxisFloats)
{
    // What comes first picks the form. A leading number fills by position: one value goes to all
    // three axes, while two leave the third at 0 rather than at its old 9, and a fourth is
    // ignored. A leading name changes just the named axes.
    const AxisFloatCase cases[] = {
        {"2", true, {2, 2, 2}},
        {"2 3", true, {2, 3, 0}},
        {"2 3 4", true, {2, 3, 4}},
        {"2 3 4 5", true, {2, 3, 4}},
        {"-0.5 x", true, {-0.5f, -0.5f, -0.5f}},
        {"y 0.5", true, {7, 0.5f, 9}},
        {"x -2 z 0.25", true, {-2, 8, 0.25f}},
        {"", true, {7, 8, 9}},
        {"y", false, {7, 8, 9}},
        {"y q", false, {7, 8, 9}},
    };
    for (const AxisFloatCase& c : cases) {
        float out[3] = {7, 8, 9};
        EXPECT_EQ(ParseAxisFloats(c.text, out), c.ok) << c.text;
        EXPECT_FLOAT_EQ(out[0], c.out[0]) << c.text;
        EXPECT_FLOAT_EQ(out[1], c.out[1]) << c.text;
        EXPECT_FLOAT_EQ(out[2], c.out[2]) << c.text;
    }
    float out[3] = {};
    EXPECT_FALSE(ParseAxisFloats(nullptr, out));
}

struct ColorCase {
    const char* text;
    bool ok;
    LRV_RGBA8 colour; // starting from (1, 2, 3, 4)
};

TEST(ArgParsers, Color)
{
    // The start alpha of 4 differs from the 255 in the accepted rows, so those rows show that the
    // reader sets alpha itself.
    const LRV_RGBA8 start(1, 2, 3, 4);
    // Hex digits are read in pairs with missing ones as 0, so "#fff" gives ff, f0, 00, that is
    // 255, 240, 0. Plain numbers are clamped to 0..255, and a single one makes a grey. Without a
    // "#" or a leading number the colour is left alone.
    const ColorCase cases[] = {
        {"#ff8000", true, LRV_RGBA8(255, 128, 0, 255)},
        {"#FF8000", true, LRV_RGBA8(255, 128, 0, 255)},
        {"#fff", true, LRV_RGBA8(255, 240, 0, 255)},
        {"#ff8000aa", true, LRV_RGBA8(255, 128, 0, 255)},
        {"#", true, LRV_RGBA8(0, 0, 0, 255)},
        {"# ff8000", true, LRV_RGBA8(0, 0, 0, 255)},
        {"128", true, LRV_RGBA8(128, 128, 128, 255)},
        {"300, -5", true, LRV_RGBA8(255, 0, 0, 255)},
        {"0x10 0x20 0x30", true, LRV_RGBA8(16, 32, 48, 255)},
        {"10,20,30,40", true, LRV_RGBA8(10, 20, 30, 255)},
        {"10 20 x", true, LRV_RGBA8(10, 20, 0, 255)},
        {"", false, start},
        {"red", false, start},
    };
    for (const ColorCase& c : cases) {
        LRV_RGBA8 out = start;
        EXPECT_EQ(ParseColorArg(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.colour) << c.text;
    }
    LRV_RGBA8 out = start;
    EXPECT_FALSE(ParseColorArg(nullptr, out));
}

} // namespace
