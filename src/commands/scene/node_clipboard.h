#pragma once

// The node clipboard: "ocopy" copies the selected children of the open group,
// "ocut" copies and removes them, "opaste" inserts fresh copies of the
// clipboard into the open group. The clipboard is one QD_NodeCopy in the
// environment's store, its nodes baked to world space, so a paste into any
// group keeps them where they were in the world. Its mode: 0 the copies own
// deep copies of their contents, 1 they share them with the nodes copied.
// Undo of a cut or paste never changes the clipboard.
//
//   "ocopy"          deep copies
//   "ocopy ref"      copies sharing the contents (pasted nodes are
//                    references of the source)
//   "ocopy frame"    deep copies without keyframes, at the current frame's
//                    pose ("frame" wins over "ref")
//   "ocut"           copies sharing the contents; the nodes leave the group

#include "commands/scene/node_edit.h"
#include "editor/command_bases.h"

class QD_CMD_CopyNodes : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Option names, exact case; other names are ignored, a token that is not
    // a name ends the options.
    bool ParseArgs(const char* args) override;
    // False when nothing is selected (the clipboard stays as it was).
    bool Execute() override;

    bool m_ref = false;
    bool m_frame = false;
};

class QD_CMD_CutNodes : public QD_CMD_RemoveNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_RemoveNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool Execute() override;
};

class QD_CMD_PasteNodes : public QD_CMD_AddNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_AddNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // False with an empty clipboard or when the group takes none of the copies.
    bool Execute() override;
};
