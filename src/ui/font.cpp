/*
 * Turns font files into glyphs in the shared atlas. The table holds numbered slots, each filled
 * from a PNG grid of 32-pixel cells or from a FreeType face over bytes in memory, which slots may
 * share. CacheGlyphs picks the font for a slot and adds the characters that have no glyph yet.
 * InitFreeType must come before FreeType fonts and SetSlotCount before any load; Release undoes
 * both, so they are needed again after it.
 */
#include "ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>

#include "base/file.h"
#include "base/file_safety/file_identity.h"
#include "base/log.h"
#include "base/path.h"
#include "base/png.h"
#include "base/text.h"
#include "ui/glyph_atlas.h"

namespace {

constexpr int kBitmapCell = 32;
constexpr int kFreeTypePixelHeight = 32;
constexpr unsigned kMaxGlyphSide = 65535;

int16_t ToInt16(long v)
{
    return int16_t(std::clamp<long>(v, INT16_MIN, INT16_MAX));
}

// The slot now holds a font read from path.
void MarkLoaded(UI_Font& font, const std::string& path, const LRV_Vec2f& scale, bool zeroAsO, bool isBitmap)
{
    font.path = path;
    font.baseSize = float(kFreeTypePixelHeight);
    font.scale = scale;
    font.zeroAsO = zeroAsO;
    font.isBitmap = isBitmap;
    font.loaded = true;
}

void DoneFace(UI_Font& font)
{
    // The face goes before the bytes: FreeType reads a memory font in place, so the buffer must
    // outlive the face. Other slots sharing the bytes keep them through their own pointers.
    if (font.face) {
        FT_Done_Face(font.face);
        font.face = nullptr;
    }
    font.data.reset();
    font.stamp = LRV_FileIdentity();
}

} // namespace

