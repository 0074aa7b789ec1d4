#pragma once

// "reset": builds the programs of the model renderer, the scene renderer and
// the path tracer again (shader files edited while the program runs), and
// restarts a running render. Needs the main window's GL context current.

#include "editor/command_bases.h"

class QD_CMD_Reset : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool Execute() override;
};
