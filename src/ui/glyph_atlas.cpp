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
    if (cx + cellW > width)
        cx = 0;
    int top = 0;
    for (int i = cx; i < cx + cellW; ++i)
        top = std::max(top, skyline[size_t(i)]);
    if (top + cellH > height) {
        const int grown = height * 2;
        if (grown > kMaxHeight || top + cellH > grown)
            return false;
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
    if (texture.id == 0 || texture.size[0] != width || texture.size[1] != height) {
        const int size[3] = {width, height, 1};
        texture.SetImage(GL_TEXTURE_2D, GL_R8, size, GL_RED, GL_UNSIGNED_BYTE, nullptr);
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
    GLEntryTable::glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    dirtyMin = LRV_Vec2i(INT_MAX, INT_MAX);
    dirtyMax = LRV_Vec2i(INT_MIN, INT_MIN);
}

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
