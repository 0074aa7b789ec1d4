#pragma once

// A selectable option (layout word "option"), kept in one selection by the
// option group above it (option_group.h). A press only reports upward
// (UI_Event_OptionSelected, or UI_Event_OptionUnselected for a selected
// option with "switch" set); the group decides and calls SetSelected, which
// runs the option's own command: "onClick" + " 1" / " 0" when "onClick" is
// present, else "onSelect" / "onDeselect". Draws its box style and "text"
// with the state suffix "-s" (selected) or "-h" (hovered) on its colours.
// Read by the group: "select_id".

#include <string>

#include "ui/styles.h"
#include "ui/view.h"

class UI_Option : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    void SetAttributes(const LRV_Dict& attributes) override;
    bool OnMouseEnter(const OS_MouseState& m) override;
    bool OnMouseLeave(const OS_MouseState& m) override;
    bool OnLeftDown(const OS_MouseState& m) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    void SetSelected(bool s);

    int selected = 0;
    int hover = 0;
    int toggles = 0; // "switch": a selected option can be deselected by clicking it
    std::string text;
    UI_BoxStyle background;
    UI_TextStyle textStyle;
    const char* stateSuffix = nullptr; // the suffix the colours were looked up with; null: look again
};
