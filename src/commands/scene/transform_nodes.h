#pragma once

// Commands that change where the selected nodes of the open group stand
// (their rotation and position), and the copy of one node's placement.
//
// QD_CMD_TransformNodes is the undoable step they share (and that the object
// brushes record at the end of a drag): it snapshots the document before and
// after, changes node transforms through ApplyTransforms, and then re-centres
// every group of the scene on its bounds without moving anything in the
// world. The snapshots hold current transforms only; the re-centring also
// shifts keyframes, so undo and redo take the group-centre list back with
// its signs flipped.
//
//   "m_copy"   the first selected node's orientation with its box centre as
//              translation, into the clipboard (not undoable)
//   "m_paste"  that placement onto every selected node; "r" rotation only,
//              "t" translation only, "i" (no clipboard needed) the node's own
//              rotation back to the identity
//   "oalign"   axis letters and values: -1 minimum sides, 0 centres, 1
//              maximum sides lined up with the selection's world box
//
// A node's box is its content box (empty for contents without voxels) under
// its world transform; nodes with an empty box are left where they are.

#include "editor/command_bases.h"
#include "editor/scene_document.h"
#include "scene/transform.h"

#include <vector>

class QD_XformNode;

// One node's change: its transform becomes delta · transform.
struct QD_NodeDelta {
    QD_XformNode* node = nullptr; // not owned
    QD_PackedTransform delta;
};

class QD_CMD_TransformNodes : public QD_CMD_SnapshotEdit {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool CountsTowardBackup() const override { return false; }
    // Unless a brush took the before snapshot itself (and moved the nodes):
    // commits a pending model edit, snapshots, runs Execute. Then re-centres
    // the groups and takes the after snapshot.
    bool Do() override;
    // Between the two snapshot restores: the re-centring taken back (the
    // centres change sign at every step).
    void UndoImpl() override { TakeBackRecentring(); }
    void RedoImpl() override { TakeBackRecentring(); }

    // Drops the records whose delta is the identity; false when none is
    // left. Otherwise every node's transform becomes delta · transform (keys
    // unchanged), its group's bounds are marked and the document told.
    bool ApplyTransforms(std::vector<QD_NodeDelta>& deltas);

    // The group-centre list: each group moved by the last re-centring, with
    // the centre it was moved by.
    std::vector<QD_ContentOffset> m_groupCentres;

protected:
    void Recentre();
    // Negates every centre of the list and re-centres by it.
    void TakeBackRecentring();
};

class QD_CMD_CopyTransform : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // False without a selection or when the first selected node has no box.
    bool Execute() override;
};

class QD_CMD_PasteTransform : public QD_CMD_TransformNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_TransformNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    enum : int { kWhole = 0, kIdentity = 1, kRotation = 2, kTranslation = 3 };

    // The whole text, any case: "r", "t", "i"; anything else the whole placement.
    bool ParseArgs(const char* args) override;
    bool Execute() override;

    int m_mode = kWhole;
};

class QD_CMD_AlignObjects : public QD_CMD_TransformNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_TransformNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override;
    bool Execute() override;

    // Per axis: -1 minimum sides, 0 centres, 1 maximum sides, other values
    // leave the axis alone.
    int m_align[3] = {-2, -2, -2};
};
