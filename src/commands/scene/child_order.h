#pragma once

// Commands that reorder the open group's children without adding or removing
// any. Both are undoable through their own index lists (no snapshots: path,
// selection and frame stay as the user left them) and do not count toward the
// periodic backup.
//   "order" QD_CMD_Order  moves the selected nodes (or the edited model's
//           node) as one block, keeping their order: 2 to the front, 1 one
//           step forward, -1 one step back, -2 to the back. A run of "order"
//           on the same nodes merges into one step; a run that ends where it
//           began leaves none.
//   "sort"  QD_CMD_Sort   sorts the selected nodes (all children when fewer
//           than two are selected) by name within their places, byte order;
//           when they already are in that order, the opposite order.
// Index 0 is the front of the child list, where new nodes go.

#include "editor/command_bases.h"
#include "editor/scene_document.h"

#include <vector>

class QD_CMD_Order : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool IsUndoable() const override { return true; }
    bool HasEffect() const override { return m_oldIndices != m_newIndices; }
    // Takes a newer "order" of the same nodes in the same group.
    bool TryMerge(const std::shared_ptr<LRV_Command>& newer) override;
    void UndoImpl() override;
    void RedoImpl() override;
    bool Execute() override;
    // An integer is required.
    bool ParseArgs(const char* args) override;

    int m_step = 0;
    QD_SceneDocument::NodeList m_path;
    QD_SceneDocument::NodeList m_nodes; // in child order
    std::vector<int> m_oldIndices;      // ascending
    std::vector<int> m_newIndices;      // consecutive
};

class QD_CMD_Sort : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool IsUndoable() const override { return true; }
    void UndoImpl() override;
    void RedoImpl() override;
    bool Execute() override;

    QD_SceneDocument::NodeList m_path;
    QD_SceneDocument::NodeList m_oldChildren;
    QD_SceneDocument::NodeList m_newChildren;
};
