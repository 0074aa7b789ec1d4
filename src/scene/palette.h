#pragma once

// QD_Palette: the colours of the 256 voxel colour indices (index 0 is the
// empty colour) and the order in which the palette editor shows them:
// indexMap[colour] is the display position of a colour index, inverseMap
// [position] the colour index shown there.

#include <cstdint>
#include <vector>

#include "base/vec.h"

class QD_Palette {
public:
    std::vector<LRV_RGBA8> colours;
    std::vector<uint8_t> indexMap;
    std::vector<uint8_t> inverseMap;

    // 256 empty colours, identity maps.
    QD_Palette();

    // Copies the colours and both maps; nothing on self-assignment.
    QD_Palette& Assign(const QD_Palette& other);

    void ResetMaps();
    // Colours 1..255 from the built-in table; the maps are not touched.
    void LoadDefault();
    // Rebuilds inverseMap from indexMap; an invalid map is logged and both
    // maps become the identity.
    void ValidateMap();
    // The colour index shown at a display position (inverseMap), and the
    // display position of a colour index (indexMap); 0 out of range.
    int ColourAt(int position) const;
    int PositionOf(int colour) const;
    // Same colour count, same r, g, b (alpha ignored) and same indexMap.
    bool Equals(const QD_Palette& other) const;
    // The colours in display order (0xAABBGGRR words); out[0] is empty.
    void GetMappedColors(uint32_t out[256]) const;
    // Fills the rectangle between two 1-based grid cells (grid.x columns,
    // grid.y rows) with colourA, or with a gradient from A to B when their
    // r, g, b differ.
    void FillCells(LRV_Vec2i grid, int cellA, int cellB, LRV_RGBA8 colourA, LRV_RGBA8 colourB);
    // out[i] = index (1 and up) of the colour of other nearest to colour i;
    // out[0] = 0.
    void MatchTo(const QD_Palette& other, std::vector<uint8_t>& out) const;
};

// Squared RGB distance in float; alpha is ignored.
float ColorDistance2(LRV_RGBA8 a, LRV_RGBA8 b);
