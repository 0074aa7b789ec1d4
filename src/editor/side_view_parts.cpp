/*
 * Supplies text style, minimum size and press handling to views. A press goes through Take, then
 * Drag on each move, until Release or a long enough drag ends the hold.
 */
#include "editor/side_view_parts.h"

#include "ui/event.h"
#include "ui/view.h"

#include <algorithm>

UI_TextStyle SideViewTextStyle(float size, int font, const LRV_RGBA8& colour, int halign)
{
    UI_TextStyle s;
    s.size = LRV_Vec2f(size, size);
    s.halign = halign;
    s.valign = 2;
    s.font = font;
    s.color = colour;
    return s;
}

LRV_Vec2f SideViewMinSize(UI_View& view, const LRV_Vec2f& content)
{
    if (view.hidden)
        return LRV_Vec2f(0, 0);
    // The qualified call bypasses an override, so a view's own GetMinSize can call this without
    // recursing.
    const LRV_Vec2f own = view.UI_View::GetMinSize();
    return LRV_Vec2f(std::max(own.x(), content.x()), std::max(own.y(), content.y()));
}

bool QD_HeldPress::Take(const OS_MouseState& mouse)
{
    if (held)
        return false;
    held = true;
    press = mouse;
    return true;
}

bool QD_HeldPress::Drag(UI_View& view, const OS_MouseState& mouse)
{
    constexpr float kDragThreshold = 4;
    if (!held)
        return false;
    // From (10, 10), a move to (13, 12) is about 3.6 and stays held; (14, 10) is exactly 4 and
    // goes to the parent.
    if ((mouse.position - press.position).Length() < kDragThreshold)
        return true;
    // Cleared before the event is sent, so code run by SendUp already finds the hold ended.
    held = false;
    if (view.parent) {
        UI_MouseEvent down(UI_EventKind::LeftDown, press);
        view.parent->SendUp(&down);
    }
    return false;
}

bool QD_HeldPress::Release()
{
    const bool was = held;
    held = false;
    return was;
}
