#pragma once

// The records handed to every responder. An event is made on the stack by
// its sender, passed by pointer and gone when the sender returns; no responder
// keeps a pointer to it. `unhandled` starts true and only ever goes to false:
// the walks of SendDown and SendUp stop as soon as someone consumes it.
//
// Kinds 1 to 23 are told apart by `kind`; events of kind 0 only by their class
// record (UI_EventCast below). Further event classes (widgets', the editor's)
// follow the same pattern: a static record whose parent is UI_Event's, kind 0.

#include <string>

#include "platform/os_window.h"
#include "ui/object.h"

class UI_View;

struct UI_EventKind {
    enum : int {
        None = 0, // told apart by class only
        Destroy = 1,
        Init = 2,
        GLInit = 3,
        BeforeDraw = 4,
        Paint = 5,
        Activate = 6,
        Deactivate = 7,
        Tick = 8,
        MouseMove = 9,
        MouseWheel = 10,
        LeftDown = 11,
        LeftUp = 12,
        LeftDrag = 13,
        RightDown = 14,
        RightUp = 15,
        RightDrag = 16,
        MiddleDown = 17,
        MiddleUp = 18,
        MiddleDrag = 19,
        MouseLeave = 20,
        MouseEnter = 21,
        KeyDown = 22,
        KeyUp = 23,
    };
};

class UI_Event : public UI_Object {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    explicit UI_Event(int kind_ = UI_EventKind::None) : kind(kind_) {}

    int kind;
    bool unhandled = true;
};

// The tick: now and the previous tick's time, in seconds.
class UI_TimeEvent : public UI_Event {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    UI_TimeEvent(double now_, double previous_) : UI_Event(UI_EventKind::Tick), now(now_), previous(previous_) {}

    double now;
    double previous;
};

// Kinds 9 to 21, with a copy of the window's mouse state at the time.
class UI_MouseEvent : public UI_Event {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    UI_MouseEvent(int kind_, const OS_MouseState& mouse_) : UI_Event(kind_), mouse(mouse_) {}

    OS_MouseState mouse;
};

// Kinds 22 and 23.
class UI_KeyEvent : public UI_Event {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    UI_KeyEvent(int kind_, const OS_KeyEvent& key_) : UI_Event(kind_), key(key_) {}

    OS_KeyEvent key;
};

// A dropped file (UTF-8 path).
class UI_FileEvent : public UI_Event {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    explicit UI_FileEvent(std::string path_) : path(std::move(path_)) {}

    std::string path;
};

// Sent up by sliders and text fields whose value changed.
class UI_ValueChangedEvent : public UI_Event {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    explicit UI_ValueChangedEvent(UI_View* view_) : view(view_) {}

    UI_View* view;
};

// Sent up from an option's parent when the option is selected or deselected.
class UI_Event_OptionSelected : public UI_Event {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    explicit UI_Event_OptionSelected(UI_View* option_) : option(option_) {}

    UI_View* option;
};

class UI_Event_OptionUnselected : public UI_Event {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    explicit UI_Event_OptionUnselected(UI_View* option_) : option(option_) {}

    UI_View* option;
};

// Sent up by a 3D view whose camera changed.
class UI_CameraEvent : public UI_Event {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    explicit UI_CameraEvent(UI_View* view_) : view(view_) {}

    UI_View* view;
};

// The event as E when its record chain holds E's record; null otherwise.
template <typename E>
E* UI_EventCast(UI_Event* event)
{
    return IsKindOf<E>(event) ? static_cast<E*>(event) : nullptr;
}

// True for kinds 9 to 21 (the mouse kinds).
inline bool UI_IsMouseKind(int kind)
{
    return kind >= UI_EventKind::MouseMove && kind <= UI_EventKind::MouseEnter;
}
