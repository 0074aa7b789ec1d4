#pragma once

// A colour swatch (layout word "colpick"): shows one colour, opens the view
// named by "menu" as a popup at its top-right corner on a press (binding the
// popup's "rgbBox" to the setting its own "value" is bound to; unbound, the
// box is given the swatch's colour), and picks the
// colour of the pixel under the pointer when the press is dragged off the
// swatch and released. A change publishes "value" ("%d %d %d") and runs
// "onChange" + " r g b"; attribute updates never run it.
//
// Attribute words: "bgColor" (wins over "value" in one map), "value",
// "radius", "corner", "border" (a white rim this wide), "menuOffset"; read
// when used: "onChange", "menu".

#include "ui/view.h"

class UI_ColorButton : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    void SetAttributes(const LRV_Dict& attributes) override;
    bool OnLeftDown(const OS_MouseState& m) override;
    bool OnLeftDrag(const OS_MouseState& m) override;
    bool OnLeftUp(const OS_MouseState& m) override;
    bool OnRightUp(const OS_MouseState& m) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    // A user's change: publish and run "onChange" when red, green or blue differ.
    void SetValue(const LRV_RGBA8& colour);
    void OpenMenu();

    bool pressed = false;
    LRV_RGBA8 value{255, 255, 255, 255};
    LRV_RGBA8 preview; // shown while pressed
    float border = 0;
    float radius = 1;
    int corner = 0;
    LRV_Vec2f menuOffset{13, 0};
};
