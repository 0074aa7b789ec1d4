#pragma once

// Commands that change which children of the open group are selected. Each is
// one undo step holding a snapshot of the document before and after; a
// command that changes no node's selected flag is not recorded. They do not
// count toward the periodic backup.
//
// Built in code with a node list (the scene outline, the object brushes):
//   QD_CMD_SelectNodes     adds the nodes to the selection
//   QD_CMD_DeselectNodes   removes them from it
//   QD_CMD_ReselectNodes   makes the listed children of the open group the
//                          whole selection (other nodes are ignored)
// Console keywords, each a reselect with its own list; the optional bool of
// the first three takes hidden nodes and nodes on hidden layers too:
//   "osel_all"    QD_CMD_SelectAllNodes      every visible child
//   "osel_inv"    QD_CMD_SelectInvNodes      every visible unselected child
//   "osel_layer"  QD_CMD_SelectNodesByLayer  every visible child on the
//                                            current layer
//   "osel_none"   QD_CMD_DeselectAllNodes    nothing
// The node lists hold nodes only while a command executes.

#include "editor/command_bases.h"
#include "editor/scene_document.h"

class QD_CMD_Nodes_Selection : public QD_CMD_SnapshotEdit {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool CountsTowardBackup() const override { return false; }
    // Commits a pending model edit, snapshots, executes, snapshots; true only
    // when some node's selected flag changed.
    bool Do() override;
};

class QD_CMD_SelectNodes : public QD_CMD_Nodes_Selection {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_Nodes_Selection
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;

    QD_SceneDocument::NodeList m_nodes;
};

class QD_CMD_DeselectNodes : public QD_CMD_Nodes_Selection {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_Nodes_Selection
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;

    QD_SceneDocument::NodeList m_nodes;
};

class QD_CMD_ReselectNodes : public QD_CMD_Nodes_Selection {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_Nodes_Selection
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    // Fails without an open group or in an empty one.
    bool Execute() override;

    QD_SceneDocument::NodeList m_prevSelection;
    QD_SceneDocument::NodeList m_nodes;

protected:
    // The keyword commands' lists; false when there is nothing to choose from.
    virtual bool BuildList() { return true; }
};

// The keyword commands that read the include-hidden flag.
class QD_CMD_ListSelection : public QD_CMD_ReselectNodes {
public:
    bool ParseArgs(const char* args) override;

    bool m_includeHidden = false;
};

class QD_CMD_SelectAllNodes : public QD_CMD_ListSelection {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_ReselectNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

protected:
    bool BuildList() override;
};

class QD_CMD_SelectInvNodes : public QD_CMD_ListSelection {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_ReselectNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

protected:
    bool BuildList() override;
};

class QD_CMD_SelectNodesByLayer : public QD_CMD_ListSelection {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_ReselectNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

protected:
    // Fails without a current layer.
    bool BuildList() override;
};

class QD_CMD_DeselectAllNodes : public QD_CMD_ReselectNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_ReselectNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

protected:
    bool BuildList() override;
};
