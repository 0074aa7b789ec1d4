#pragma once

// The passive text widgets. UI_Label (layout word "label") shows "text" (or,
// when the same map has no "text", "value", so a label can be bound to a
// setting) over its box style, with markup. UI_Hint ("hint") shows, at each
// tick while visible, the "hint" attribute of the view under the mouse or of
// its nearest ancestor that has one; its class record names UI_View as its
// parent, so searches for labels do not find hints.
//
// A label is at least as wide as its text needs to show whole (a box then
// gives it that room); its height is its own. A hint's text follows the
// mouse and must not move the layout: a hint is as large as it is set, and
// so is a label marked "fixed : '1'" (a file's name, whose length has no
// bound, rather than widening the window shows the beginning that fits
// followed by an ellipsis).

#include <string>

#include "ui/styles.h"
#include "ui/view.h"

class UI_Label : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    void SetAttributes(const LRV_Dict& attributes) override;
    LRV_Vec2f GetMinSize() override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;
    // The characters drawn: the shown text (markup resolved), or for a fixed
    // label too narrow for it the longest beginning that fits with "\u2026"
    // after it (only the ellipsis when nothing more fits).
    std::u16string DrawnText() const;

    std::string text;
    bool fixed = false; // keeps its set size whatever its text
    UI_BoxStyle background;
    UI_TextStyle textStyle;
};

class UI_Hint : public UI_Label {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    LRV_Vec2f GetMinSize() override { return UI_View::GetMinSize(); }
    void OnTick(double now, double previous) override;
};
