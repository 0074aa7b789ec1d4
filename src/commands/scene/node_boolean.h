#pragma once

// Boolean operations on whole nodes, in world space:
//
//   "ounion"  the selected nodes become one new shape node holding all their
//             voxels (where they overlap, the node earlier in the child order
//             keeps its colour); a single group is merged into one shape
//   "ointer"  one new shape node holding the cells where every selected node
//             that holds voxels has one (colours of the first)
//   "ooper"   the selection becomes the operand (deep copies in world space,
//             in the environment's store) and leaves the scene
//   "osub"    the operand's cells are removed from the selected nodes
//   "orep"    the selected nodes' voxels under the operand take its colours
//
// A new node stands at the centre of the box of its cells, with at most 256
// cells per axis around that centre (voxels beyond are cut), on the current
// layer. "osub" and "orep" consume the operand whether or not anything
// changed; they replace every selected node by a copy whose changed shapes
// show new models, so undo brings the former nodes back untouched.
//
// Cells: a voxel v of a model of size S under a world transform (R, t)
// occupies the cell R (v - S / 2) + t, lowered by one more on every axis
// where R's entry is negative (a cell [a, a + 1) mirrors to [-a - 1, -a)).
// Hidden nodes and layers take part like the others.

#include "commands/scene/node_edit.h"
#include "scene/int_box.h"
#include "scene/transform.h"

#include <cstdint>
#include <memory>
#include <vector>

struct QD_Volume;

// Writes the voxels of the node's subtree (its accumulated transform being
// base · its own) into the grid of colour cells whose cell (0, 0, 0) is the
// box's minimum; cells outside the grid are ignored, a filled cell keeps its
// colour (the first writer wins). Subtrees whose world box misses the box are
// not visited. True when a cell was written.
bool StampNodeVoxels(const std::shared_ptr<QD_XformNode>& node, const QD_Transform& base, const QD_IntBox& box,
                     QD_Volume& grid);
// The same walk counting nodes: a cell whose count is k - 1 gets count k
// (and the voxel's colour while its colour cell is empty), so each call
// counts a cell once. True when a cell reached k. counts has one entry per
// grid cell.
bool StampNodeCounts(const std::shared_ptr<QD_XformNode>& node, const QD_Transform& base, const QD_IntBox& box,
                     QD_Volume& grid, std::vector<int32_t>& counts, int32_t k);

class QD_CMD_OperandNodes : public QD_CMD_RemoveNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_RemoveNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool Execute() override;
};

class QD_CMD_UnionSelection : public QD_CMD_RemoveAndAddNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_RemoveAndAddNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool Execute() override;
};

class QD_CMD_IntersectSelection : public QD_CMD_RemoveAndAddNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_RemoveAndAddNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool Execute() override;
};

class QD_CMD_SubtractSelection : public QD_CMD_RemoveAndAddNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_RemoveAndAddNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool Execute() override;
};

class QD_CMD_ReplaceSelection : public QD_CMD_RemoveAndAddNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_RemoveAndAddNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool Execute() override;
};
