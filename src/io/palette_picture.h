#pragma once

// The palette as a 256 by 1 RGBA picture: pixel i holds palette colour i + 1
// for i = 0..254 and pixel 255 the fixed empty colour (all four bytes zero).
// Texture coordinate (index - 1 + 0.5) / 256 so lands on colour index.

#include "base/vec.h"

class LRV_Image;
class QD_Palette;

// Palette colour index, or the empty colour (0, 0, 0, 0) past the palette's end.
LRV_RGBA8 PaletteColourOf(const QD_Palette& palette, int index);

void PaletteToPicture(const QD_Palette& palette, LRV_Image& out);
