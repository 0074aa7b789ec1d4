#pragma once

// Pieces the editor's side views share: the text style of their glyphs and
// names, the content-sized minimum, and a held left press that a drag of 4
// points or more hands to the parent view as a fresh press (so that a
// scrolling parent takes the gesture over).

#include "platform/os_window.h"
#include "ui/styles.h"

class UI_View;

// The size of the names in the side views: that of the panels' labels.
inline constexpr float kSideViewTextSize = 13;

// Size by size points, the font slot, the colour, vertically centred.
UI_TextStyle SideViewTextStyle(float size, int font, const LRV_RGBA8& colour, int halign);

// 0 by 0 for a hidden view, else the larger of the view's own minimum and
// the content size per axis.
LRV_Vec2f SideViewMinSize(UI_View& view, const LRV_Vec2f& content);

struct QD_HeldPress {
    // False when a press is already held; else holds this one.
    bool Take(const OS_MouseState& mouse);
    // Not held: false. Under 4 points from the press: true (kept). Else the
    // hold ends, the parent of view receives the press, and false.
    bool Drag(UI_View& view, const OS_MouseState& mouse);
    // True when a press was held (and now is not).
    bool Release();

    bool held = false;
    OS_MouseState press;
};
