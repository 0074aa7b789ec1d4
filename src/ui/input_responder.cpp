/*
 * Turns an event record into a handler call on the responder. OnEvent serves lifecycle and tick
 * kinds first and returns without touching the unhandled flag; mouse and key kinds need their
 * matching record type, and the handler's answer decides whether the flag is cleared.
 */
#include "ui/input_responder.h"

namespace {

// The mouse handler a kind reaches.
bool CallMouseHandler(UI_InputResponder& r, int kind, const OS_MouseState& m)
{
    switch (kind) {
    case UI_EventKind::MouseMove: return r.OnMouseMove(m);
    case UI_EventKind::MouseWheel: return r.OnMouseWheel(m);
    case UI_EventKind::LeftDown: return r.OnLeftDown(m);
    case UI_EventKind::LeftUp: return r.OnLeftUp(m);
    case UI_EventKind::LeftDrag: return r.OnLeftDrag(m);
    case UI_EventKind::RightDown: return r.OnRightDown(m);
    case UI_EventKind::RightUp: return r.OnRightUp(m);
    case UI_EventKind::RightDrag: return r.OnRightDrag(m);
    case UI_EventKind::MiddleDown: return r.OnMiddleDown(m);
    case UI_EventKind::MiddleUp: return r.OnMiddleUp(m);
    case UI_EventKind::MiddleDrag: return r.OnMiddleDrag(m);
    case UI_EventKind::MouseLeave: return r.OnMouseLeave(m);
    case UI_EventKind::MouseEnter: return r.OnMouseEnter(m);
    default: return false;
    }
}

} // namespace

void UI_InputResponder::OnEvent(UI_Event* event)
{
    if (!event)
        return;
    switch (event->kind) {
    case UI_EventKind::Destroy: OnDestroy(); return;
    case UI_EventKind::Init: OnInit(); return;
    case UI_EventKind::GLInit: OnGLInit(); return;
    case UI_EventKind::BeforeDraw: OnBeforeDraw(); return;
    case UI_EventKind::Activate: OnWindowActivated(); return;
    case UI_EventKind::Deactivate: OnWindowDeactivated(); return;
    case UI_EventKind::Tick:
        // A tick always carries its times; one that does not is ignored.
        if (auto* t = UI_EventCast<UI_TimeEvent>(event))
            OnTick(t->now, t->previous);
        return;
    default: break;
    }
    bool consumed = false;
    if (UI_IsMouseKind(event->kind)) {
        // When the record does not match its kind, the cast gives null, no handler runs and the
        // event stays as it was.
        if (auto* m = UI_EventCast<UI_MouseEvent>(event))
            consumed = CallMouseHandler(*this, event->kind, m->mouse);
    } else if (event->kind == UI_EventKind::KeyDown || event->kind == UI_EventKind::KeyUp) {
        if (auto* k = UI_EventCast<UI_KeyEvent>(event))
            consumed = event->kind == UI_EventKind::KeyDown ? OnKeyDown(k->key) : OnKeyUp(k->key);
    }
    // The flag is only ever cleared here, so a handler that returns false cannot undo consumption
    // by a responder that saw the event earlier.
    if (consumed)
        event->unhandled = false;
}
