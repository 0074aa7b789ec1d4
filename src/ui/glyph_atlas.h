#pragma once

// The one glyph atlas every font rasterises into: a single-channel texture
// 1024 texels wide whose height starts at 512 and doubles on demand up to
// 8192. Cells are packed along a skyline with a moving cursor and a 2-texel
// margin all round; they are never freed. The CPU copy is the truth: only the
// rows changed since the last upload are sent to the texture, which is made
// (again) whenever its size differs from the atlas's. Its mipmap levels are
// kept here too (each texel the rounded mean of its 2 x 2 block in the level
// above), and their changed rows go with them.

#include <climits>
#include <cstdint>
#include <vector>

#include "base/vec.h"
#include "platform/texture.h"

class LRV_Image;

class UI_GlyphAtlas {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kStartHeight = 512;
    static constexpr int kMaxHeight = 8192;
    static constexpr int kMargin = 2;

    static UI_GlyphAtlas& Get();

    UI_GlyphAtlas();

    // Copies the w x h block at (x, y) of image into a new cell (the first
    // byte of each source pixel). False, leaving the atlas unchanged, when the
    // sizes are not positive, the block leaves the image, the cell is wider
    // than the atlas or the atlas would have to grow past its limit.
    bool Allocate(int x, int y, int w, int h, const LRV_Image& image, LRV_Vec2i* position);
    // Sends the changed rows to the texture (current GL context needed).
    void Upload();
    // Forgets the texture of a GL context that is going away: the reference
    // is given back and the whole atlas counts as changed.
    void DropTexture();
    // The same for a texture of a context that is already gone: the record is
    // cleared without a GL call.
    void ForgetTexture();
    // Back to the empty atlas of start size. Glyph tables that point into it
    // must be emptied first (fonts are released); for tests and restarts.
    void Reset();

    bool HasDirtyRows() const { return dirtyMin.x() < dirtyMax.x() && dirtyMin.y() < dirtyMax.y(); }

    int width = kWidth;
    int height = kStartHeight;
    int cursorX = 0;
    int rowTop = 0;
    std::vector<int> skyline;
    std::vector<uint8_t> bitmap; // width x height, row 0 first
    LRV_Vec2i dirtyMin{INT_MAX, INT_MAX};
    LRV_Vec2i dirtyMax{INT_MIN, INT_MIN};
    R_Texture texture;
    std::vector<std::vector<uint8_t>> smallerLevels; // levels 1, 2, ... down to 1 x 1

private:
    void MarkDirty(int x0, int y0, int x1, int y1);
    // Levels 1 and below from the rows y0..y1 of level 0 (all when fresh:
    // the texture was just made), into smallerLevels and the texture bound.
    void UploadSmallerLevels(bool fresh, int y0, int y1);
};
