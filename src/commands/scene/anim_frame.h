#pragma once

// Commands on the animation state of the open scene, none undoable:
//   "aset"  QD_CMD_AnimSet     <name> <int>: "loop" sets the loop flag of the
//           open shape node or of every selected node (a change marks the
//           document modified, since files keep the flag); "global" sets the
//           global animation flag
//   "asel"  QD_CMD_AnimSelect  "all", "none" or "inv": the selection of the
//           open shape node's keys, or of the first selected node's keys
//   "astep" QD_CMD_StepFrame   "set" <frame>; "key" <1|-1|2|-2>: the next or
//           previous key, the last or first, falling back to the end or start
//           of the play range; "time" <step>: a step that wraps inside the
//           play range. Moving asks before unrecorded frame edits are
//           discarded; a refusal keeps the frame and fails the command. The
//           setting "a_time" runs "set".
// Names are compared exactly.

#include "editor/command_bases.h"

#include <string>

class QD_CMD_AnimSet : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
    // A name, then an integer.
    bool ParseArgs(const char* args) override;

    std::string m_name;
    int m_value = 0;
};

class QD_CMD_AnimSelect : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
    // A name.
    bool ParseArgs(const char* args) override;

    std::string m_name;
};

class QD_CMD_StepFrame : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    // The frame change's result; false for an unknown name.
    bool Execute() override;
    // A name, then an integer.
    bool ParseArgs(const char* args) override;

    std::string m_name;
    int m_value = 0;
};
