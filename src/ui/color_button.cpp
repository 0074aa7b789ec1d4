/*
 * Runs a colour swatch that also picks colours from the screen. A press copies value into preview
 * and opens the menu, a drag updates preview, and the release hands it to SetValue, which
 * publishes it and runs the command only for a changed colour. Draw shows preview while pressed
 * and value otherwise.
 */
#include "ui/color_button.h"

#include <algorithm>

#include "base/text.h"
#include "ui/batch.h"
#include "ui/rect.h"
#include "ui/window.h"

const LRV_ClassInfo UI_ColorButton::classInfo{"UI_ColorButton", &UI_View::classInfo};

namespace {

bool SameRGB(const LRV_RGBA8& a, const LRV_RGBA8& b)
{
    // Alpha is left out, so colours that differ only in alpha count as equal.
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

} // namespace

void UI_ColorButton::SetAttributes(const LRV_Dict& attrs)
{
    UI_View::SetAttributes(attrs);
    std::string s;
    LRV_RGBA8 c;
    // "value" is tried only when "bgColor" is missing or does not parse. c is used only when one
    // of them succeeded.
    const bool read = (TryGetDictValue(attrs, "bgColor", &s) && ParseColor(s, &c)) ||
                      (TryGetDictValue(attrs, "value", &s) && ParseColor(s, &c));
    if (read && !SameRGB(c, value)) {
        value = c;
        SetNeedsDisplay();
    }
    GetDictFloat(attrs, "radius", &radius);
    GetDictInt(attrs, "corner", &corner);
    GetDictFloat(attrs, "border", &border);
    float offset[2];
    if (TryGetDictValue(attrs, "menuOffset", &s) && ParseVec2(s, offset))
        menuOffset = LRV_Vec2f(offset[0], offset[1]);
}

void UI_ColorButton::SetValue(const LRV_RGBA8& colour)
{
    if (SameRGB(colour, value))
        return;
    // Stored before publishing, so the same colour coming back through SetAttributes is found
    // equal and changes nothing.
    value = colour;
    SetNeedsDisplay();
    const std::string text = ColorToText(colour);
    SetAttribute("value", text);
    const std::string& onChange = GetDictValue(attributes, "onChange");
    if (!onChange.empty())
        RunCommand(onChange + " " + text);
}

void UI_ColorButton::OpenMenu()
{
    UI_View* root = window ? window->GetRoot() : nullptr;
    if (!root)
        return;
    UI_View* popup = UI_View::ShowPopup(root, LRV_Vec2f(frame.x1 + menuOffset.x(), frame.y1 + menuOffset.y()),
                                        GetDictValue(attributes, "menu"));
    if (!popup)
        return;
    // The popup may be the box itself or hold it further down; with neither it still opens, just
    // not connected to the swatch.
    UI_View* box = popup->name == "rgbBox" ? popup : UI_View::FindView(popup, "rgbBox", &UI_View::classInfo);
    if (!box)
        return;
    const std::string& key = GetDictValue(bindings, "value");
    box->Bind("value", key);
    // Unbound, the box starts from the colour shown here (a quiet update: no
    // command runs), not from whatever it showed last.
    if (key.empty())
        box->SetAttributes(LRV_Dict{{"value", ColorToText(value)}});
}

bool UI_ColorButton::OnLeftDown(const OS_MouseState&)
{
    if (pressed)
        return false;
    pressed = true;
    SetNeedsDisplay();
    // A release without a drag passes this to SetValue, which finds no change as long as value has
    // stayed the same.
    preview = value;
    OpenMenu();
    return true;
}

bool UI_ColorButton::OnLeftDrag(const OS_MouseState& m)
{
    if (!pressed)
        return false;
    // Dragging back onto the swatch cancels the pick by restoring value.
    if (UI_RectContains(frame, m.position)) {
        preview = value;
    } else if (window) {
        LRV_RGBA8 c;
        window->GetScreenPixel(c, m.position);
        // A pixel with zero alpha is not taken, and preview keeps its last colour.
        if (c.a != 0)
            preview = c;
    }
    SetNeedsDisplay();
    return true;
}

bool UI_ColorButton::OnLeftUp(const OS_MouseState&)
{
    if (!pressed)
        return false;
    SetValue(preview);
    pressed = false;
    SetNeedsDisplay();
    return true;
}

bool UI_ColorButton::OnRightUp(const OS_MouseState&)
{
    // The event is consumed either way. The window's pressed view is checked because this class's
    // own flag follows the left button only.
    if (window && window->pressed == this)
        OpenMenu();
    return true;
}

void UI_ColorButton::Draw(UI_Batch& batch, const LRV_Rect&)
{
    if (hidden)
        return;
    const LRV_RGBA8 shown = pressed ? preview : value;
    if (border > 0) {
        batch.FillRect(LRV_RGBA8(255, 255, 255, 255).ToWord(), frame, corner, radius);
        const LRV_Rect inner{frame.x0 + border, frame.y0 + border, frame.x1 - border, frame.y1 - border};
        // A radius of 5 with a border of 2 leaves 3 inside; a border wider than the radius gives
        // square inner corners instead of a negative radius.
        batch.FillRect(shown.ToWord(), inner, corner, std::max(radius - border, 0.0f));
    } else {
        batch.FillRect(shown.ToWord(), frame, corner, radius);
    }
}
