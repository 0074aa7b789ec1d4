#pragma once

// A palette as a picture: 256 by 1 RGBA pixels (8 bits per channel) whose
// pixels 0..254 are colours 1..255 and whose pixel 255 is all zero (the empty
// colour's place). Palette imports and the PNG palette export use this layout.

class LRV_Image;
class QD_Palette;

// With displayOrder the colours are taken in the order the palette editor
// shows them (position 1..255), otherwise by colour index.
void PaletteToImage(const QD_Palette& palette, bool displayOrder, LRV_Image* out);
