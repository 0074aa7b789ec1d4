#pragma once

// Colour conversions between float RGB, 8-bit RGBA and integer HSV.

#include "base/vec.h"

// Hue in degrees, saturation and value 0..255.
struct LRV_HSV {
    int hue = 0;
    int saturation = 0;
    int value = 0;

    constexpr LRV_HSV() = default;
    constexpr LRV_HSV(int h, int s, int v) : hue(h), saturation(s), value(v) {}

    // Opaque colour; a hue outside [0, 360) gives opaque black unless the
    // saturation is 0 (grey).
    LRV_RGBA8 ToRGBA8() const;
    // Alpha is ignored; greys and black get hue 0 and saturation 0.
    void FromRGBA8(const LRV_RGBA8& c);

    friend constexpr bool operator==(const LRV_HSV&, const LRV_HSV&) = default;
};

// Each channel floor(x * 255 + 0.5) clamped to 0..255 (NaN gives 0); alpha 255.
LRV_RGBA8 FloatToRGBA8(const float rgb[3]);
