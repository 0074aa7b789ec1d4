#pragma once

// The scene graph. Transform nodes place their single content in their parent
// group's space; content nodes are shape nodes (one voxel model with optional
// model keyframes) or group nodes (an ordered list of transform nodes). One
// content node may be the content of several transform nodes (an instance);
// it keeps a ring of the transform nodes that point to it (its holders) so
// that a change of its bounds reaches every group above it. Bounds are cached
// and recomputed lazily; a group keeps its extent inside QD_WorldBox by
// moving children. A node's keys and name are held apart while it has none
// (most nodes of a large scene have neither).

#include "base/class_info.h"
#include "scene/int_box.h"
#include "scene/keyframe.h"
#include "scene/node_name.h"
#include "scene/transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QD_ContentNode;
class QD_XformNode;
class QD_ShapeNode;
class QD_GroupNode;
class QD_ShapeModel;
class QD_Model;
struct QD_Layer;

// One change of the model a shape node shows: the model set by it equals
// `from` but inside `boxes` (model cells, max exclusive), and every voxel of
// it inside them lies in its list at [first, last) (last -1: anywhere).
struct QD_ModelStep {
    std::weak_ptr<const QD_Model> from;
    std::vector<QD_IntBox> boxes;
    int32_t first = 0;
    int32_t last = -1;
};

