/*
 * Turns mouse events into hover, pressed and value changes of a two-state widget. Enter and move
 * events keep hover current, a press counts only while hover is set, and either the press or the
 * release flips the value, depending on delayed. Flips go through SetValue, which publishes first
 * and then calls the control delegate.
 */
#include "ui/switch.h"

#include "base/text.h"
#include "ui/rect.h"
#include "ui/switch_delegates.h"
#include "ui/window.h"

const LRV_ClassInfo UI_Switch::classInfo{"UI_Switch", &UI_View::classInfo};

UI_Switch::UI_Switch() = default;
UI_Switch::~UI_Switch() = default;

void UI_Switch::SetAttributes(const LRV_Dict& map)
{
    UI_View::SetAttributes(map);
    std::string text;
    int v;
    if (TryGetDictValue(map, "value", &text) && ParseInt(text, &v))
        value = v;
    // Read after "value", so it wins when both keys parse.
    if (TryGetDictValue(map, "selected", &text) && ParseInt(text, &v))
        value = v;
    bool b;
    if (TryGetDictValue(map, "delayed", &text) && ParseBool(text, &b))
        delayed = b;
    if (TryGetDictValue(map, "disabled", &text) && ParseBool(text, &b))
        disabled = b;
    if (controlDelegate)
        controlDelegate->SetAttributes(map);
    if (renderDelegate)
        renderDelegate->SetAttributes(map);
}

void UI_Switch::SetValue(int v)
{
    if (disabled || value == v)
        return;
    // Keeps the switch alive until return, in case the publish or the delegate's action drops the
    // last other reference to it.
    const std::shared_ptr<UI_View> self = weak_from_this().lock();
    PublishIntValue("value", v);
    // The local copy keeps the delegate alive through its own call even if controlDelegate is
    // replaced meanwhile.
    const std::shared_ptr<UI_SwitchControlDelegate> d = controlDelegate;
    if (d)
        d->OnValueChanged();
}

void UI_Switch::UpdateHover(const LRV_Vec2f& point)
{
    if (pressed)
        return;
    bool h = false;
    bool shown = true;
    // One hidden view on the way up to the root is enough to rule out hover.
    for (UI_View* v = this; v; v = v->parent)
        shown = shown && !v->hidden;
    if (shown) {
        const LRV_Rect hit = renderDelegate ? renderDelegate->GetHitRect(frame) : frame;
        h = UI_RectContains(hit, point);
    }
    if (h != hover) {
        hover = h;
        SetNeedsDisplay();
    }
}

void UI_Switch::OnInit()
{
    if (controlDelegate)
        controlDelegate->OnInit();
}

bool UI_Switch::OnMouseEnter(const OS_MouseState& m)
{
    UpdateHover(m.position);
    return false;
}

bool UI_Switch::OnMouseMove(const OS_MouseState& m)
{
    UpdateHover(m.position);
    return false;
}

bool UI_Switch::OnMouseLeave(const OS_MouseState&)
{
    if (hover) {
        hover = false;
        SetNeedsDisplay();
    }
    return false;
}

bool UI_Switch::OnLeftDown(const OS_MouseState&)
{
    if (pressed || !hover)
        return false;
    pressed = true;
    SetNeedsDisplay();
    if (!delayed)
        Toggle();
    return true;
}

bool UI_Switch::OnLeftUp(const OS_MouseState& m)
{
    if (!pressed)
        return false;
    const std::shared_ptr<UI_View> self = weak_from_this().lock();
    // Cleared before UpdateHover, which returns at once while pressed is set.
    pressed = false;
    UpdateHover(m.position);
    SetNeedsDisplay();
    // A delayed release is tested against the whole frame, not the hit rectangle.
    if (delayed && UI_RectContains(frame, m.position))
        Toggle();
    return true;
}

void UI_Switch::SetHidden(bool h)
{
    if (h == hidden)
        return;
    UI_View::SetHidden(h);
    // Hiding drops hover; showing takes it from the window's mouse position, without waiting for a
    // move event.
    if (hidden)
        hover = false;
    else if (window)
        UpdateHover(window->mouse.position);
    SetNeedsDisplay();
}

void UI_Switch::Draw(UI_Batch& batch, const LRV_Rect& clip)
{
    if (renderDelegate)
        renderDelegate->Draw(batch, clip);
}
