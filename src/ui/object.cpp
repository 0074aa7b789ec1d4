/*
 * Defines the toolkit's base class records, linked by parent pointers that end at UI_Object's
 * null.
 */
#include "ui/object.h"

const LRV_ClassInfo UI_Object::classInfo{"UI_Object", nullptr};
const LRV_ClassInfo UI_Responder::classInfo{"UI_Responder", &UI_Object::classInfo};
const LRV_ClassInfo UI_Control::classInfo{"UI_Control", &UI_Responder::classInfo};
const LRV_ClassInfo UI_Window::classInfo{"UI_Window", &UI_Responder::classInfo};
