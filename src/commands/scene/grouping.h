#pragma once

// Restructuring the selected children of the open group in one undoable
// step each. The nodes they replace leave the group unchanged (undo puts
// them back as they were); the new nodes go to the front of the group and
// become selected; other selected nodes stay selected.
//
//   "ogroup"    the selection into a new group placed at the centre of the
//               selection's box (at the origin when nothing selected holds a
//               voxel); the children keep their places in the world
//   "oungroup"  selected groups dissolved into the open group; the group
//               node's own keyframes are dropped, its current transform is
//               passed on to the former children (and their keys)
//   "opack"     the selected shape nodes into one node whose shape keys show
//               their models at frames 0, 1, 2, ... (or at each node's first
//               transform key frame when the first node has transform keys);
//               "xform" also keys their places, "loop" sets the loop flag
//   "ounpack"   each selected packed node into one node per shape key, at
//               the pose the packed node has at that key's frame

#include "commands/scene/node_edit.h"

class QD_CMD_GroupSelection : public QD_CMD_RemoveAndAddNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_RemoveAndAddNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool Execute() override;
};

class QD_CMD_UngroupSelection : public QD_CMD_RemoveAndAddNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_RemoveAndAddNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool Execute() override;
};

class QD_CMD_PackSelection : public QD_CMD_RemoveAndAddNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_RemoveAndAddNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // "xform" and "loop", exact case; other names are ignored, a token that
    // is not a name ends the options. Always accepts.
    bool ParseArgs(const char* args) override;
    bool Execute() override;

    bool m_packXform = false;
    bool m_loop = false;
};

class QD_CMD_UnpackSelection : public QD_CMD_RemoveAndAddNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_RemoveAndAddNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool Execute() override;
};
