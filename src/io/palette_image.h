#pragma once

// A palette as a picture: 256 by 1 RGBA pixels (8 bits per channel) whose
// pixels 0..254 are colours 1..255 and whose pixel 255 is the empty colour's
// place. Palette imports, the PNG palette export, the OBJ palette texture and
// the ACT and Slab6 palette files all use this one layout.

#include "base/vec.h"

#include <cstdint>
#include <vector>

class LRV_Image;
class QD_Palette;

// Colour i of the palette; all zero when the palette is shorter.
LRV_RGBA8 PaletteColour(const QD_Palette& palette, int i);

enum class QD_PaletteOrder {
    Index,   // pixel i holds colour index i + 1
    Display, // pixel i holds the colour the palette editor shows at position i + 1
};

enum class QD_PaletteLastPixel {
    Empty,      // all four bytes zero, whatever colour 0 holds (pictures, textures)
    ColourZero, // the palette's own colour 0 (the bare palette files)
};

void PaletteToImage(const QD_Palette& palette, LRV_Image* out, QD_PaletteOrder order = QD_PaletteOrder::Index,
                    QD_PaletteLastPixel last = QD_PaletteLastPixel::Empty);

// The r, g, b bytes of every pixel of an 8-bit RGB or RGBA picture in memory
// order (alpha dropped), each shifted right by shift bits (Slab6 keeps six
// bits a channel): the body of a bare palette file. False, with out empty,
// for any other format or a picture without its pixels.
bool ImageToRgbTriples(const LRV_Image& image, std::vector<uint8_t>& out, int shift = 0);
