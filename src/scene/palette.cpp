/*
 * Holds the colours with two opposite lookup tables for their display order, and fills, compares
 * and matches them. indexMap is the table to change: ValidateMap derives inverseMap from it, so
 * code that writes indexMap has to call it before relying on ColourAt. Index 0 means empty, which
 * is why LoadDefault, FillCells, GetMappedColors and MatchTo write entry 0 of their result as zero
 * whatever the other entries hold.
 */
#include "scene/palette.h"

#include <algorithm>
#include <cstring>

#include "base/colour.h"
#include "base/log.h"

QD_Palette::QD_Palette() : colours(256), indexMap(256), inverseMap(256)
{
    ResetMaps();
}

QD_Palette& QD_Palette::Assign(const QD_Palette& other)
{
    if (&other != this) {
        colours.assign(other.colours.begin(), other.colours.end());
        indexMap.assign(other.indexMap.begin(), other.indexMap.end());
        inverseMap.assign(other.inverseMap.begin(), other.inverseMap.end());
    }
    return *this;
}

void QD_Palette::ResetMaps()
{
    // ValidateMap can come here with an indexMap of the wrong length, so the sizes are restored
    // before the loop writes 256 entries.
    indexMap.resize(256);
    inverseMap.resize(256);
    for (int i = 0; i < 256; ++i)
        indexMap[i] = inverseMap[i] = uint8_t(i);
}

