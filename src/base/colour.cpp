/*
 * Converts colours between float RGB, bytes and HSV. Computed doubles pass through ClampToByte
 * before they narrow, because converting an out-of-range double to a byte is undefined. The HSV
 * conversions truncate, so a round trip can shift a channel by a step.
 */
#include "base/colour.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t ClampToByte(double x)
{
    if (!(x > 0.0))  // also catches NaN
        return 0;
    if (x >= 255.0)
        return 255;
    return static_cast<uint8_t>(x);
}

}  // namespace

LRV_RGBA8 FloatToRGBA8(const float rgb[3])
{
    LRV_RGBA8 c;
    c.r = ClampToByte(std::floor(double(rgb[0]) * 255.0 + 0.5));
    c.g = ClampToByte(std::floor(double(rgb[1]) * 255.0 + 0.5));
    c.b = ClampToByte(std::floor(double(rgb[2]) * 255.0 + 0.5));
    c.a = 255;
    return c;
}

LRV_RGBA8 LRV_HSV::ToRGBA8() const
{
    if (saturation == 0) {
        uint8_t g = ClampToByte(value);
        return LRV_RGBA8(g, g, g, 255);
    }
    if (hue < 0 || hue >= 360)
        return LRV_RGBA8(0, 0, 0, 255);

    double s = saturation / 255.0;
    double v = value;
    int sector = hue / 60;
    // The fraction of the way through the 60-degree sector. Hue 90, saturation 255, value 200
    // gives sector 1 and f 0.5, so p is 0, q is 100 and the result is (100, 200, 0).
    double f = hue / 60.0 - sector;
    uint8_t p = ClampToByte(std::floor((1.0 - s) * v));
    uint8_t q = ClampToByte(std::floor((1.0 - s * f) * v));
    uint8_t t = ClampToByte(std::floor((1.0 - (1.0 - f) * s) * v));
    uint8_t vv = ClampToByte(v);
    switch (sector) {
    case 0: return LRV_RGBA8(vv, t, p, 255);
    case 1: return LRV_RGBA8(q, vv, p, 255);
    case 2: return LRV_RGBA8(p, vv, t, 255);
    case 3: return LRV_RGBA8(p, q, vv, 255);
    case 4: return LRV_RGBA8(t, p, vv, 255);
    default: return LRV_RGBA8(vv, p, q, 255);
    }
}

void LRV_HSV::FromRGBA8(const LRV_RGBA8& c)
{
    int r = c.r, g = c.g, b = c.b;
    int mx = std::max({r, g, b});
    int mn = std::min({r, g, b});
    value = mx;
    // Returning here keeps both divisors below, mx and d, above zero.
    if (mx == mn || mx == 0) {
        hue = 0;
        saturation = 0;
        return;
    }
    int d = mx - mn;
    saturation = d * 255 / mx;
    int h;
    if (mx == r)
        h = (g - b) * 60 / d;
    else if (mx == g)
        h = (b - r) * 60 / d + 120;
    else
        h = (r - g) * 60 / d + 240;
    // Only the red branch goes negative: (255, 0, 128) gives -30, stored as 330.
    if (h < 0)
        h += 360;
    hue = h;
}
