#pragma once

// Shared set-up of the font and text tests: a clean font table and atlas,
// FreeType started and DejaVu (Debian's fonts-dejavu-core) in the slots asked for.

#include <gtest/gtest.h>

#include <string>

#include "ui/font.h"
#include "ui/glyph_atlas.h"
#include "ui/locale.h"

inline const std::string kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";
inline const std::string kDejaVuSans = kDejaVuDir + "DejaVuSans.ttf";
inline const std::string kDejaVuMono = kDejaVuDir + "DejaVuSansMono.ttf";

class UIFonts : public testing::Test {
protected:
    void SetUp() override
    {
        ResetFonts();
        ASSERT_TRUE(table().InitFreeType());
        table().SetSlotCount(UI_FONT_SLOT_COUNT);
    }
    void TearDown() override
    {
        ResetFonts();
        UI_LocaleTable::Get().table.clear();
    }
    static void ResetFonts()
    {
        UI_FontTable::Get().Release();
        UI_GlyphAtlas::Get().Reset();
    }
    static UI_FontTable& table() { return UI_FontTable::Get(); }
    static UI_GlyphAtlas& atlas() { return UI_GlyphAtlas::Get(); }
    void LoadSans(int slot = 0) { table().LoadFont(slot, kDejaVuSans, LRV_Vec2f(1, 1), false); }
};