void QD_Palette::LoadDefault()
{
    colours.resize(256);
    colours[0] = LRV_RGBA8(0, 0, 0, 0);
    // 1..215: the 6x6x6 cube from white down, blue fastest, without black.
    for (int i = 1; i <= 215; ++i) {
        // Entry 8 has k = 7 and becomes (255, 204, 204); the last one, 215, has k = 214 and
        // becomes (0, 0, 51). k = 215 would be the black corner.
        int k = i - 1;
        colours[i] = LRV_RGBA8(uint8_t(255 - 51 * (k / 36)), uint8_t(255 - 51 * ((k / 6) % 6)),
                               uint8_t(255 - 51 * (k % 6)), 255);
    }
    // 216..255: ramps of red, green, blue and grey.
    static const uint8_t kRamp[10] = {0xee, 0xdd, 0xbb, 0xaa, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (int j = 0; j < 10; ++j) {
        uint8_t v = kRamp[j];
        colours[216 + j] = LRV_RGBA8(v, 0, 0, 255);
        colours[226 + j] = LRV_RGBA8(0, v, 0, 255);
        colours[236 + j] = LRV_RGBA8(0, 0, v, 255);
        colours[246 + j] = LRV_RGBA8(v, v, v, 255);
    }
}

void QD_Palette::ValidateMap()
{
    if (indexMap.size() != 256) {
        // A map of the wrong length cannot be a permutation of the colours.
        LogInfo("palette : invalid map");
        ResetMaps();
        return;
    }
    // Starting from zeros makes gaps visible: a position above 0 that no colour maps to keeps its
    // 0 and is counted below. If colours 7 and 9 both map to 9 and the rest to themselves,
    // position 7 stays 0, the count is 2 and the maps are reset. A permutation that moves colour 0
    // away from position 0 is refused too, since inverseMap[0] is then not 0.
    inverseMap.assign(256, 0);
    for (int i = 0; i < 256; ++i)
        inverseMap[indexMap[i]] = uint8_t(i);
    int zeros = int(std::count(inverseMap.begin(), inverseMap.end(), uint8_t(0)));
    if (inverseMap[0] == 0 && zeros == 1)
        return;
    LogInfo("palette : invalid map");
    ResetMaps();
}

int QD_Palette::ColourAt(int position) const
{
    return position >= 0 && size_t(position) < inverseMap.size() ? inverseMap[size_t(position)] : 0;
}

int QD_Palette::PositionOf(int colour) const
{
    return colour >= 0 && size_t(colour) < indexMap.size() ? indexMap[size_t(colour)] : 0;
}

bool QD_Palette::Equals(const QD_Palette& other) const
{
    if (colours.size() != other.colours.size())
        return false;
    for (size_t i = 0; i < colours.size(); ++i) {
        const LRV_RGBA8 &a = colours[i], &b = other.colours[i];
        if (a.r != b.r || a.g != b.g || a.b != b.b)
            return false;
    }
    if (indexMap.size() != other.indexMap.size())
        return false;
    return std::equal(indexMap.begin(), indexMap.end(), other.indexMap.begin());
}

void QD_Palette::GetMappedColors(uint32_t out[256]) const
{
    // Positions that no colour maps to keep this zero.
    std::fill(out, out + 256, 0u);
    size_t n = std::min(colours.size(), indexMap.size());
    for (size_t i = 0; i < n; ++i)
        out[indexMap[i]] = colours[i].ToWord();
    out[0] = 0;
}

void QD_Palette::FillCells(LRV_Vec2i grid, int cellA, int cellB, LRV_RGBA8 colourA, LRV_RGBA8 colourB)
{
    if (grid[0] <= 0 || grid[1] <= 0 || colours.size() < 256)
        return;
    // Cells count from 1, row by row: with 8 columns, cell 10 gives column 1 and row 1. Cell 0
    // clamps to the first cell, and rows past the grid clamp to the last row.
    auto locate = [&](int cell, int& col, int& row) {
        col = std::clamp((cell - 1) % grid[0], 0, grid[0] - 1);
        row = std::clamp((cell - 1) / grid[0], 0, grid[1] - 1);
    };
    int colA, rowA, colB, rowB;
    locate(cellA, colA, rowA);
    locate(cellB, colB, rowB);
    const int c0 = std::min(colA, colB), c1 = std::max(colA, colB);
    const int r0 = std::min(rowA, rowB), r1 = std::max(rowA, rowB);
    const int W = c1 - c0 + 1, H = r1 - r0 + 1;
    const bool solid = colourA.r == colourB.r && colourA.g == colourB.g && colourA.b == colourB.b;
    const float a[3] = {colourA.r / 255.0f, colourA.g / 255.0f, colourA.b / 255.0f};
    const float b[3] = {colourB.r / 255.0f, colourB.g / 255.0f, colourB.b / 255.0f};
    // The number of steps from cell A to the opposite corner. A block 3 wide and 2 high has span
    // 5: one column away from A gives t = 1/5, one row away 3/5, and the far corner (3 + 2) / 5 =
    // 1.
    const int span = H * W - 1;
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) {
            long long index = (long long)row * grid[0] + col + 1;
            // A 16 by 16 grid has a cell 256, which has no colour; writing it would run past a
            // 256-entry list.
            if (index >= 256)
                continue;
            if (solid) {
                colours[size_t(index)] = colourA;
                continue;
            }
            // t runs from 0 at cell A to 1 at the opposite corner; a single
            // cell has t = 0.
            float t = span > 0 ? float(std::abs(row - rowA) * W + std::abs(col - colA)) / float(span) : 0.0f;
            float rgb[3];
            for (int i = 0; i < 3; ++i)
                rgb[i] = a[i] + (b[i] - a[i]) * t;
            colours[size_t(index)] = FloatToRGBA8(rgb);
        }
    colours[0] = LRV_RGBA8(0, 0, 0, 0);
}

void QD_Palette::MatchTo(const QD_Palette& other, std::vector<uint8_t>& out) const
{
    out.assign(colours.size(), 0);
    // The cap keeps each choice within the uint8_t result. If other has fewer than two colours,
    // nothing is compared and every entry stays 0.
    const size_t count = std::min<size_t>(other.colours.size(), 256);
    for (size_t i = 0; i < colours.size(); ++i) {
        // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first candidate is
        // always taken.
        float best = 1000000.0f;
        int choice = 0;
        for (size_t j = 1; j < count; ++j) {
            float d = ColorDistance2(colours[i], other.colours[j]);
            // Strictly less, so the lowest index wins among equally near colours.
            if (d < best) {
                best = d;
                choice = int(j);
            }
        }
        out[i] = uint8_t(choice);
    }
    if (!out.empty())
        out[0] = 0;
}

float ColorDistance2(LRV_RGBA8 a, LRV_RGBA8 b)
{
    float dr = float(a.r) - float(b.r), dg = float(a.g) - float(b.g), db = float(a.b) - float(b.b);
    return dr * dr + dg * dg + db * db;
}
