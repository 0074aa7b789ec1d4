/*
 * Defines the class records that tell event classes apart at run time. UI_Event's record hangs
 * below UI_Object's and the others directly below UI_Event's, so UI_EventCast to UI_Event accepts
 * them all, while siblings do not match each other.
 */
#include "ui/event.h"

const LRV_ClassInfo UI_Event::classInfo{"UI_Event", &UI_Object::classInfo};
const LRV_ClassInfo UI_TimeEvent::classInfo{"UI_TimeEvent", &UI_Event::classInfo};
const LRV_ClassInfo UI_MouseEvent::classInfo{"UI_MouseEvent", &UI_Event::classInfo};
const LRV_ClassInfo UI_KeyEvent::classInfo{"UI_KeyEvent", &UI_Event::classInfo};
const LRV_ClassInfo UI_FileEvent::classInfo{"UI_FileEvent", &UI_Event::classInfo};
const LRV_ClassInfo UI_ValueChangedEvent::classInfo{"UI_ValueChangedEvent", &UI_Event::classInfo};
const LRV_ClassInfo UI_Event_OptionSelected::classInfo{"UI_Event_OptionSelected", &UI_Event::classInfo};
const LRV_ClassInfo UI_Event_OptionUnselected::classInfo{"UI_Event_OptionUnselected", &UI_Event::classInfo};
const LRV_ClassInfo UI_CameraEvent::classInfo{"UI_CameraEvent", &UI_Event::classInfo};
