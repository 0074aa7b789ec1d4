/*
 * Packs glyph bitmaps into one growing CPU image and mirrors its changes to a GL texture. Allocate
 * finds a cell on the skyline, copies the texels and widens the dirty rectangle; Upload sends the
 * rows that rectangle covers, lets UploadSmallerLevels rebuild the matching mipmap rows, then
 * empties it. When the texture is dropped or forgotten, the whole atlas is marked dirty, so the
 * next Upload starts again from the CPU copy.
 */
#include "ui/glyph_atlas.h"

#include <algorithm>

#include "base/image.h"

UI_GlyphAtlas& UI_GlyphAtlas::Get()
{
    static UI_GlyphAtlas atlas;
    return atlas;
}

UI_GlyphAtlas::UI_GlyphAtlas()
{
    Reset();
}

void UI_GlyphAtlas::Reset()
{
    width = kWidth;
    height = kStartHeight;
    cursorX = 0;
    rowTop = 0;
    skyline.assign(size_t(width), 0);
    bitmap.assign(size_t(width) * size_t(height), 0);
    smallerLevels.clear();
    // An inverted range means nothing is dirty: HasDirtyRows gives false, and the first MarkDirty
    // after it simply takes over the corners it is given.
    dirtyMin = LRV_Vec2i(INT_MAX, INT_MAX);
    dirtyMax = LRV_Vec2i(INT_MIN, INT_MIN);
}

void UI_GlyphAtlas::MarkDirty(int x0, int y0, int x1, int y1)
{
    dirtyMin = LRV_Vec2i(std::min(dirtyMin.x(), x0), std::min(dirtyMin.y(), y0));
    dirtyMax = LRV_Vec2i(std::max(dirtyMax.x(), x1), std::max(dirtyMax.y(), y1));
}

bool UI_GlyphAtlas::Allocate(int x, int y, int w, int h, const LRV_Image& image, LRV_Vec2i* position)
{
    if (image.width <= 0 || image.height <= 0 || w <= 0 || h <= 0 || !image.pixels || image.bytesPerPixel <= 0)
        return false;
    if (x < 0 || y < 0 || w > image.width - x || h > image.height - y)
        return false;
    if (w > width - 2 * kMargin || h > kMaxHeight - 2 * kMargin)
        return false;
    const int cellW = w + 2 * kMargin;
    const int cellH = h + 2 * kMargin;
    int cx = cursorX;
    // A cell that would cross the right edge starts again at column 0: with the cursor at 1000 and
    // w 30, cellW is 34 and 1034 exceeds 1024.
    if (cx + cellW > width)
        cx = 0;
    // The cell rests on the highest column it spans, so it cannot overlap an earlier one; space
    // below it over lower columns is given up.
    int top = 0;
    for (int i = cx; i < cx + cellW; ++i)
        top = std::max(top, skyline[size_t(i)]);
    if (top + cellH > height) {
        const int grown = height * 2;
        if (grown > kMaxHeight || top + cellH > grown)
            return false;
        // Only the height grows, so adding zeroed rows at the end leaves each stored texel at its
        // offset and earlier glyph positions stay valid.
        bitmap.resize(size_t(width) * size_t(grown), 0);
        height = grown;
    }
    cursorX = cx;
    rowTop = top;
    for (int i = cx; i < cx + cellW; ++i)
        skyline[size_t(i)] = top + cellH;

    const int px = cx + kMargin;
    const int py = top + kMargin;
    const int bpp = image.bytesPerPixel;
    for (int row = 0; row < h; ++row) {
        const uint8_t* src = image.Row(y + row) + int64_t(x) * bpp;
        uint8_t* dst = bitmap.data() + (size_t(py + row) * size_t(width) + size_t(px));
        for (int col = 0; col < w; ++col)
            dst[col] = src[int64_t(col) * bpp];
    }
    MarkDirty(cx, top, cx + cellW, top + cellH);
    cursorX += cellW;
    if (position)
        *position = LRV_Vec2i(px, py);
    return true;
}

