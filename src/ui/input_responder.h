#pragma once

// Responders that take input: OnEvent turns the event kinds 1 to 23 into
// calls of the 23 handlers below. Lifecycle and tick handlers return nothing
// and never consume their event; mouse and key handlers return true when they
// consume it, which clears the event's unhandled flag. The paint event (kind
// 5), events of kind 0 and unknown kinds reach no handler: subclasses that
// take class-tested events override OnEvent and test the record themselves.
//
// No class record of its own (answers UI_Responder's).

#include "platform/view.h"
#include "ui/event.h"

class UI_InputResponder : public UI_Responder {
public:
    void OnEvent(UI_Event* event) override;

    virtual void OnDestroy() {}
    virtual void OnInit() {}
    virtual void OnGLInit() {}
    virtual void OnBeforeDraw() {}
    // Reached by no event: a view calls it on an input control (the active
    // brush) to draw its overlay into the view's GL pass.
    virtual void OnDraw(const LRV_Rect& rect, const R_View& view)
    {
        (void)rect;
        (void)view;
    }
    virtual void OnWindowActivated() {}
    virtual void OnWindowDeactivated() {}
    virtual void OnTick(double now, double previous)
    {
        (void)now;
        (void)previous;
    }
    virtual bool OnMouseEnter(const OS_MouseState&) { return false; }
    virtual bool OnMouseLeave(const OS_MouseState&) { return false; }
    virtual bool OnMouseMove(const OS_MouseState&) { return false; }
    virtual bool OnMouseWheel(const OS_MouseState&) { return false; }
    virtual bool OnLeftDown(const OS_MouseState&) { return false; }
    virtual bool OnLeftDrag(const OS_MouseState&) { return false; }
    virtual bool OnLeftUp(const OS_MouseState&) { return false; }
    virtual bool OnRightDown(const OS_MouseState&) { return false; }
    virtual bool OnRightDrag(const OS_MouseState&) { return false; }
    virtual bool OnRightUp(const OS_MouseState&) { return false; }
    virtual bool OnMiddleDown(const OS_MouseState&) { return false; }
    virtual bool OnMiddleDrag(const OS_MouseState&) { return false; }
    virtual bool OnMiddleUp(const OS_MouseState&) { return false; }
    virtual bool OnKeyDown(const OS_KeyEvent&) { return false; }
    virtual bool OnKeyUp(const OS_KeyEvent&) { return false; }
};

// Base of the editor's brushes. No class record of its own.
class UI_InputControl : public UI_InputResponder {};
