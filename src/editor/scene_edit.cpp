// The scene document's edits of the graph: inserting, removing, ordering,
// selecting and transforming the open group's children, shifting the
// transforms over resized content and re-centring groups.

#include "editor/scene_document.h"

#include "editor/model_editor.h"
#include "scene/distinct_walk.h"
#include "scene/node.h"
#include "scene/node_path.h"
#include "scene/traversal.h"

#include <algorithm>

namespace {

using NodeList = QD_SceneDocument::NodeList;

// Resolves the group the edits act on, or null when the path is empty, ends in an empty entry or
// ends in other content such as a shape. The callers turn null into doing nothing. The pointer is
// not owned: the path's last node keeps the group alive.
QD_GroupNode* OpenGroupOf(const NodeList& path)
{
    if (path.empty() || !path.back() || !IsGroupNode(path.back()->child.get()))
        return nullptr;
    return static_cast<QD_GroupNode*>(path.back()->child.get());
}

QD_Transform WorldOf(const NodeList& path)
{
    // The selection stays empty, so the transform is that of the path alone.
    QD_NodePath p;
    p.path = path;
    return p.GetWorldTransform();
}

// Group space to world space (for nodes leaving the group).
QD_PackedTransform ToWorld(const NodeList& path)
{
    return QD_PackedTransform::FromTransform(WorldOf(path));
}

// World space to group space (for nodes entering the group).
QD_PackedTransform ToGroup(const NodeList& path)
{
    return QD_PackedTransform::FromTransform(QD_Transform::Inverse(WorldOf(path)));
}

// Relies on a default-constructed packed transform being the identity, as OrderNodes and SortNodes
// do too.
QD_PackedTransform Translation(const int32_t t[3])
{
    QD_PackedTransform p;
    std::copy(t, t + 3, p.t);
    return p;
}

bool IsZero(const int32_t v[3])
{
    return v[0] == 0 && v[1] == 0 && v[2] == 0;
}

// The centre of a group's size box (maximum exclusive), halves rounded
// toward zero.
void CentreOf(const QD_ContentNode& group, int32_t out[3])
{
    // Only the extent is halved and truncated: 0 to 5 gives 2. Shifting by this centre leaves the
    // minimum at minus the truncated half (-2 to 3), which gives 0 here, so a re-centred group
    // does not count as off-centre again.
    for (int i = 0; i < 3; ++i)
        out[i] = group.sizeBox.min[i] + (group.sizeBox.max[i] - group.sizeBox.min[i]) / 2;
}

// Flags of the nodes set to `selected`; the list keeps the nodes that changed.
bool SetSelectedFlags(NodeList& nodes, bool selected)
{
    // The predicate also sets the flag. A node listed twice therefore already has the wanted flag
    // at its second entry and is dropped there, so the list handed to the undo step holds it once.
    std::erase_if(nodes, [selected](const std::shared_ptr<QD_XformNode>& x) {
        if (!x || x->selected == selected)
            return true;
        x->selected = selected;
        return false;
    });
    nodes.shrink_to_fit();
    return !nodes.empty();
}

} // namespace

int QD_SceneDocument::DepthRoom(const NodeList& path)
{
    const QD_GroupNode* group = OpenGroupOf(path);
    if (!group || !path.front())
        return 0;
    // The deeper of the two levels counts. A group reached by a path of 3 nodes but also
    // referenced at level 5 leaves 16 - 5 = 11 levels.
    const int level = std::max(static_cast<int>(path.size()), GetDeepestLevel(*path.front(), group));
    return kMaxPathDepth - level;
}

void QD_SceneDocument::FilterNewNodes(const NodeList& path, NodeList& nodes)
{
    if (nodes.empty())
        return;
    const QD_GroupNode* group = OpenGroupOf(path);
    if (!group) {
        nodes.clear();
        nodes.shrink_to_fit();
        return;
    }
    // Clamped at 0, because a negative room would turn into a huge size_t below and nothing would
    // be cut.
    const int room = std::max(0, kMaxGroupChildren - group->GetChildCount());
    // Filtering comes before the cut to the room, so entries that are dropped anyway take no place
    // from valid ones. The group itself is passed along for the cycle test.
    nodes.erase(FilterInsertableNodes(nodes.begin(), nodes.end(), DepthRoom(path), path.back()->child), nodes.end());
    if (nodes.size() > size_t(room))
        nodes.resize(size_t(room));
    nodes.shrink_to_fit();
}

