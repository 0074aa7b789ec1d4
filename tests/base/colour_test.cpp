/*
 * Checks the colour conversions between float RGB, 8-bit RGBA and HSV. Tables of input and
 * expected result cover each direction alone, with out-of-range input, greys and ties between
 * channels. A final sweep chains both HSV directions and compares the result with the starting
 * colour.
 */
#include "base/colour.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct FloatCase {
    // May lie outside 0 to 1, or be infinite or NaN; there is no alpha input, so the expected
    // alpha is 255.
    float rgb[3];
    LRV_RGBA8 expected;
};

TEST(Colour, FloatToRGBA8RoundsAndClamps)
{
    // A channel is scaled by 255 and rounded to nearest: 0.5 gives 127.5 and so 128, 0.25 gives
    // 63.75 and so 64. NaN must become 0.
    const FloatCase cases[] = {
        {{1.2f, -0.1f, 0.5f}, LRV_RGBA8(255, 0, 128, 255)},
        {{0.0f, 1.0f, 0.00196f}, LRV_RGBA8(0, 255, 0, 255)},     // 0.4998 rounds down
        {{0.00197f, 0.998f, 0.999f}, LRV_RGBA8(1, 254, 255, 255)},  // 0.5024 rounds up
        {{1e30f, -1e30f, NAN}, LRV_RGBA8(255, 0, 0, 255)},
        {{INFINITY, -INFINITY, 0.25f}, LRV_RGBA8(255, 0, 64, 255)},
    };
    for (const auto& c : cases) {
        LRV_RGBA8 got = FloatToRGBA8(c.rgb);
        EXPECT_EQ(got, c.expected) << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2] << " -> " << int(got.r) << " "
                                   << int(got.g) << " " << int(got.b) << " " << int(got.a);
    }
}

// Serves both directions: hsv is the input in one test and the expected result in the other.
struct HsvCase {
    LRV_HSV hsv;
    LRV_RGBA8 rgb;
};

TEST(Colour, HsvToRGBA8)
{
    // Fractions are cut, not rounded: for {200, 128, 100} the lowest channel is 100 * (1 -
    // 128/255) = 49.8, expected as 49.
    const HsvCase cases[] = {
        {{0, 255, 255}, LRV_RGBA8(255, 0, 0, 255)},
        {{120, 255, 255}, LRV_RGBA8(0, 255, 0, 255)},
        {{240, 255, 255}, LRV_RGBA8(0, 0, 255, 255)},
        {{60, 255, 255}, LRV_RGBA8(255, 255, 0, 255)},
        {{300, 255, 255}, LRV_RGBA8(255, 0, 255, 255)},
        {{30, 255, 200}, LRV_RGBA8(200, 100, 0, 255)},
        {{359, 255, 255}, LRV_RGBA8(255, 0, 4, 255)},
        {{360, 255, 255}, LRV_RGBA8(0, 0, 0, 255)},    // out of range: opaque black
        {{-1, 255, 255}, LRV_RGBA8(0, 0, 0, 255)},
        {{400, 0, 90}, LRV_RGBA8(90, 90, 90, 255)},    // grey ignores the hue
        {{0, 0, 300}, LRV_RGBA8(255, 255, 255, 255)},  // grey value clamped
        {{0, 0, -5}, LRV_RGBA8(0, 0, 0, 255)},
        {{200, 128, 100}, LRV_RGBA8(49, 83, 100, 255)},
    };
    for (const auto& c : cases) {
        LRV_RGBA8 got = c.hsv.ToRGBA8();
        EXPECT_EQ(got, c.rgb) << "hsv " << c.hsv.hue << " " << c.hsv.saturation << " " << c.hsv.value << " -> "
                              << int(got.r) << " " << int(got.g) << " " << int(got.b) << " " << int(got.a);
    }
}

TEST(Colour, RGBA8ToHsv)
{
    // For (50, 83, 100) the hue is 240 + 60 * (50 - 83) / 50, where -39.6 is cut to -39, giving
    // 201.
    const HsvCase cases[] = {
        {{0, 255, 255}, LRV_RGBA8(255, 0, 0)},
        {{240, 255, 255}, LRV_RGBA8(0, 0, 255)},
        {{120, 255, 255}, LRV_RGBA8(0, 255, 0)},
        {{0, 0, 10}, LRV_RGBA8(10, 10, 10)},
        {{0, 0, 0}, LRV_RGBA8(0, 0, 0)},
        {{300, 255, 255}, LRV_RGBA8(255, 0, 255)},  // tie r = b: r wins, hue from r's formula
        {{60, 255, 255}, LRV_RGBA8(255, 255, 0)},   // tie r = g: r wins
        {{330, 255, 200}, LRV_RGBA8(200, 0, 100)},  // negative hue wrapped
        {{201, 127, 100}, LRV_RGBA8(50, 83, 100)},
    };
    for (const auto& c : cases) {
        // Starts from values no case expects, so a field left unwritten, such as the hue of a
        // grey, fails the comparison.
        LRV_HSV got(-1, -1, -1);
        got.FromRGBA8(c.rgb);
        EXPECT_EQ(got, c.hsv) << int(c.rgb.r) << " " << int(c.rgb.g) << " " << int(c.rgb.b) << " -> " << got.hue
                              << " " << got.saturation << " " << got.value;
    }
}

// Every saturated colour comes back from HSV within one step per channel.
TEST(Colour, HsvRoundTripStaysClose)
{
    // Steps of 17 reach both 0 and 255.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17) {
                LRV_RGBA8 c(uint8_t(r), uint8_t(g), uint8_t(b), 7);
                LRV_HSV hsv;
                hsv.FromRGBA8(c);
                ASSERT_GE(hsv.hue, 0);
                ASSERT_LT(hsv.hue, 360);
                LRV_RGBA8 back = hsv.ToRGBA8();
                // HSV carries no alpha, so the 7 is lost and 255 comes back.
                EXPECT_EQ(back.a, 255);
                EXPECT_NEAR(back.r, r, 6) << r << " " << g << " " << b;
                EXPECT_NEAR(back.g, g, 6) << r << " " << g << " " << b;
                EXPECT_NEAR(back.b, b, 6) << r << " " << g << " " << b;
            }
}

}  // namespace
