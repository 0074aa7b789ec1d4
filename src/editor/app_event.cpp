/*
 * Events go out synchronously on the caller's stack, skipping null entries in the list, so an
 * observer must not keep the event pointer after OnEvent returns.
 */
#include "editor/app_event.h"

#include "ui/object.h"

const LRV_ClassInfo QD_Event::classInfo{"QD_Event", &UI_Event::classInfo};

std::vector<UI_Control*> g_observers;

void QD_BroadcastEvent(UI_Event* event)
{
    // By index: an observer may broadcast again.
    for (size_t i = 0; i < g_observers.size(); ++i)
        if (UI_Control* o = g_observers[i])
            o->OnEvent(event);
}

void QD_BroadcastEvent(int kind, int arg)
{
    QD_Event event(kind, arg);
    QD_BroadcastEvent(&event);
}
