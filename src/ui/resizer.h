#pragma once

// A drag handle that owns no value (layout word "resizer"): a drag along its
// "axis" (0 horizontal, 1 vertical, the default) turns into calls of its
// control delegate with the total distance from the press and the step since
// the last event, both times "dir" (1, or -1 to flip the sign). The delegate
// edits a number in a text field, a colour, an image size and the like
// (installed by MakeResizerDelegates from the "subclass" word); a delegate
// that refuses BeginDrag leaves the resizer idle. While hovered or dragged the
// window shows the sizing cursor of the axis. Its render delegate draws it.

#include <memory>

#include "ui/delegate.h"
#include "ui/view.h"

class UI_Resizer;

// What a resizer's drag does.
class UI_ResizerControlDelegate : public UI_Delegate<UI_Resizer> {
public:
    // Whether a drag may start; none here.
    virtual bool BeginDrag() { return false; }
    // total: signed distance along the axis from the press; step: since the
    // previous event; mouse: the event's mouse record.
    virtual void Drag(float total, float step, const OS_MouseState& mouse)
    {
        (void)total;
        (void)step;
        (void)mouse;
    }
    virtual void EndDrag(const OS_MouseState& mouse) { (void)mouse; }
};

class UI_Resizer : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    UI_Resizer();
    ~UI_Resizer() override;

    void SetAttributes(const LRV_Dict& attributes) override;
    bool OnMouseEnter(const OS_MouseState& m) override;
    bool OnMouseLeave(const OS_MouseState& m) override;
    bool OnLeftDown(const OS_MouseState& m) override;
    bool OnLeftDrag(const OS_MouseState& m) override;
    bool OnLeftUp(const OS_MouseState& m) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    // hover = the point is in the frame, with the matching cursor; not while
    // dragging.
    void UpdateHover(const LRV_Vec2f& point);

    int axis = 1;
    int dir = 1;
    bool dragging = false;
    bool hover = false;
    std::shared_ptr<UI_ResizerControlDelegate> controlDelegate;
    std::shared_ptr<UI_RenderDelegate<UI_Resizer>> renderDelegate;
};
