#pragma once

// Commands that set a node's name, hidden flag and outline folding. The
// targets are the edited model's node while a model is open, else the
// selected children of the open group. None snapshots the document or counts
// toward the periodic backup.
//   "oname"   QD_CMD_NameNode    undoable. A quoted name (or [[ ]] block),
//             trimmed and cut to 64 characters; several targets are numbered
//             (name, rename prefix, index, rename suffix) while that fits in
//             64 characters. No argument or an unquoted word clears the
//             names. The setting "oname" builds it with m_name set.
//   "ohide"   QD_CMD_HideNode    0 show, 1 hide, -2 show and -4 hide whole
//             subtrees, -1 show every node, -3 isolate the selection (only
//             it and the open path stay visible), another value toggles.
//             Not undoable; a change marks the document modified, since
//             files keep the flag.
//   "oexpand" QD_CMD_ExpandNode  0 fold, 1 unfold, 2 unfold subtrees,
//             3 unfold everything, -1 fold subtrees, -2 fold everything but
//             the open path. Not undoable; the outline alone shows it.

#include "editor/command_bases.h"
#include "editor/scene_document.h"

#include <memory>
#include <string>
#include <vector>

class QD_CMD_NameNode : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool IsUndoable() const override { return true; }
    void UndoImpl() override;
    void RedoImpl() override;
    // Fails without targets or when no name would change.
    bool Execute() override;
    // Never rejects the line.
    bool ParseArgs(const char* args) override;

    QD_SceneDocument::NodeList m_targets;
    std::vector<std::string> m_oldNames;
    std::string m_name;

private:
    // The name target i of the list gets.
    std::string NewName(size_t i) const;
};

// The setting "oname": a name command with the name set (no argument text).
std::shared_ptr<LRV_Command> MakeNameNodeCommand(const std::string& name);

class QD_CMD_HideNode : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    // False when no flag changed.
    bool Execute() override;
    // An integer is required.
    bool ParseArgs(const char* args) override;

    int m_mode = 0;
};

class QD_CMD_ExpandNode : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    // Always true.
    bool Execute() override;
    // An integer is required.
    bool ParseArgs(const char* args) override;

    int m_mode = 0;
};