void UI_GlyphAtlas::Upload()
{
    if (!HasDirtyRows())
        return;
    const bool fresh = texture.id == 0 || texture.size[0] != width || texture.size[1] != height;
    if (fresh) {
        const int size[3] = {width, height, 1};
        texture.SetImage(GL_TEXTURE_2D, GL_R8, size, GL_RED, GL_UNSIGNED_BYTE, nullptr);
        // New storage has no defined contents, so every row must be sent, not just the changed
        // ones.
        MarkDirty(0, 0, width, height);
    }
    const int y0 = std::max(dirtyMin.y(), 0);
    const int y1 = std::min(dirtyMax.y(), height);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    if (y1 > y0) {
        const int offset[3] = {0, y0, 0};
        const int size[3] = {width, y1 - y0, 1};
        texture.SetSubImage(offset, size, GL_RED, GL_UNSIGNED_BYTE, bitmap.data() + size_t(y0) * size_t(width));
    }
    UploadSmallerLevels(fresh, y0, y1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    dirtyMin = LRV_Vec2i(INT_MAX, INT_MAX);
    dirtyMax = LRV_Vec2i(INT_MIN, INT_MIN);
}

// The levels are made here, not by glGenerateMipmap: a software rasteriser
// renders those with blit programs that it compiles on first use, which cost
// the first frame of the program more than all of its own programs.
void UI_GlyphAtlas::UploadSmallerLevels(bool fresh, int y0, int y1)
{
    int levels = 0;
    // A 1024 x 512 atlas gets 10 levels, 512 x 256 down to 1 x 1; the mipmap filter set in Upload
    // needs the full chain.
    while ((width >> levels) > 1 || (height >> levels) > 1)
        ++levels;
    smallerLevels.resize(size_t(levels));
    const uint8_t* src = bitmap.data();
    int sw = width, sh = height;
    for (int level = 1; level <= levels; ++level) {
        const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        std::vector<uint8_t>& dst = smallerLevels[size_t(level - 1)];
        if (fresh || dst.size() != size_t(w) * size_t(h))
            dst.assign(size_t(w) * size_t(h), 0);
        // The rows of this level that take a changed row of the one above.
        y0 = y0 / 2;
        // The start rounds down and the end up: changed rows 5 to 7 (y0 5, y1 8) give y0 2 and y1
        // 4, whose rows 2 and 3 read rows 4 to 7.
        y1 = std::min((y1 + 1) / 2, h);
        for (int y = y0; y < y1; ++y) {
            const uint8_t* r0 = src + size_t(std::min(2 * y, sh - 1)) * size_t(sw);
            const uint8_t* r1 = src + size_t(std::min(2 * y + 1, sh - 1)) * size_t(sw);
            uint8_t* out = dst.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                const int a = std::min(2 * x, sw - 1), b = std::min(2 * x + 1, sw - 1);
                // Adding 2 rounds to nearest: 10, 10, 11, 11 sum to 42 and give 11, not 10.
                out[x] = uint8_t((r0[a] + r0[b] + r1[a] + r1[b] + 2) / 4);
            }
        }
        if (fresh)
            glTexImage2D(GL_TEXTURE_2D, level, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, dst.data());
        else if (y1 > y0)
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, y0, w, y1 - y0, GL_RED, GL_UNSIGNED_BYTE,
                            dst.data() + size_t(y0) * size_t(w));
        src = dst.data();
        sw = w;
        sh = h;
    }
}

// The CPU bitmap, skyline and cursor stay, so positions handed out by Allocate remain valid in the
// next texture.
void UI_GlyphAtlas::DropTexture()
{
    texture.Release();
    MarkDirty(0, 0, width, height);
}

void UI_GlyphAtlas::ForgetTexture()
{
    texture = R_Texture();
    MarkDirty(0, 0, width, height);
}
