#pragma once

// The editor's position in the graph: the chain of transform nodes from the
// root to the open node, with a selection. mode 2: the selection holds the
// scene's own nodes (children of the open group); 1: shallow copies sharing
// their contents; 0: deep copies. Copies are always baked to world space with
// an empty path. The node clipboard record and the operand record of node
// boolean operations are the same three fields.

#include "scene/int_box.h"
#include "scene/transform.h"

#include <memory>
#include <vector>

class QD_XformNode;
class QD_GroupNode;
class QD_Model;
struct QD_Layer;

class QD_NodePath {
public:
    using NodeList = std::vector<std::shared_ptr<QD_XformNode>>;

    QD_NodePath() = default;
    QD_NodePath(const QD_NodePath& other);
    QD_NodePath& operator=(const QD_NodePath& other);
    QD_NodePath(QD_NodePath&&) = default;
    QD_NodePath& operator=(QD_NodePath&&) = default;

    // An empty selection empties everything and sets mode 2. Otherwise path
    // and mode are taken; modes 0 and 1 replace the selection by copies baked
    // to world space.
    void Set(const NodeList& newPath, const NodeList& newSelection, int newMode);
    // The selection becomes the open group's selected children (copied for
    // modes 0 and 1).
    void SetFromOpenGroup(const NodeList& newPath, int newMode);
    // Pre-transforms every selected node by the path's world transform and
    // empties the path; nothing for an empty path.
    void BakeToWorld();

    // The child of the last path element when it is a group.
    QD_GroupNode* GetOpenGroup() const;
    // path[0] * path[1] * ... * path[n-1]; the identity for an empty path.
    QD_Transform GetWorldTransform() const;
    int GetSelectedCount() const { return static_cast<int>(selection.size()); }
    // Union of the selected nodes' content boxes (GetContentBox: the size box
    // of a content that holds a voxel) under their transforms, in the open
    // group's space; empty when nothing selected holds a voxel.
    QD_IntBox GetSelectionBounds() const;
    QD_IntBox GetWorldSelectionBounds() const;
    // 100000 minus the open group's child count; 0 without an open group.
    int GetRoomInOpenGroup() const;
    // The leaf number of the first shape occurrence below the path's last node.
    int GetFlatOffset() const;

    NodeList path;
    NodeList selection;
    int mode = 2;

private:
    void CopySelection();
};

struct QD_NodeCopy : QD_NodePath {
};

struct QD_NodeBooleanOperator : QD_NodePath {
};

// Largest number of children a group holds.
constexpr int kMaxGroupChildren = 100000;

// out = one transform node (from t, on the layer) over a shape node showing a
// copy of the model turned by the inverse of t's rotation; nothing when the
// model has no voxels.
void MakeNodeCopyFromModel(QD_NodeCopy& out, const QD_Transform& t, const QD_Model& model,
                           const std::shared_ptr<QD_Layer>& layer);
