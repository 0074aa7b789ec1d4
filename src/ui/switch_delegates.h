#pragma once

// What a switch's change does and how it looks.
//
// UI_SwitchControlDelegate_Cmd runs "onClick" + " 1" / " 0", or without
// "onClick" the "onSelect" / "onDeselect" line, at every change (not at
// start-up). UI_SwitchControlDelegate_Panel shows and hides other views to
// match the switch, at start-up too: "toggle" names views whose hidden flag
// flips at each change; else "view" names views shown while the switch is on;
// else "path" (n, count), default (0, 1): from the switch up n parents, then
// count places along that view's siblings (0: the view itself) is the view
// shown while on; by default the switch's next sibling.
//
// UI_SwitchRenderDelegate_Text draws the box style and "text" (on) or "text2"
// (off, falling back to "text") by "style": 0 suffixes "-d" disabled, "-s"
// on, "-h" hovered; 1 the box by pressed or hovered and the text by on or
// hovered; -2 a disclosure arrow (down while on, right while off) in the
// symbol font before the label and no box, hit only on arrow and label; any
// other "-d", "-s" pressed, "-h".

#include <string>

#include "ui/delegate.h"
#include "ui/styles.h"
#include "ui/switch.h"

class UI_SwitchControlDelegate : public UI_Delegate<UI_Switch> {
public:
    // At the Init event; nothing here.
    virtual void OnInit() {}
    // After each change of the switch's value; nothing here.
    virtual void OnValueChanged() {}
};

class UI_SwitchControlDelegate_Cmd : public UI_SwitchControlDelegate {
public:
    void OnValueChanged() override;
};

class UI_SwitchControlDelegate_Panel : public UI_SwitchControlDelegate {
public:
    void OnInit() override { OnValueChanged(); }
    void OnValueChanged() override;
};

class UI_SwitchRenderDelegate : public UI_RenderDelegate<UI_Switch> {
public:
    // The part of frame that reacts to the mouse; all of it here.
    virtual LRV_Rect GetHitRect(const LRV_Rect& frame) { return frame; }
};

class UI_SwitchRenderDelegate_Text : public UI_SwitchRenderDelegate {
public:
    static constexpr int kDisclosureStyle = -2;

    UI_SwitchRenderDelegate_Text();
    void SetAttributes(const LRV_Dict& attributes) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;
    LRV_Rect GetHitRect(const LRV_Rect& frame) override;

    int style = 0;
    std::string text;
    std::string text2;
    UI_BoxStyle box;
    UI_TextStyle textStyle;
    const char* lastBoxSuffix = nullptr;
    const char* lastTextSuffix = nullptr;

private:
    const std::string& Label() const;
};
