/*
 * Writes palette colours 1 to 255 into a one-row picture, one place down, with colours past the
 * palette's end as zeros.
 */
#include "io/palette_picture.h"

#include "base/image.h"
#include "scene/palette.h"

#include <cstring>

LRV_RGBA8 PaletteColourOf(const QD_Palette& palette, int index)
{
    return index >= 0 && size_t(index) < palette.colours.size() ? palette.colours[size_t(index)] : LRV_RGBA8(0, 0, 0, 0);
}

void PaletteToPicture(const QD_Palette& palette, LRV_Image& out)
{
    out.Reset(256, 1, LRV_IMAGE_RGBA8);
    if (!out.IsLoaded())
        return;
    // The loop stops at pixel 254, so pixel 255 keeps these zeros.
    std::memset(out.pixels, 0, 256 * 4);
    for (int i = 0; i < 255; ++i) {
        const LRV_RGBA8 c = PaletteColourOf(palette, i + 1);
        uint8_t* p = out.pixels + i * 4;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
}
