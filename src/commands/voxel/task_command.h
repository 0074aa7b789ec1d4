#pragma once

// The console word "task": starts a render action by its name ("photo",
// "spin", "anim", "play"; names compared exactly), or returns to the default
// action: "stop" asks first while a file-writing render is shown (render
// mode), "end" does not. A named action that refuses to start leaves the
// default action running, and fails the line when the action said why (the
// path tracer cannot run on this driver, say); naming the default action
// itself fails.

#include <memory>

#include "editor/command_bases.h"

class QD_IRenderAutomata;

class QD_CMD_Task : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    enum Mode { kNamed = 0, kStop = 1, kEnd = 2 };

    // "stop", "end" or the exact name of a registered action.
    bool ParseArgs(const char* args) override;
    // False without a main window, for the default action by name, and for
    // an action whose start was refused with a reason.
    bool Execute() override;

    int m_mode = kNamed;
    std::shared_ptr<QD_IRenderAutomata> m_action;
};
