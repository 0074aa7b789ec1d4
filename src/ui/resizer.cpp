/*
 * Turns mouse events on a handle into BeginDrag, Drag and EndDrag calls of a control delegate, and
 * keeps the hover state and window cursor in step. The dragging flag links the handlers: it is set
 * when the delegate accepts the press, freezes the hover state during the drag, and is cleared on
 * release. Drawing is left to the render delegate.
 */
#include "ui/resizer.h"

#include "base/text.h"
#include "ui/rect.h"
#include "ui/window.h"

const LRV_ClassInfo UI_Resizer::classInfo{"UI_Resizer", &UI_View::classInfo};

UI_Resizer::UI_Resizer() = default;
UI_Resizer::~UI_Resizer() = default;

namespace {

void SetWindowCursor(UI_View* v, OS_CursorShape shape)
{
    if (v->window)
        v->window->SetCursor(shape);
}

OS_CursorShape SizingCursor(int axis)
{
    return axis == 0 ? OS_CursorShape::SizeWE : OS_CursorShape::SizeNS;
}

} // namespace

void UI_Resizer::SetAttributes(const LRV_Dict& map)
{
    UI_View::SetAttributes(map);
    std::string text;
    int v;
    if (TryGetDictValue(map, "axis", &text) && ParseInt(text, &v))
        axis = v == 0 ? 0 : 1;
    if (TryGetDictValue(map, "dir", &text) && ParseInt(text, &v))
        dir = v < 0 ? -1 : 1;
    // The delegates read their own words from the same map, so they must be installed before this
    // call to get them.
    if (controlDelegate)
        controlDelegate->SetAttributes(map);
    if (renderDelegate)
        renderDelegate->SetAttributes(map);
}

void UI_Resizer::UpdateHover(const LRV_Vec2f& point)
{
    if (dragging)
        return;
    const bool inside = UI_RectContains(frame, point);
    if (inside == hover)
        return;
    hover = inside;
    SetWindowCursor(this, inside ? SizingCursor(axis) : OS_CursorShape::Arrow);
    SetNeedsDisplay();
}

bool UI_Resizer::OnMouseEnter(const OS_MouseState& m)
{
    UpdateHover(m.position);
    return false;
}

bool UI_Resizer::OnMouseLeave(const OS_MouseState&)
{
    if (dragging || !hover)
        return false;
    hover = false;
    SetWindowCursor(this, OS_CursorShape::Arrow);
    SetNeedsDisplay();
    return false;
}

bool UI_Resizer::OnLeftDown(const OS_MouseState& m)
{
    UpdateHover(m.position);
    // Set even when UpdateHover saw no change and returned early.
    SetWindowCursor(this, SizingCursor(axis));
    // The local shared_ptr keeps the delegate alive through the call, even if the call replaces
    // controlDelegate.
    const std::shared_ptr<UI_ResizerControlDelegate> d = controlDelegate;
    if (!dragging && d && d->BeginDrag()) {
        dragging = true;
        SetNeedsDisplay();
    }
    return true;
}

bool UI_Resizer::OnLeftDrag(const OS_MouseState& m)
{
    const std::shared_ptr<UI_ResizerControlDelegate> d = controlDelegate;
    if (dragging && d) {
        // Example: axis 1, dir -1, press at y 100, previous event at 110, now 115: total is -15
        // and step is -5.
        const float total = float(dir) * (m.position[axis] - m.pressPosition[axis]);
        const float step = float(dir) * (m.position[axis] - m.previousPosition[axis]);
        d->Drag(total, step, m);
    }
    return true;
}

bool UI_Resizer::OnLeftUp(const OS_MouseState& m)
{
    if (dragging) {
        const std::shared_ptr<UI_ResizerControlDelegate> d = controlDelegate;
        if (d)
            d->EndDrag(m);
        // Cleared before UpdateHover, which does nothing during a drag; the hover state and cursor
        // then catch up with where the pointer was released.
        dragging = false;
        SetNeedsDisplay();
    }
    UpdateHover(m.position);
    return true;
}

void UI_Resizer::Draw(UI_Batch& batch, const LRV_Rect& clip)
{
    if (renderDelegate)
        renderDelegate->Draw(batch, clip);
}
