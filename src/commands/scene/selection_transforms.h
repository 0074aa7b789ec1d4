#pragma once

// One world-space transform applied to the whole selection of the open group:
//
//   "omove"  axis letters and offsets ("x 5", "xy -2 z 3"), or "g": the
//            bottom of the selection onto z = 0
//   "opos"   an axis and a value: the selection's centre moves there on that
//            axis (the value held to -2048..2048)
//   "orot"   axis letters and values: a quarter turn about the first axis
//            with a non-zero value, its sign the direction, about the
//            selection's centre
//   "oflip"  words whose letters x, y, z name the axes to mirror about the
//            selection's centre
//
// The transform T is worked out from the selection when the line is read; a
// selection whose world box is empty (nothing selected holds a voxel: empty
// models, groups of them) is refused there, as are the position fields'
// values then (their readout shows 0 0 0). When the command runs, T is adjusted so that the moved box
// stays inside the world box (-1000..1000 on each axis). Consecutive commands
// of one class on the same selection, frame and open group merge into one
// undo step; a merged step whose transform is the identity disappears.

#include "commands/scene/transform_nodes.h"
#include "scene/node_path.h"

class QD_CMD_GlobalTransformSelection : public QD_CMD_TransformNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_TransformNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool HasEffect() const override;
    bool TryMerge(const std::shared_ptr<LRV_Command>& newer) override;
    bool Execute() override;

    QD_Transform m_transform; // T, in world space
    QD_NodePath m_nodePath;   // the selection the command ran on (mode 2)

protected:
    // The document's selection and its world box; false, refused with the
    // reason, when nothing is selected or what is selected holds no voxels.
    bool SelectionBox(QD_IntBox& box);
};

class QD_CMD_MoveObjects : public QD_CMD_GlobalTransformSelection {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_GlobalTransformSelection
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Offsets are held to -4000..4000: anything larger leaves the world box
    // anyway, and the box arithmetic stays far from the int range.
    bool ParseArgs(const char* args) override;
};

class QD_CMD_PosObjects : public QD_CMD_GlobalTransformSelection {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_GlobalTransformSelection
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override;
};

class QD_CMD_RotObjects : public QD_CMD_GlobalTransformSelection {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_GlobalTransformSelection
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Only the sign of the value counts: "orot z 2" is "orot z 1".
    bool ParseArgs(const char* args) override;
};

class QD_CMD_FlipObjects : public QD_CMD_GlobalTransformSelection {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_GlobalTransformSelection
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override;
};
