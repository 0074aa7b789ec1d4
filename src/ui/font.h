#pragma once

// The table of font slots: each slot is a FreeType face or a ".png" bitmap
// font (32 x 32 texel cells, code unit c at column c mod (width / 32), row
// c div (width / 32)). Glyphs are looked up by UTF-16 code unit in a table
// per slot (pages of 256 code units, each made when a glyph of it is first
// cached) and rasterised once into the glyph atlas, FreeType
// glyphs at a pixel height of 32 (baseSize). Slot words: "std" 0, "mono" 1,
// "utf" 2, "symbol" 3, "icon" 4, "user0" 5, "user1" 6, "user2" 7. One table
// for the program, used on the UI thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/file_safety/file_identity.h"
#include "base/image.h"
#include "base/vec.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_Bitmap_;

// One atlas glyph; code 0 marks an empty entry.
struct UI_Glyph {
    uint16_t code = 0;
    int16_t atlasX = 0, atlasY = 0; // top-left texel in the atlas
    int16_t width = 0, height = 0;  // bitmap size in texels
    int16_t offsetX = 0;            // minus the left bearing
    int16_t top = 0;                // top bearing above the baseline
    float advance = 0;              // pen advance in texels at baseSize
};

// The glyphs of one slot by code unit: 256 pages of 256 entries, a page made
// when one of its glyphs is first set (a layout uses a few pages of them).
class UI_GlyphTable {
public:
    // The entry of a code unit, or null when its page was never made.
    const UI_Glyph* Find(uint16_t code) const
    {
        const auto& page = m_pages[code >> 8];
        return page ? &(*page)[code & 255] : nullptr;
    }
    // The entry of a code unit, its page made (empty entries) when missing.
    UI_Glyph& Entry(uint16_t code)
    {
        auto& page = m_pages[code >> 8];
        if (!page)
            page = std::make_unique<std::array<UI_Glyph, 256>>();
        return (*page)[code & 255];
    }

private:
    std::array<std::unique_ptr<std::array<UI_Glyph, 256>>, 256> m_pages;
};

constexpr int UI_FONT_SLOT_COUNT = 8;
constexpr int UI_FONT_SYMBOL = 3;
constexpr int UI_FONT_ICON = 4;

class UI_Font {
public:
    UI_Font();
    UI_Font(UI_Font&&) noexcept = default;
    UI_Font& operator=(UI_Font&&) noexcept = default;

    // The glyph of a code unit, or null when it has none.
    const UI_Glyph* FindGlyph(uint16_t code) const
    {
        const UI_Glyph* g = code != 0 ? glyphs.Find(code) : nullptr;
        return g && g->code != 0 ? g : nullptr;
    }
    void CacheGlyphsFreeType(const std::u16string& text);
    void CacheGlyphsBitmap(const std::u16string& text);

    std::string path;
    float baseSize = 1.0f;
    LRV_Vec2f scale{1.0f, 1.0f};
    bool loaded = false;
    bool isBitmap = false;
    bool zeroAsO = false;
    UI_GlyphTable glyphs;
    LRV_Image image;              // bitmap font, one byte per pixel
    FT_FaceRec_* face = nullptr;
    // The font file, kept alive for the face; slots loaded from the same
    // bytes share one copy.
    std::shared_ptr<const std::vector<uint8_t>> data;
    // The file at path as it was when data was read from it (none for bytes
    // handed in): another slot loading it unchanged shares data unread.
    LRV_FileIdentity stamp;
};

class UI_FontTable {
public:
    static UI_FontTable& Get();

    // Starts FreeType; on failure prints "[Font] could not init freetype
    // library" as an error. Sets freeTypeReady.
    bool InitFreeType();
    // Makes the table exactly `count` slots long (new slots empty).
    void SetSlotCount(int count);
    // Loads one slot; nothing for an empty path or a slot outside the table.
    // ".png" (any case) is a bitmap font; anything else goes to FreeType
    // (only when it is started).
    void LoadFont(int slot, const std::string& path, const LRV_Vec2f& scale, bool zeroAsO);
    // The same from the bytes of a FreeType font file.
    void LoadFreeTypeFont(int slot, const std::string& path, std::vector<uint8_t> bytes, const LRV_Vec2f& scale,
                          bool zeroAsO);
    // The slot when it is inside the table and loaded; else 0 when slot 0 is
    // loaded; else -1.
    int ResolveFont(int slot) const;
    // Makes sure every code unit of the UTF-8 text has its atlas glyph in the
    // slot that ResolveFont gives.
    void CacheGlyphs(int slot, const std::string& utf8);
    // The resolved slot's font, or null.
    UI_Font* GetFont(int slot);
    // Faces done, slots destroyed, FreeType done. The atlas keeps its pixels.
    void Release();

    std::vector<UI_Font> fonts;
    FT_LibraryRec_* library = nullptr;
    bool freeTypeReady = false;

private:
    // The slot (inside the table) made a face of the bytes given.
    void AdoptFreeTypeFont(int slot, const std::string& path, std::shared_ptr<const std::vector<uint8_t>> data,
                           const LRV_Vec2f& scale, bool zeroAsO);
};

// A rendered FreeType bitmap as one byte per pixel, top row first, read row
// by row through the bitmap's pitch (negative for bitmaps stored bottom-up).
// Grey bitmaps are copied, 1-bit bitmaps expanded to 0 and 255; other pixel
// modes give false. An empty bitmap gives an empty image and true.
bool UI_CopyGlyphBitmap(const FT_Bitmap_& bitmap, LRV_Image* out);
