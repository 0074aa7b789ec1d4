#pragma once

// Model sizes. The transform nodes that show a resized model move by the
// displacement of its centre, so the voxels that remain keep their place in
// the world.
//
//   "size" n [n [n]]   the open model gets a new size (one value for all
//                      axes, two for x and y = z), each 1..256: x and y about
//                      the centre, z from the bottom
//   "shrink"           with a model open: that model cropped to its voxels;
//                      in a group: every model under the selected nodes
//                      cropped to its voxels, each shape and each model once,
//                      models shared with shapes outside the selection left
//                      as they are for those shapes
//
// A shape with keyframes keeps every frame in place: a key that held the
// resized model gets the new one, and every other key's model is laid into a
// box that holds all its voxels and makes up for the node's move, so that no
// frame jumps.

#include "editor/command_args.h"
#include "editor/command_bases.h"
#include "editor/scene_document.h"
#include "scene/int_box.h"
#include "scene/keyframe.h"

#include <memory>
#include <vector>

class QD_ShapeNode;

// A keyed shape and a key list to exchange with its own: the undo and redo
// bodies swap the two lists back and forth.
struct QD_ShapeKeysSwap {
    std::shared_ptr<QD_ShapeNode> shape;
    std::vector<QD_ShapeKey> frames;
};

class QD_CMD_Resize : public QD_CMD_NodeEdit {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Sends the size event first, whatever follows. One to three sizes
    // ((n), (a, b, b), (a, b, c)); a size below 1 or any other text refuses
    // the line, one above 256 is taken as 256 (logged).
    bool ParseArgs(const char* args) override;
    // False without an open model or when the box is the edit box.
    bool Execute() override;
    void UndoImpl() override;
    void RedoImpl() override;

    std::shared_ptr<QD_ShapeNode> m_shape;
    QD_IntBox m_box; // the new extent in edit-volume cells (a brush may set it)
    int32_t m_shift[3] = {0, 0, 0};
    std::vector<QD_ShapeKeysSwap> m_keySwaps; // the open shape's keys, when it has any
};

class QD_CMD_FitShapeSize : public QD_CMD_Resize {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_Resize
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override { return QD_NoArguments(*this, args); }
    bool Execute() override;
};

class QD_CMD_FitNodesSize : public QD_CMD_NodeEdit {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_NodeEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override { return QD_NoArguments(*this, args); }
    bool Execute() override;
    // One body for both: the shifts change sign and are applied.
    void UndoImpl() override { ShiftBack(); }
    void RedoImpl() override { ShiftBack(); }

    std::vector<QD_ContentOffset> m_shifts; // {shape, shift}, zero shifts left out
    std::vector<QD_ShapeKeysSwap> m_keySwaps; // keyed shapes among the cropped ones

private:
    void ShiftBack();
};
