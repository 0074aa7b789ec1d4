#pragma once

// The two-state switch (layout word "switch"): "value" (or "selected", read
// after it) 0 is off, anything else on. A press on its hit rectangle toggles
// it (with "delayed" a release inside the frame does); "disabled" refuses
// changes of value while pressed and hover still follow the mouse. A change
// is published under "value" (so a bound setting follows) and then reported
// to the control delegate, which runs the switch's commands or shows and
// hides panels. The render delegate draws it and may give a hit rectangle
// smaller than the frame. Delegates come from MakeSwitchDelegates.

#include <memory>

#include "ui/view.h"

class UI_SwitchControlDelegate;
class UI_SwitchRenderDelegate;

class UI_Switch : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    UI_Switch();
    ~UI_Switch() override;

    void SetAttributes(const LRV_Dict& attributes) override;
    void OnInit() override;
    bool OnMouseEnter(const OS_MouseState& m) override;
    bool OnMouseMove(const OS_MouseState& m) override;
    bool OnMouseLeave(const OS_MouseState& m) override;
    bool OnLeftDown(const OS_MouseState& m) override;
    bool OnLeftUp(const OS_MouseState& m) override;
    void SetHidden(bool value) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    // Nothing when disabled or unchanged; else publishes "value" and tells the
    // control delegate.
    void SetValue(int v);
    // hover = the point is on the hit rectangle (false when the switch or an
    // ancestor is hidden); not while pressed.
    void UpdateHover(const LRV_Vec2f& point);

    int value = 0;
    bool delayed = false;
    bool disabled = false;
    bool hover = false;
    bool pressed = false;
    std::shared_ptr<UI_SwitchControlDelegate> controlDelegate;
    std::shared_ptr<UI_SwitchRenderDelegate> renderDelegate;

private:
    void Toggle() { SetValue(value == 0 ? 1 : 0); }
};