bool UI_CopyGlyphBitmap(const FT_Bitmap_& bitmap, LRV_Image* out)
{
    const unsigned w = bitmap.width;
    const unsigned h = bitmap.rows;
    // A blank such as a space has no pixels but still counts as a success, so its advance gets
    // cached.
    if (w == 0 || h == 0) {
        out->Clear();
        return true;
    }
    if (w > kMaxGlyphSide || h > kMaxGlyphSide || !bitmap.buffer)
        return false;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return false;
    const long absPitch = std::labs(long(bitmap.pitch));
    // The fewest bytes a row can take: mono packs eight pixels to a byte, so 10 pixels need (10 +
    // 7) / 8 = 2.
    const long rowBytes = mono ? long((w + 7) / 8) : long(w);
    if (absPitch < rowBytes)
        return false; // a pitch that cannot hold a row
    out->Reset(int(w), int(h), LRV_IMAGE_GREY8);
    if (!out->pixels)
        return false;
    // A negative pitch stores the rows bottom-up: the top row comes last.
    const uint8_t* top = bitmap.pitch >= 0 ? bitmap.buffer : bitmap.buffer + absPitch * long(h - 1);
    const int grays = bitmap.num_grays > 1 ? bitmap.num_grays : 256;
    for (unsigned r = 0; r < h; ++r) {
        // With h = 3 and pitch -4, top is buffer + 8 and the rows are read at offsets 8, 4 and 0.
        const uint8_t* src = top + long(r) * long(bitmap.pitch);
        uint8_t* dst = out->Row(int(r));
        for (unsigned c = 0; c < w; ++c) {
            // Mono bits run from the high bit: column 10 is byte 1, mask 0x20. Grey with fewer
            // levels is stretched to 255: level 2 of 5 gives 2 * 255 / 4 = 127.
            if (mono)
                dst[c] = (src[c >> 3] & (0x80u >> (c & 7))) ? 255 : 0;
            else
                dst[c] = grays == 256 ? src[c] : uint8_t(std::min(255, src[c] * 255 / (grays - 1)));
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// One slot

UI_Font::UI_Font() = default;

void UI_Font::CacheGlyphsFreeType(const std::u16string& text)
{
    if (!UI_FontTable::Get().freeTypeReady || !face)
        return;
    UI_GlyphAtlas& atlas = UI_GlyphAtlas::Get();
    LRV_Image rendered;
    for (char16_t c : text) {
        if (c == 0 || FindGlyph(uint16_t(c)))
            continue;
        // The shape may come from 'O', but the glyph is still stored under the code of '0'.
        const FT_ULong ch = (zeroAsO && c == u'0') ? FT_ULong('O') : FT_ULong(c);
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0)
            continue; // tried again next time
        const FT_GlyphSlot slot = face->glyph;
        if (!UI_CopyGlyphBitmap(slot->bitmap, &rendered))
            continue;
        LRV_Vec2i position(0, 0);
        // No entry is made until rendering and placing have both worked, so a failed character is
        // tried again on the next call. An empty bitmap takes no atlas space and keeps position
        // (0, 0).
        if (rendered.width > 0 && rendered.height > 0 &&
            !atlas.Allocate(0, 0, rendered.width, rendered.height, rendered, &position))
            continue;
        UI_Glyph& g = glyphs.Entry(uint16_t(c));
        g.code = uint16_t(c);
        g.atlasX = ToInt16(position.x());
        g.atlasY = ToInt16(position.y());
        g.width = ToInt16(rendered.width);
        g.height = ToInt16(rendered.height);
        g.offsetX = ToInt16(-long(slot->bitmap_left));
        g.top = ToInt16(slot->bitmap_top);
        // FreeType gives the advance in 64ths of a pixel: 1184 / 64 = 18.5.
        g.advance = float(slot->advance.x) / 64.0f;
    }
}

void UI_Font::CacheGlyphsBitmap(const std::u16string& text)
{
    const int cellsPerRow = image.width / kBitmapCell;
    if (cellsPerRow < 1)
        return;
    UI_GlyphAtlas& atlas = UI_GlyphAtlas::Get();
    for (char16_t c : text) {
        if (c == 0 || FindGlyph(uint16_t(c)))
            continue;
        // The image is a grid indexed by character code: 512 pixels wide means 16 cells a row, so
        // 'A' (65) is column 1, row 4, at pixel (32, 128).
        const int column = int(c) % cellsPerRow;
        const int row = int(c) / cellsPerRow;
        LRV_Vec2i position;
        if (!atlas.Allocate(column * kBitmapCell, row * kBitmapCell, kBitmapCell, kBitmapCell, image, &position))
            continue;
        UI_Glyph& g = glyphs.Entry(uint16_t(c));
        g.code = uint16_t(c);
        g.atlasX = ToInt16(position.x());
        g.atlasY = ToInt16(position.y());
        g.width = kBitmapCell;
        g.height = kBitmapCell;
        g.offsetX = 0;
        g.top = kBitmapCell;
        g.advance = float(kBitmapCell);
    }
}

// ---------------------------------------------------------------------------
// The table

UI_FontTable& UI_FontTable::Get()
{
    static UI_FontTable table;
    return table;
}

bool UI_FontTable::InitFreeType()
{
    if (freeTypeReady)
        return true;
    FT_Library lib = nullptr;
    freeTypeReady = FT_Init_FreeType(&lib) == 0;
    library = freeTypeReady ? lib : nullptr;
    if (!freeTypeReady)
        LogError("[Font] could not init freetype library");
    return freeTypeReady;
}

void UI_FontTable::SetSlotCount(int count)
{
    count = std::max(count, 0);
    // Dropped slots give up their faces while they still exist. Don't hold pointers from GetFont
    // across this call, as resizing may move the slots.
    for (size_t i = size_t(count); i < fonts.size(); ++i)
        DoneFace(fonts[i]);
    fonts.resize(size_t(count));
}

void UI_FontTable::LoadFont(int slot, const std::string& path, const LRV_Vec2f& scale, bool zeroAsO)
{
    if (path.empty() || slot < 0 || slot >= int(fonts.size()))
        return;
    if (HasFileExtension(path, "png")) {
        LRV_Image source;
        if (!ReadPNG(path.c_str(), &source)) {
            LogError("[Font] failed to read font image: %s", EscapeLineBreaks(path).c_str());
            return;
        }
        const int w = source.width, h = source.height;
        if (w <= 0 || h <= 0 || w % kBitmapCell != 0 || h % kBitmapCell != 0 || !source.pixels)
            return;
        UI_Font& font = fonts[size_t(slot)];
        // The slot is first touched here: an unreadable image, or one not made of whole 32-pixel
        // cells, has already returned and left the old font in place.
        DoneFace(font);
        font.image.Reset(w, h, LRV_IMAGE_GREY8);
        if (!font.image.pixels)
            return;
        // The first channel of each pixel; of 16-bit samples the high byte.
        const bool wide = source.bytesPerChannel == 2;
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = source.Row(y);
            uint8_t* dst = font.image.Row(y);
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = src + int64_t(x) * source.bytesPerPixel;
                // Wide samples are read low byte first: bytes 34 12 make 0x1234, and the shift
                // leaves 0x12.
                dst[x] = wide ? uint8_t(((p[0] | (p[1] << 8)) >> 8)) : p[0];
            }
        }
        MarkLoaded(font, path, scale, zeroAsO, true);
        return;
    }
    if (!freeTypeReady)
        return;
    // The locale names one file for several slots: read once while it stays
    // as it was.
    const LRV_FileIdentity stamp = StampOfFile(path);
    for (const UI_Font& other : fonts)
        if (stamp.exists && other.data && other.path == path && other.stamp == stamp) {
            const std::shared_ptr<const std::vector<uint8_t>> shared = other.data;
            AdoptFreeTypeFont(slot, path, shared, scale, zeroAsO);
            fonts[size_t(slot)].stamp = stamp;
            return;
        }
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(&bytes, path)) {
        LogError("[Font] failed to read freetype font: %s", EscapeLineBreaks(path).c_str());
        return;
    }
    bytes.pop_back(); // the terminating zero ReadWholeFile adds
    LoadFreeTypeFont(slot, path, std::move(bytes), scale, zeroAsO);
    // Set last, since adopting clears the slot's stamp through DoneFace. It was taken before the
    // read, so if the file changed in between, the stamp no longer matches and a later load reads
    // the file again.
    fonts[size_t(slot)].stamp = stamp;
}

