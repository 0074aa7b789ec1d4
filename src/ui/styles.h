#pragma once

// The two small records through which widgets read their look from their
// attributes. Readers leave fields whose key is absent (or unreadable)
// unchanged. A state suffix ("-d" disabled, "-h" hovered, "-s" selected or
// pressed) makes each key be looked up with the suffix first, then plain.

#include <string>

#include "base/dict.h"
#include "base/vec.h"

struct UI_BoxStyle {
    LRV_RGBA8 bgColor;  // "bgColor"; transparent draws nothing
    int corner = 0;     // "corner": mask of rounded corners (1 BL, 2 BR, 4 TL, 8 TR)
    float radius = 0;   // "radius"
    float outline = 0;  // "outline": above 0 only a border band this wide

    void Read(const LRV_Dict& attributes, const std::string& suffix = std::string());
};

struct UI_TextStyle {
    LRV_Vec2f size;      // "textSize": glyph height and em width in points (one number sets both)
    int halign = 2;      // "textAlign": 1 left, 2 centre, 3 right
    int valign = 2;      // set by the owning widget: 1 bottom, 2 centre, 3 top
    LRV_RGBA8 color;     // "textColor"; alpha 0 draws nothing
    int font = 0;        // "textFont": font slot (the loader turns words into numbers)
    float border = 0;    // "border": left and right inset of the text rectangle
    LRV_Vec2f offset;    // "textOffset"

    void Read(const LRV_Dict& attributes, const std::string& suffix = std::string());
};

// State suffixes of look keys. Widgets remember which one their colours were
// last looked up with (pointer comparison), so these are the one copy.
inline constexpr const char* UI_SUFFIX_NONE = "";
inline constexpr const char* UI_SUFFIX_DISABLED = "-d";
inline constexpr const char* UI_SUFFIX_HOVERED = "-h";
inline constexpr const char* UI_SUFFIX_SELECTED = "-s";

// The colour of key + suffix, else of key; transparent when neither reads.
LRV_RGBA8 UI_GetStateColor(const LRV_Dict& attributes, const char* key, const char* suffix);

// The value of key + suffix, else of key; false when neither is present.
bool UI_GetStateValue(const LRV_Dict& attributes, const std::string& key, const std::string& suffix,
                      std::string* out);
