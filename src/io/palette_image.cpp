#include "io/palette_image.h"

#include "base/image.h"
#include "io/volume_io.h"
#include "scene/palette.h"

#include <cstdint>
#include <cstring>

void PaletteToImage(const QD_Palette& palette, bool displayOrder, LRV_Image* out)
{
    uint32_t words[256];
    if (displayOrder) {
        palette.GetMappedColors(words);
    } else {
        for (int i = 0; i < 256; ++i)
            words[i] = PaletteColour(palette, i).ToWord();
    }
    out->Reset(256, 1, LRV_IMAGE_RGBA8);
    if (!out->pixels)
        return;
    std::memcpy(out->pixels, words + 1, 255 * 4);
    std::memset(out->pixels + 255 * 4, 0, 4);
}
