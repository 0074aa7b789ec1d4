/*
 * Sets up the UI's dictionary and fonts from one configuration file. LoadLocale parses the file
 * and loads the dictionary if one is named, then sizes the font table and starts FreeType before
 * it walks the slots. A font whose key is present is loaded first, and the characters its table
 * row asks for are cached after that.
 */
#include "editor/load_locale.h"

#include "base/file.h"
#include "base/log.h"
#include "base/text.h"
#include "base/tree_document.h"
#include "editor/config_value.h"
#include "editor/editor_globals.h"
#include "ui/font.h"
#include "ui/locale.h"

namespace {

// Printable ASCII and the Latin-1 letters and signs.
std::string CharacterRange(char32_t first, char32_t last)
{
    std::string out;
    for (char32_t c = first; c <= last; ++c) {
        if (c < 0x80) {
            out += char(c);
        } else {
            // Two bytes of UTF-8 are enough below U+0800: U+00E9 becomes C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// One row per slot. The row's position is the slot number passed to the font table, so reordering
// rows moves fonts to other slots.
struct FontKey {
    const char* key;
    bool monospace;
    bool ascii;  // render U+0020..U+007E ahead
    bool latin1; // render U+00A1..U+00FF ahead
    bool letterA;
};

// In slot order.
constexpr FontKey kFontKeys[UI_FONT_SLOT_COUNT] = {
    {"font_std", false, true, true, false},   {"font_mono", true, true, false, false},
    {"font_utf", false, true, true, false},   {"font_symbol", false, false, false, false},
    {"font_icon", false, false, false, false}, {"font_user0", false, false, false, true},
    {"font_user1", false, false, false, true}, {"font_user2", false, false, false, true},
};

} // namespace

void LoadLocale(const std::string& path)
{
    std::vector<char> text;
    if (!ReadWholeFile(&text, path)) {
        LogError("failed to load locale file: %s", EscapeLineBreaks(path).c_str());
        return;
    }
    LRV_TreeDoc doc;
    doc.Parse(text.data());
    const LRV_TreeNode root = doc.Root();

    std::string dict;
    if (GetConfigString(root.FindChild("dict"), &dict))
        ExpandRootPath(g_editorGlobals, dict);
    if (!dict.empty())
        UI_LocaleTable::Get().Load(dict);

    UI_FontTable& fonts = UI_FontTable::Get();
    fonts.SetSlotCount(UI_FONT_SLOT_COUNT);
    fonts.InitFreeType(); // prints its own error; bitmap fonts still load

    const std::string ascii = CharacterRange(0x20, 0x7E);
    const std::string latin1 = CharacterRange(0xA1, 0xFF);
    for (int slot = 0; slot < UI_FONT_SLOT_COUNT; ++slot) {
        const FontKey& k = kFontKeys[slot];
        const LRV_TreeNode entry = root.FindChild(k.key);
        // A missing key skips its slot and the remaining fonts still load.
        if (entry.IsNil())
            continue;
        std::string fontPath;
        if (GetConfigString(entry.FindChild("path"), &fontPath))
            ExpandRootPath(g_editorGlobals, fontPath);
        // Stays at 1 by 1 when the entry has no scale.
        float scale[2] = {1.0f, 1.0f};
        std::string scaleText;
        if (GetConfigString(entry.FindChild("scale"), &scaleText))
            ParseVec2(scaleText, scale);
        fonts.LoadFont(slot, fontPath, LRV_Vec2f(scale[0], scale[1]), k.monospace);
        // The glyphs are cached after LoadFont because they are rendered from the slot's font.
        if (k.ascii)
            fonts.CacheGlyphs(slot, ascii);
        if (k.latin1)
            fonts.CacheGlyphs(slot, latin1);
        if (k.letterA)
            fonts.CacheGlyphs(slot, "A");
    }
}