// True when two weak pointers share one owner: the same object, even after
// it is gone, and never another object that took its address.
template <class A, class B>
bool SameOwner(const std::weak_ptr<A>& a, const std::weak_ptr<B>& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

// Every group's extent stays inside this box.
inline const QD_IntBox QD_WorldBox{LRV_Vec3i(-1000, -1000, -1000), LRV_Vec3i(1000, 1000, 1000)};

class QD_Node {
public:
    static const LRV_ClassInfo classInfo;

    virtual const LRV_ClassInfo* GetClassInfo() const { return &classInfo; }
    virtual std::shared_ptr<QD_Node> NewInstance() const = 0;
    virtual ~QD_Node() = default;
    // The group holding a transform node; null for content nodes.
    virtual QD_ContentNode* GetParent() const { return nullptr; }
    // Copies the source's fields when it is of this node's kind (and not this
    // node); a null source or another kind is ignored.
    virtual void CopyFrom(const std::shared_ptr<QD_Node>& source) = 0;

    template <typename T>
    bool IsKindOf() const
    {
        return ::IsKindOf(GetClassInfo(), &T::classInfo);
    }

    int32_t id = -1;

protected:
    QD_Node() = default;
    QD_Node(const QD_Node&) = delete;
    QD_Node& operator=(const QD_Node&) = delete;
};

class QD_ContentNode : public QD_Node {
public:
    static const LRV_ClassInfo classInfo;

    QD_ContentNode();
    ~QD_ContentNode() override;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    std::shared_ptr<QD_Node> NewInstance() const override;
    // sizeBox, contentBox, leafCount, xformCount and boundsDirty.
    void CopyFrom(const std::shared_ptr<QD_Node>& source) override;
    virtual int GetChildCount() const { return 0; }
    virtual void UpdateBounds(bool /*centre*/) { boundsDirty = false; }

    // Marks this node and every group above it (through every transform node
    // that references it) dirty; stops at nodes already dirty.
    void MarkBoundsDirty();
    // Lets go of the ring of referencing transform nodes (they stay a ring
    // of their own).
    void UnlinkParents();
    // The transform nodes whose child is this node, in ring order.
    std::vector<QD_XformNode*> GetReferencingNodes() const;

    QD_IntBox sizeBox{LRV_Vec3i(-20, -20, -20), LRV_Vec3i(20, 20, 20)}; // max exclusive
    QD_IntBox contentBox; // bounds of the visible voxels below; empty by default
    int32_t leafCount = 0;
    int32_t xformCount = 0;
    bool boundsDirty = false;
    // The first of the transform nodes whose child is this node; null while
    // there are none. The others follow it on its ring, in the order they
    // took this node. A plain pointer, not a list head with an owner: the
    // ring is made of the transform nodes themselves.
    QD_XformNode* firstHolder = nullptr;
};

class QD_XformNode : public QD_Node {
public:
    static const LRV_ClassInfo classInfo;

    QD_XformNode();
    QD_XformNode(const QD_Transform& t, const std::shared_ptr<QD_ContentNode>& child,
                 const std::shared_ptr<QD_Layer>& layer);
    ~QD_XformNode() override;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    std::shared_ptr<QD_Node> NewInstance() const override;
    QD_ContentNode* GetParent() const override { return parent; }
    // As CopyShallow, but the child becomes a deep clone of the source's child
    // (as QD_GroupNode::CopyFrom for a group).
    void CopyFrom(const std::shared_ptr<QD_Node>& source) override;

    // Moves this node into c's ring of holders (c may be empty) and marks the
    // holding group dirty.
    void SetChild(const std::shared_ptr<QD_ContentNode>& c);
    // transform = p * transform and the same for every key; nothing for the identity.
    void PreTransform(const QD_PackedTransform& p);
    // name, transform, child (shared), layer, frames and loop.
    void CopyShallow(const std::shared_ptr<QD_XformNode>& source);
    void MarkParentDirty();

    QD_PackedTransform transform;
    // The flags fill the word the transform leaves before the pointers.
    bool loop = false; // the keys repeat
    bool selected = false;
    bool hidden = false;
    bool expanded = false;
    QD_KeyList<QD_XformKey> frames;
    std::shared_ptr<QD_ContentNode> child;
    QD_ContentNode* parent = nullptr; // the group holding this node; not owning
    // This node's neighbours on the ring of the transform nodes whose child is
    // its child (itself while it is alone or has no child); kept by SetChild.
    QD_XformNode* nextHolder = this;
    QD_XformNode* prevHolder = this;
    std::shared_ptr<QD_Layer> layer;
    QD_NodeName name;

private:
    void LeaveHolders();
};

class QD_ShapeNode : public QD_ContentNode {
public:
    static const LRV_ClassInfo classInfo;

    QD_ShapeNode() = default;
    explicit QD_ShapeNode(const std::shared_ptr<QD_ShapeModel>& m);
    ~QD_ShapeNode() override;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    std::shared_ptr<QD_Node> NewInstance() const override;
    void CopyFrom(const std::shared_ptr<QD_Node>& source) override;
    void UpdateBounds(bool centre) override;
    // Shows another model; marks the node dirty when it changes. An earlier
    // model of the record (undo and redo bring them back) is recorded as a
    // step whose box is that of the steps since; any other model ends the
    // record.
    void SetModel(const std::shared_ptr<QD_ShapeModel>& m);
    // Shows a model that equals the current one but inside `changed` (model
    // cells), whose voxels there lie in its list at [first, last).
    void SetModel(const std::shared_ptr<QD_ShapeModel>& m, const QD_IntBox& changed, int32_t first, int32_t last);
    // Where the current model differs from `seen`, an earlier model of the
    // record: the boxes of the steps since (model cells; past kModelBoxes
    // of them, the box around them all) and, for one step, the list range of
    // its voxels there ([0, -1) otherwise). False when the record does not
    // reach back to it. The current model itself changed nowhere.
    bool ChangedSince(const std::weak_ptr<const QD_Model>& seen, std::vector<QD_IntBox>& boxes, int32_t& first,
                      int32_t& last) const;

    std::shared_ptr<QD_ShapeModel> model;
    // The last model changes, oldest first (at most kModelSteps); null while
    // there are none: held apart, as most of a scene's nodes never change
    // their model.
    static constexpr size_t kModelSteps = 64;
    static constexpr size_t kModelBoxes = 16;
    std::unique_ptr<std::vector<QD_ModelStep>> modelSteps;
    QD_KeyList<QD_ShapeKey> frames;
    bool loop = false;
};

class QD_GroupNode : public QD_ContentNode {
public:
    static const LRV_ClassInfo classInfo;

    QD_GroupNode() = default;
    ~QD_GroupNode() override;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    std::shared_ptr<QD_Node> NewInstance() const override;
    // Deep copy: every child transform node and its content are cloned. A
    // reference that closes a cycle is not copied (its transform node is
    // cloned without a child), so the copy ends on any graph.
    void CopyFrom(const std::shared_ptr<QD_Node>& source) override;
    // New transform nodes sharing the source children's contents.
    void CopyShallowFrom(const std::shared_ptr<QD_GroupNode>& source);
    int GetChildCount() const override { return static_cast<int>(children.size()); }
    // Brings the dirty groups below up to date first (iteratively; a group
    // met again on its own path is taken as it is), then this one.
    void UpdateBounds(bool centre) override;

    // Every editing operation pre-transforms the nodes it moves by p (unless p
    // is the identity) and ends by marking the group dirty.
    void SetChildren(std::vector<std::shared_ptr<QD_XformNode>> list);
    // Inserts the list in front of the existing children.
    void AddChildren(const std::vector<std::shared_ptr<QD_XformNode>>& list, const QD_PackedTransform& p);
    // list[j] lands at position indices[j] of the result; indices ascending.
    void InsertChildrenAt(const std::vector<std::shared_ptr<QD_XformNode>>& list, const std::vector<int>& indices,
                          const QD_PackedTransform& p);
    // indices ascending, each below the child count; others are ignored.
    void RemoveChildrenAt(const std::vector<int>& indices, const QD_PackedTransform& p);
    void RemoveAllChildren(const QD_PackedTransform& p);
    // Keeps the nodes of the list that are children of this group, in child
    // order, with their positions in indices; returns the child count.
    int SortByChildOrder(std::vector<std::shared_ptr<QD_XformNode>>& nodes, std::vector<int>& indices);

    std::vector<std::shared_ptr<QD_XformNode>> children;
};

std::shared_ptr<QD_XformNode> NewXformNode();
std::shared_ptr<QD_ShapeNode> NewShapeNode();
std::shared_ptr<QD_GroupNode> NewGroupNode();
std::shared_ptr<QD_XformNode> MakeXformNode(const QD_Transform& t, const std::shared_ptr<QD_ContentNode>& child);

bool IsShapeNode(const QD_Node* node);
bool IsGroupNode(const QD_Node* node);
std::shared_ptr<QD_XformNode> AsXformNode(const std::shared_ptr<QD_Node>& node);
std::shared_ptr<QD_ShapeNode> AsShapeNode(const std::shared_ptr<QD_Node>& node);
std::shared_ptr<QD_GroupNode> AsGroupNode(const std::shared_ptr<QD_Node>& node);
// The node's child is a shape node with two or more keys.
bool HasShapeKeyframes(const QD_XformNode& node);
bool IsIdentity(const QD_PackedTransform& p);

// Node and layer names keep at most this many UTF-8 characters.
constexpr int kMaxNodeNameChars = 64;
// The text trimmed of bytes 0x20 and below at both ends, then cut after
// kMaxNodeNameChars UTF-8 characters (continuation bytes do not count).
std::string CleanNodeName(std::string text);
