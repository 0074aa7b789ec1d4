/*
 * Keeps a chain of transform nodes with a selection, and can turn that selection into copies that
 * no longer depend on the chain. Set and SetFromOpenGroup fill the fields; for modes 0 and 1 they
 * go on to CopySelection, which replaces the nodes and then has BakeToWorld fold the path into
 * them. The getters compute from the current path and selection and cache nothing, so a change in
 * the graph shows in the next call.
 */
#include "scene/node_path.h"

#include "scene/model.h"
#include "scene/node.h"
#include "scene/traversal.h"

#include <algorithm>

QD_NodePath::QD_NodePath(const QD_NodePath& other)
{
    // Going through Set gives a mode 0 or 1 copy its own nodes, while a mode 2 copy shares the
    // node pointers. A baked source has an empty path, so its transform is not applied twice.
    Set(NodeList(other.path), other.selection, other.mode);
}

QD_NodePath& QD_NodePath::operator=(const QD_NodePath& other)
{
    if (this != &other) {
        NodeList p = other.path, s = other.selection;
        Set(p, s, other.mode);
    }
    return *this;
}

void QD_NodePath::CopySelection()
{
    for (auto& node : selection) {
        if (!node)
            continue;
        auto copy = NewXformNode();
        if (mode == 0)
            copy->CopyFrom(node);
        else
            copy->CopyShallow(node);
        node = std::move(copy);
    }
    // Must follow the loop: the bake changes nodes in place, and before the replacement these are
    // still the caller's nodes.
    BakeToWorld();
}

void QD_NodePath::Set(const NodeList& newPath, const NodeList& newSelection, int newMode)
{
    if (newSelection.empty()) {
        path.clear();
        selection.clear();
        mode = 2;
    } else {
        path = newPath;
        selection = newSelection;
        mode = newMode;
        if (mode == 0 || mode == 1)
            CopySelection();
    }
    path.shrink_to_fit();
    selection.shrink_to_fit();
}

void QD_NodePath::SetFromOpenGroup(const NodeList& newPath, int newMode)
{
    path = newPath;
    mode = newMode;
    selection.clear();
    // Without an open group the path and mode stay as given, the selection is empty and nothing is
    // baked.
    if (QD_GroupNode* group = GetOpenGroup()) {
        for (const auto& c : group->children)
            if (c && c->selected)
                selection.push_back(c);
        if (mode == 0 || mode == 1)
            CopySelection();
    }
}

void QD_NodePath::BakeToWorld()
{
    if (path.empty())
        return;
    QD_PackedTransform world = QD_PackedTransform::FromTransform(GetWorldTransform());
    for (auto& node : selection)
        if (node)
            node->PreTransform(world);
    // The nodes now carry the path's transform; a path left here would apply it again in
    // GetWorldSelectionBounds.
    path.clear();
}

QD_GroupNode* QD_NodePath::GetOpenGroup() const
{
    if (path.empty() || !path.back() || !IsGroupNode(path.back()->child.get()))
        return nullptr;
    return static_cast<QD_GroupNode*>(path.back()->child.get());
}

QD_Transform QD_NodePath::GetWorldTransform() const
{
    QD_Transform t;
    for (const auto& node : path)
        if (node)
            t = QD_Transform::Multiply(t, QD_PackedTransform::ToTransform(node->transform));
    return t;
}

QD_IntBox QD_NodePath::GetSelectionBounds() const
{
    QD_IntBox box;
    for (const auto& node : selection) {
        if (!node)
            continue;
        const QD_IntBox content = GetContentBox(node->child.get());
        if (content.IsValid())
            ExtendBox(box, QD_IntBox::Transformed(QD_PackedTransform::ToTransform(node->transform), content));
    }
    return box;
}

QD_IntBox QD_NodePath::GetWorldSelectionBounds() const
{
    return QD_IntBox::Transformed(GetWorldTransform(), GetSelectionBounds());
}

int QD_NodePath::GetRoomInOpenGroup() const
{
    QD_GroupNode* group = GetOpenGroup();
    return group ? kMaxGroupChildren - group->GetChildCount() : 0;
}

// Walks down the path and, in each group, adds the leaf counts of the children before the one the
// path enters. With children of 3, 2 and 4 leaves and a path through the third, that group adds 5.
int QD_NodePath::GetFlatOffset() const
{
    int64_t offset = 0;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        if (!path[i] || !IsGroupNode(path[i]->child.get()))
            break;
        const auto& group = static_cast<const QD_GroupNode&>(*path[i]->child);
        for (const auto& c : group.children) {
            if (c == path[i + 1])
                break;
            if (c && c->child)
                offset += std::max(c->child->leafCount, 0);
        }
    }
    return static_cast<int>(std::min<int64_t>(offset, INT32_MAX));
}

void MakeNodeCopyFromModel(QD_NodeCopy& out, const QD_Transform& t, const QD_Model& model,
                           const std::shared_ptr<QD_Layer>& layer)
{
    if (model.voxels.Count() == 0)
        return;
    auto copy = std::make_shared<QD_ShapeModel>(LRV_Vec3i(model.size[0], model.size[1], model.size[2]));
    copy->voxels = model.voxels;
    QD_Transform inverse = QD_Transform::Inverse(t);
    copy->Rotate(inverse.r);
    auto shape = std::make_shared<QD_ShapeNode>(copy);
    auto node = std::make_shared<QD_XformNode>(t, shape, layer);
    // The fields are written directly because Set would copy the fresh node once more for mode 0.
    out.mode = 0;
    out.path.clear();
    out.selection.assign(1, node);
}
