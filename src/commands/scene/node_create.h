#pragma once

// Commands that create, delete and un-share nodes, all undoable and counted
// toward the periodic backup:
//   "onew"      QD_CMD_NewNode          a node over a new empty model: in the
//               world editor at the origin of the open group (standing on
//               z = 0), in the model editor with the edited model's size and
//               world pose, opened in its place
//   "onewpatt"  QD_CMD_AddPattern       the current pattern as a new node
//   "odel"      QD_CMD_DeleteSelection  the selected nodes, or the edited
//               model (the next model opens)
//   "oref2obj"  QD_CMD_RefsToObjects    selected nodes whose content other
//               nodes share get a content of their own ("true": the whole
//               subtree is copied, else one level)

#include "commands/scene/node_edit.h"

#include <memory>
#include <vector>

class QD_ContentNode;

class QD_CMD_NewNode : public QD_CMD_AddNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_AddNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
};

// The pattern list's current pattern as a new selected node of the open
// group, standing on z = 0; with "b_drag_ref" 1 the node shares the
// pattern's shape node, else a copy sharing its model.
class QD_CMD_AddPattern : public QD_CMD_AddNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_AddNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
};

class QD_CMD_DeleteSelection : public QD_CMD_RemoveNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_RemoveNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
};

class QD_CMD_RefsToObjects : public QD_CMD_NodeEdit {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Optional bool: deep copies. Never rejects the line.
    bool ParseArgs(const char* args) override;
    bool Execute() override;
    void UndoImpl() override { Apply(); }
    void RedoImpl() override { Apply(); }
    // Exchanges each node's content with the recorded one.
    void Apply();

    struct Swap {
        std::shared_ptr<QD_XformNode> node;
        std::shared_ptr<QD_ContentNode> content; // the one the node does not hold now
    };

    bool m_deep = false;
    std::vector<Swap> m_swaps;
};
