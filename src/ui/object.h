#pragma once

// The roots of the toolkit's class tree. Every UI object answers a class
// record and takes a string-to-string attribute map; every responder receives
// UI_Event records and passes them down a tree (SendDown) or up a chain of
// owners (SendUp). Views, the main window, the settings content, the editor's
// observers, render tasks and brushes are all responders.
//
// Class records: UI_Object (root) <- UI_Responder <- UI_Control, UI_Window.
// UI_App and UI_Content have no record of their own and answer UI_Responder's;
// UI_View's record names UI_Object as its parent (so a view is not a
// UI_Responder by record).

#include <string>

#include "base/class_info.h"
#include "base/dict.h"

class UI_Event;

class UI_Object {
public:
    static const LRV_ClassInfo classInfo;

    UI_Object() = default;
    UI_Object(const UI_Object&) = delete;
    UI_Object& operator=(const UI_Object&) = delete;

    virtual const LRV_ClassInfo* GetClassInfo() const { return &classInfo; }
    virtual ~UI_Object() = default;
    // Applies an attribute map; nothing here.
    virtual void SetAttributes(const LRV_Dict& attributes) { (void)attributes; }
};

class UI_Responder : public UI_Object {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Each does nothing here. Events are owned by their sender and live for
    // one call chain; a consumer clears event->unhandled.
    virtual void OnEvent(UI_Event* event) { (void)event; }
    virtual void SendDown(UI_Event* event) { (void)event; }
    virtual void SendUp(UI_Event* event) { (void)event; }
};

// Base of the non-visual handlers (the editor's observers and render tasks).
class UI_Control : public UI_Responder {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
};

// The responder side of a window: command lines that widgets carry go out
// through RunCommand, which the application overrides.
class UI_Window : public UI_Responder {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Runs a command line; false when it failed or nothing can run it.
    virtual bool RunCommand(const std::string& text)
    {
        (void)text;
        return false;
    }
};

// Base of the application object. No record of its own.
class UI_App : public UI_Responder {
public:
    virtual bool Init(int argc, char** argv)
    {
        (void)argc;
        (void)argv;
        return false;
    }
    virtual int Run() { return 0; }
};