void UI_FontTable::LoadFreeTypeFont(int slot, const std::string& path, std::vector<uint8_t> bytes,
                                    const LRV_Vec2f& scale, bool zeroAsO)
{
    if (!freeTypeReady || slot < 0 || slot >= int(fonts.size()))
        return;
    // The locale loads one file into several slots: they share its bytes.
    std::shared_ptr<const std::vector<uint8_t>> data;
    // Compares contents, not paths, so equal bytes from another file are shared too. The new bytes
    // are kept just when nothing matches.
    for (const UI_Font& other : fonts)
        if (other.data && *other.data == bytes) {
            data = other.data;
            break;
        }
    if (!data)
        data = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    AdoptFreeTypeFont(slot, path, std::move(data), scale, zeroAsO);
}

void UI_FontTable::AdoptFreeTypeFont(int slot, const std::string& path,
                                     std::shared_ptr<const std::vector<uint8_t>> data, const LRV_Vec2f& scale,
                                     bool zeroAsO)
{
    // Callers have checked the slot and that FreeType is ready. The data parameter holds its own
    // share, so the bytes survive DoneFace even when a slot is reloaded from its own data.
    UI_Font& font = fonts[size_t(slot)];
    DoneFace(font);
    // Stays false until the face opens, so after a failure ResolveFont passes over this slot.
    font.loaded = false;
    font.data = std::move(data);
    FT_Face face = nullptr;
    if (font.data->empty() ||
        FT_New_Memory_Face(library, font.data->data(), FT_Long(font.data->size()), 0, &face) != 0) {
        LogError("[Font] Failed to load freetype font");
        font.data.reset();
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, kFreeTypePixelHeight);
    font.face = face;
    font.image.Clear();
    MarkLoaded(font, path, scale, zeroAsO, false);
}

int UI_FontTable::ResolveFont(int slot) const
{
    // A missing or unloaded slot falls back to slot 0, then to -1: with just slot 0 loaded, asking
    // for 5 or -3 gives 0.
    if (slot >= 0 && slot < int(fonts.size()) && fonts[size_t(slot)].loaded)
        return slot;
    if (!fonts.empty() && fonts[0].loaded)
        return 0;
    return -1;
}

UI_Font* UI_FontTable::GetFont(int slot)
{
    const int s = ResolveFont(slot);
    return s < 0 ? nullptr : &fonts[size_t(s)];
}

void UI_FontTable::CacheGlyphs(int slot, const std::string& utf8)
{
    // This may be the fallback font, and the glyphs then go into slot 0's cache.
    UI_Font* font = GetFont(slot);
    if (!font)
        return;
    const std::u16string text = Utf8ToWide(utf8);
    if (font->isBitmap)
        font->CacheGlyphsBitmap(text);
    else
        font->CacheGlyphsFreeType(text);
}

void UI_FontTable::Release()
{
    for (UI_Font& font : fonts) {
        DoneFace(font);
        font.path.clear();
        font.image.Clear();
        font.loaded = font.isBitmap = font.zeroAsO = false;
    }
    fonts.clear();
    if (freeTypeReady) {
        // Comes after the faces are gone: FT_Done_FreeType destroys any that are left, and a later
        // FT_Done_Face on one would touch freed memory.
        FT_Done_FreeType(library);
        library = nullptr;
        freeTypeReady = false;
    }
}