void QD_SceneDocument::InsertNodes(const NodeList& path, const NodeList& nodes)
{
    QD_GroupNode* group = OpenGroupOf(path);
    if (nodes.empty() || !group)
        return;
    group->AddChildren(nodes, ToGroup(path));
    NotifyChanged(QD_DocChange::Structure);
}

void QD_SceneDocument::RemoveFirstNodes(const NodeList& path, int count)
{
    QD_GroupNode* group = OpenGroupOf(path);
    if (count <= 0 || !group)
        return;
    // All or nothing: with fewer than count children none is removed, though the notice still goes
    // out.
    if (group->GetChildCount() >= count) {
        std::vector<int> first(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            first[size_t(i)] = i;
        group->RemoveChildrenAt(first, ToWorld(path));
    }
    NotifyChanged(QD_DocChange::Structure);
}

void QD_SceneDocument::RemoveNodes(const NodeList& path, NodeList& nodes, std::vector<int>& indices)
{
    QD_GroupNode* group = OpenGroupOf(path);
    if (nodes.empty() || !group)
        return;
    // Must run before the removal: it reduces the list to the group's children and takes their
    // positions while they are still in place. RestoreNodesAt needs exactly these pairs.
    group->SortByChildOrder(nodes, indices);
    group->RemoveChildrenAt(indices, ToWorld(path));
    NotifyChanged(QD_DocChange::Structure);
}

void QD_SceneDocument::RemoveNodesAt(const NodeList& path, const std::vector<int>& indices)
{
    QD_GroupNode* group = OpenGroupOf(path);
    if (indices.empty() || !group)
        return;
    group->RemoveChildrenAt(indices, ToWorld(path));
    NotifyChanged(QD_DocChange::Structure);
}

void QD_SceneDocument::RestoreNodesAt(const NodeList& path, const NodeList& nodes, const std::vector<int>& indices)
{
    QD_GroupNode* group = OpenGroupOf(path);
    if (nodes.empty() || !group)
        return;
    group->InsertChildrenAt(nodes, indices, ToGroup(path));
    NotifyChanged(QD_DocChange::Structure);
}

void QD_SceneDocument::OrderNodes(const NodeList& path, const NodeList& nodes, const std::vector<int>& removeIndices,
                                  const std::vector<int>& insertIndices)
{
    QD_GroupNode* group = OpenGroupOf(path);
    if (!group)
        return;
    // Removal comes first, so the insert positions count in the list without the moved nodes.
    // Moving A to the end of A B C removes at 0 and inserts at 2; the undo removes at 2 and
    // inserts at 0. The identity is passed because the nodes stay in the same group space.
    group->RemoveChildrenAt(removeIndices, QD_PackedTransform());
    group->InsertChildrenAt(nodes, insertIndices, QD_PackedTransform());
    NotifyChanged(QD_DocChange::Structure);
}

void QD_SceneDocument::SortNodes(const NodeList& path, const NodeList& nodes)
{
    QD_GroupNode* group = OpenGroupOf(path);
    if (!group)
        return;
    // The caller's list keeps the nodes alive while the group is empty, so it must not be the
    // group's own child list. A child absent from it is gone afterwards.
    group->RemoveAllChildren(QD_PackedTransform());
    group->AddChildren(nodes, QD_PackedTransform());
    NotifyChanged(QD_DocChange::Structure);
}

void QD_SceneDocument::SelectNodes(NodeList& nodes)
{
    if (SetSelectedFlags(nodes, true))
        NotifyChanged(QD_DocChange::Path);
}

void QD_SceneDocument::DeselectNodes(NodeList& nodes)
{
    if (SetSelectedFlags(nodes, false))
        NotifyChanged(QD_DocChange::Path);
}

void QD_SceneDocument::TransformNodes(const QD_NodePath& selection, const QD_Transform& delta, bool allFrames)
{
    if (selection.selection.empty() || delta == QD_Transform())
        return;
    const QD_Transform w = selection.GetWorldTransform();
    // A child's world transform is w * x, and the result must be delta * w * x, so the group-space
    // factor is inverse(w) * delta * w. Under a group turned by 90 degrees about z, a world shift
    // along x becomes one along the group's y axis.
    const QD_PackedTransform p = QD_PackedTransform::FromTransform(
        QD_Transform::Multiply(QD_Transform::Inverse(w), QD_Transform::Multiply(delta, w)));
    for (const std::shared_ptr<QD_XformNode>& x : selection.selection) {
        if (!x)
            continue;
        if (allFrames) {
            x->PreTransform(p);
        } else if (!IsIdentity(p)) {
            // Multiplied from the left, so p acts after the node's own transform. The keyframes
            // stay as they are.
            x->transform = QD_PackedTransform::Multiply(p, x->transform);
            x->MarkParentDirty();
        }
    }
    NotifyChanged(QD_DocChange::Transform);
}

void QD_SceneDocument::ResizeNodes(const std::vector<QD_ContentOffset>& offsets)
{
    for (const QD_ContentOffset& o : offsets) {
        if (!o.node || IsZero(o.offset))
            continue;
        const QD_PackedTransform shift = Translation(o.offset);
        // A shape without keys shows the resized model at every frame: the
        // keys move with it, or the voxels would jump at the other frames.
        const auto* shape = IsShapeNode(o.node.get()) ? static_cast<const QD_ShapeNode*>(o.node.get()) : nullptr;
        const bool withKeys = !shape || shape->frames.empty();
        // The content may be shared, so each transform node that refers to it is shifted, not only
        // the one on the open path.
        for (QD_XformNode* x : o.node->GetReferencingNodes()) {
            // Multiplied from the right, because the offset is in the content's space: the node's
            // rotation turns it along with the voxels.
            x->transform = QD_PackedTransform::Multiply(x->transform, shift);
            if (withKeys)
                for (QD_XformKey& k : x->frames)
                    k.transform = QD_PackedTransform::Multiply(k.transform, shift);
            x->MarkParentDirty();
        }
    }
    NotifyChanged(QD_DocChange::Transform);
}

void QD_SceneDocument::CollectOffCentreGroups(std::vector<QD_ContentOffset>& out)
{
    // Pending edits go in first, since the size boxes are read below.
    FlushEditorLinks();
    out.clear();
    if (m_path.empty() || !m_path[0])
        return;
    const std::shared_ptr<QD_XformNode>& root = m_path[0];
    // Numbers: -2 not met yet, -1 centred, n >= 0 the entry of an off-centre group.
    ForEachDistinctNode(root, [](const std::shared_ptr<QD_XformNode>& x) {
        // The ids are scratch numbers for these three walks; values left from earlier use must be
        // cleared before the next walk tests them.
        if (x->child)
            x->child->id = -2;
        return true;
    });
    int count = 0;
    ForEachDistinctNode(root, [&](const std::shared_ptr<QD_XformNode>& x) {
        QD_ContentNode* c = x->child.get();
        // An id of -1 or more means the group was already met through another transform node, so a
        // shared group gets one number only.
        if (x == root || !IsGroupNode(c) || c->id >= -1)
            return true;
        int32_t centre[3];
        CentreOf(*c, centre);
        c->id = IsZero(centre) ? -1 : count++;
        return true;
    });
    if (count == 0)
        return;
    out.resize(size_t(count));
    ForEachDistinctNode(root, [&](const std::shared_ptr<QD_XformNode>& x) {
        QD_ContentNode* c = x->child.get();
        if (x == root || !IsGroupNode(c) || c->id < 0)
            return true;
        // A group with several references reaches the same entry again and writes the same values.
        QD_ContentOffset& entry = out[size_t(c->id)];
        entry.node = x->child;
        CentreOf(*c, entry.offset);
        return true;
    });
}

void QD_SceneDocument::RecentreGroups(const std::vector<QD_ContentOffset>& offsets)
{
    for (const QD_ContentOffset& o : offsets) {
        if (!o.node || !IsGroupNode(o.node.get()) || IsZero(o.offset))
            continue;
        auto& group = static_cast<QD_GroupNode&>(*o.node);
        const QD_PackedTransform shift = Translation(o.offset);
        const int32_t back[3] = {-o.offset[0], -o.offset[1], -o.offset[2]};
        // The children move back by the offset and the referencing nodes forward by it, which
        // cancels out. With an offset of 4 along x, a child at 10 goes to 6 and an unrotated group
        // node at 0 goes to 4: the child still stands at 10 in the world.
        for (const std::shared_ptr<QD_XformNode>& child : group.children)
            child->PreTransform(Translation(back));
        group.MarkBoundsDirty();
        for (QD_XformNode* x : group.GetReferencingNodes()) {
            x->transform = QD_PackedTransform::Multiply(x->transform, shift);
            // The keys shift whatever the group holds, unlike in ResizeNodes: the children have
            // moved for all frames, so an unshifted key would make the group jump there.
            for (QD_XformKey& k : x->frames)
                k.transform = QD_PackedTransform::Multiply(k.transform, shift);
            x->MarkParentDirty();
        }
    }
    NotifyChanged(QD_DocChange::Transform);
}
