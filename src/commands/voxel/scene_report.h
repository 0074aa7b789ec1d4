#pragma once

// Diagnostics printed to standard output.
//
//   info            node, model and instance counts of the scene, its depth,
//                   the root's size and content boxes and the scene
//                   renderer's last draw lists
//   info group      the children of the open group, then the selected nodes
//   info alloc      a heading only
//   info pt         the material kinds the path tracer uses
//   log             the open group's (or model's) model count, size, depth
//                   and voxels per colour in display order, with their total
//   log <anything>  an empty line
//
// Both commit a pending model edit first ("log") or print the state as it is
// ("info"). Neither changes the document.

#include "editor/command_bases.h"

#include <string>

class QD_CMD_Info : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override;
    bool Execute() override;

    std::string m_word;
};

class QD_CMD_Log : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override;
    bool Execute() override;

    std::string m_args;
};
