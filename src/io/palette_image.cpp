/*
 * Converts a palette to a one-row picture, and a picture to bare colour bytes. PaletteToImage
 * gathers 256 colour words in the chosen order and writes them one place down, so word 0 never
 * reaches the picture and the last pixel is chosen separately.
 */
#include "io/palette_image.h"

#include "base/image.h"
#include "scene/palette.h"

#include <cstdint>
#include <cstring>

LRV_RGBA8 PaletteColour(const QD_Palette& palette, int i)
{
    return i >= 0 && size_t(i) < palette.colours.size() ? palette.colours[size_t(i)] : LRV_RGBA8(0, 0, 0, 0);
}

void PaletteToImage(const QD_Palette& palette, LRV_Image* out, QD_PaletteOrder order, QD_PaletteLastPixel last)
{
    uint32_t words[256];
    if (order == QD_PaletteOrder::Display) {
        palette.GetMappedColors(words);
    } else {
        for (int i = 0; i < 256; ++i)
            words[i] = PaletteColour(palette, i).ToWord();
    }
    // Colour 0 is read from the palette itself, so the display order has no effect on the last
    // pixel.
    const uint32_t lastWord = last == QD_PaletteLastPixel::ColourZero ? PaletteColour(palette, 0).ToWord() : 0u;
    out->Reset(256, 1, LRV_IMAGE_RGBA8);
    if (!out->pixels)
        return;
    for (int i = 0; i < 256; ++i) {
        const LRV_RGBA8 c = LRV_RGBA8::FromWord(i < 255 ? words[i + 1] : lastWord);
        uint8_t* p = out->pixels + i * 4;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
}

bool ImageToRgbTriples(const LRV_Image& image, std::vector<uint8_t>& out, int shift)
{
    out.clear();
    if (image.format != LRV_IMAGE_RGB8 && image.format != LRV_IMAGE_RGBA8)
        return false;
    // Widened first, since width times height can exceed an int. A count of zero gives an empty
    // list and true.
    const int64_t count = int64_t(image.width) * image.height;
    if (count > 0 && !image.pixels)
        return false;
    out.resize(size_t(count > 0 ? count : 0) * 3);
    // The step is the picture's own pixel size, which skips alpha. With shift 2, the bytes 255,
    // 128, 4 become 63, 32, 1.
    for (int64_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            out[size_t(i) * 3 + size_t(c)] = uint8_t(image.pixels[i * image.bytesPerPixel + c] >> shift);
    return true;
}
