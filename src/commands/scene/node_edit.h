#pragma once

// The three undoable commands that put transform nodes into a group of the
// scene graph, take them out, or both in one step. Every command or brush
// that creates, deletes or restructures nodes derives from one of them (or
// builds one directly): it fills the node lists and lets the base Execute
// run. The lists hold nodes in world space while they are outside the graph;
// the document's operations convert them on the way in and out, so a node
// keeps its place in the world through any number of undo and redo steps.
//
// The path is the chain of transform nodes from the root to the node whose
// content is the target group; left empty, it becomes the document's open
// path when the command runs. Inserted nodes go in front of the group's
// children and become the selection. The before and after snapshots, the
// commit of a pending model edit and the undo and redo wrappers come from
// QD_CMD_NodeEdit; the bodies here redo and undo the structure alone.

#include "editor/command_bases.h"
#include "editor/scene_document.h"

#include <memory>
#include <vector>

class QD_CMD_AddNodes : public QD_CMD_NodeEdit {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Drops the nodes the group cannot take; when none is left, fails with
    // the selection untouched. Otherwise the previous selection is cleared,
    // the nodes inserted and selected.
    bool Execute() override;
    void UndoImpl() override; // removes the first m_nodes.size() children
    void RedoImpl() override; // inserts m_nodes again

    QD_SceneDocument::NodeList m_path;
    QD_SceneDocument::NodeList m_prevSelection; // the selection when Execute ran
    QD_SceneDocument::NodeList m_nodes;         // after Execute: exactly the inserted nodes
};

class QD_CMD_RemoveNodes : public QD_CMD_NodeEdit {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Fails only on an empty list; entries that are not children of the
    // group are dropped (the command still succeeds). Selection flags stay.
    bool Execute() override;
    void UndoImpl() override; // re-inserts m_nodes at m_indices
    void RedoImpl() override; // removes the children at m_indices

    QD_SceneDocument::NodeList m_path;
    QD_SceneDocument::NodeList m_nodes;        // after Execute: the removed nodes, in child order
    std::vector<int> m_indices; // their former positions, ascending
};

class QD_CMD_RemoveAndAddNodes : public QD_CMD_NodeEdit {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Removes first (so the indices refer to the list without the added
    // nodes), then inserts and selects the added ones; the previous
    // selection is not cleared. True when anything was removed or added.
    bool Execute() override;
    void UndoImpl() override;
    void RedoImpl() override;

    QD_SceneDocument::NodeList m_path;
    QD_SceneDocument::NodeList m_removed;
    QD_SceneDocument::NodeList m_added;
    std::vector<int> m_removedIndices;
};
