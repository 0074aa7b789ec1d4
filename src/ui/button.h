#pragma once

// The push button (layout word "button"). It keeps only its state and input
// rules; what a click does and how it looks are its delegates' (installed by
// MakeButtonDelegates from the "subclass" word).
//
// A press clicks at once, or with "delayed" on a release inside the frame (a
// release outside cancels). With "repeated" (and not delayed) holding the
// button clicks again after max(0.45 s, timeStep), then every "timeStep"
// seconds (default 0.05, at least 0.016). "disabled" ignores presses and stops
// a running repeat. Clicks carry the modifier mask of the press.

#include <memory>

#include "ui/view.h"

class UI_ButtonControlDelegate;
template <typename T>
class UI_RenderDelegate;

class UI_Button : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    static constexpr double kDefaultTimeStep = 0.05;
    static constexpr double kMinTimeStep = 0.016;
    static constexpr double kFirstRepeatDelay = 0.45;

    UI_Button();
    ~UI_Button() override;

    void SetAttributes(const LRV_Dict& attributes) override;
    void OnTick(double now, double previous) override;
    bool OnMouseEnter(const OS_MouseState& m) override;
    bool OnMouseLeave(const OS_MouseState& m) override;
    bool OnLeftDown(const OS_MouseState& m) override;
    bool OnLeftUp(const OS_MouseState& m) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    // The control delegate's OnClick, when there is one.
    void Click(int modifiers);

    bool delayed = false;
    bool repeated = false;
    bool disabled = false;
    bool hover = false;
    bool pressed = false;
    bool firstRepeat = false;
    double repeatTime = 0;
    double timeStep = kDefaultTimeStep;
    int pressModifiers = 0;
    std::shared_ptr<UI_ButtonControlDelegate> controlDelegate;
    std::shared_ptr<UI_RenderDelegate<UI_Button>> renderDelegate;
};
