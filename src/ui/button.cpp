/*
 * Turns mouse events and ticks into clicks for the control delegate and hands drawing to the
 * render delegate. OnLeftDown starts a press and resets the repeat clock, OnTick adds held time to
 * it, and OnLeftUp ends the press, clicking there when delayed is set. The flags these handlers
 * change are what the render delegates read to choose a look.
 */
#include "ui/button.h"

#include <algorithm>

#include "base/text.h"
#include "ui/button_delegates.h"
#include "ui/rect.h"

const LRV_ClassInfo UI_Button::classInfo{"UI_Button", &UI_View::classInfo};

UI_Button::UI_Button() = default;
UI_Button::~UI_Button() = default;

void UI_Button::SetAttributes(const LRV_Dict& map)
{
    UI_View::SetAttributes(map);
    std::string text;
    bool b;
    if (TryGetDictValue(map, "disabled", &text) && ParseBool(text, &b) && b != disabled) {
        disabled = b;
        if (disabled) {
            // Stops a held button and its repeat.
            hover = pressed = firstRepeat = false;
            repeatTime = 0;
        }
        SetNeedsDisplay();
    }
    if (TryGetDictValue(map, "delayed", &text) && ParseBool(text, &b))
        delayed = b;
    if (TryGetDictValue(map, "repeated", &text) && ParseBool(text, &b))
        repeated = b;
    float step;
    if (TryGetDictValue(map, "timeStep", &text) && ParseFloat(text, &step))
        timeStep = std::max(double(step), kMinTimeStep);
    if (controlDelegate)
        controlDelegate->SetAttributes(map);
    if (renderDelegate)
        renderDelegate->SetAttributes(map);
}

void UI_Button::Click(int modifiers)
{
    // The delegate may run a command that drops this button.
    const std::shared_ptr<UI_ButtonControlDelegate> d = controlDelegate;
    const std::shared_ptr<UI_View> self = weak_from_this().lock();
    if (d)
        d->OnClick(modifiers);
}

void UI_Button::OnTick(double now, double previous)
{
    if (disabled || !pressed || delayed || !repeated)
        return;
    repeatTime += now - previous;
    // With the default timeStep of 0.05 the first repeat waits 0.45 s and later ones 0.05 s; a
    // timeStep of 1 makes both waits 1 s.
    const double threshold = firstRepeat ? std::max(kFirstRepeatDelay, timeStep) : timeStep;
    if (repeatTime > threshold) {
        // Time beyond the threshold is dropped, so one long tick gives a single click and not a
        // burst.
        repeatTime = 0;
        firstRepeat = false;
        Click(pressModifiers);
    }
}

bool UI_Button::OnMouseEnter(const OS_MouseState&)
{
    hover = true;
    SetNeedsDisplay();
    return false;
}

bool UI_Button::OnMouseLeave(const OS_MouseState&)
{
    hover = false;
    SetNeedsDisplay();
    return false;
}

bool UI_Button::OnLeftDown(const OS_MouseState& m)
{
    if (disabled || pressed)
        return false;
    pressed = true;
    SetNeedsDisplay();
    firstRepeat = true;
    repeatTime = 0;
    pressModifiers = m.modifiers;
    if (!delayed)
        Click(pressModifiers);
    return true;
}

bool UI_Button::OnLeftUp(const OS_MouseState& m)
{
    // Disabling the button during a press clears pressed, so the later release stops here without
    // a click.
    if (!pressed)
        return false;
    // pressed is written after Click, whose command may drop the other owners, so the button has
    // to outlive that call.
    const std::shared_ptr<UI_View> self = weak_from_this().lock();
    if (delayed && UI_RectContains(frame, m.position))
        Click(pressModifiers);
    pressed = false;
    SetNeedsDisplay();
    return true;
}

void UI_Button::Draw(UI_Batch& batch, const LRV_Rect& clip)
{
    if (renderDelegate)
        renderDelegate->Draw(batch, clip);
}
