/*
 * Replaces selected nodes of the open group by newly built ones. Each Execute collects the nodes
 * to go in m_removed, builds their replacements in m_added and leaves the exchange itself to
 * QD_CMD_RemoveAndAddNodes::Execute, which therefore has to come last. The replacements are placed
 * with the selection's world transform multiplied in front of their local one. Refusals are all
 * decided before that last call, and the old nodes are only read or copied here.
 */
#include "commands/scene/grouping.h"

#include "commands/scene/name_tokens.h"
#include "commands/scene/node_space.h"
#include "commands/scene/scene_targets.h"
#include "editor/env.h"
#include "scene/keyframe.h"
#include "scene/node.h"
#include "scene/traversal.h"

const LRV_ClassInfo QD_CMD_GroupSelection::classInfo{"QD_CMD_GroupSelection", &QD_CMD_RemoveAndAddNodes::classInfo};
const LRV_ClassInfo QD_CMD_UngroupSelection::classInfo{"QD_CMD_UngroupSelection",
                                                       &QD_CMD_RemoveAndAddNodes::classInfo};
const LRV_ClassInfo QD_CMD_PackSelection::classInfo{"QD_CMD_PackSelection", &QD_CMD_RemoveAndAddNodes::classInfo};
const LRV_ClassInfo QD_CMD_UnpackSelection::classInfo{"QD_CMD_UnpackSelection",
                                                      &QD_CMD_RemoveAndAddNodes::classInfo};

namespace {

using NodeList = QD_SceneDocument::NodeList;

// A new transform node that shares the source's content, name, transform,
// keys, loop flag and layer.
std::shared_ptr<QD_XformNode> ShallowCopy(const std::shared_ptr<QD_XformNode>& source)
{
    auto copy = NewXformNode();
    copy->CopyShallow(source);
    return copy;
}

// The transform key in effect at a frame (after folding the frame into the
// key range when the node loops): the last key at or before it, else the
// first key. Null without keys.
const QD_XformKey* KeyInEffect(const QD_XformNode& node, int frame)
{
    const std::vector<QD_XformKey>& keys = node.frames;
    if (keys.empty())
        return nullptr;
    // 64 bits keep the differences below from overflowing when keys lie at extreme frame numbers.
    int64_t f = frame;
    const int64_t first = keys.front().frame, span = int64_t(keys.back().frame) - first + 1;
    if (node.loop) {
        // Guards the remainder below: a list whose last key lies before its first could give a
        // span of zero or less.
        if (span <= 0)
            return nullptr;
        // The remainder is taken twice because C++ gives a negative one for frames before the
        // first key. With keys from 10 to 14 the span is 5; frame 8 gives -2, then 3, and folds to
        // 13.
        f = first + ((f - first) % span + span) % span;
    }
    // The first key is the fallback for frames before it. The loop keeps the last match in list
    // order, so it relies on the keys being in ascending order.
    const QD_XformKey* found = &keys.front();
    for (const QD_XformKey& k : keys)
        if (k.frame <= f)
            found = &k;
    return found;
}

} // namespace

bool QD_CMD_GroupSelection::Execute()
{
    const QD_SceneDocument& doc = m_env->m_document;
    m_removed = doc.m_selection.selection;
    if (m_removed.empty())
        return Refuse(WhyNoSelection(doc));
    const int levels = QD_SceneDocument::DepthRoom(doc.m_path);
    // The extra level is the new group itself: a node whose subtree is 3 deep needs room for 4
    // levels here.
    for (const auto& node : m_removed)
        if (GetSubtreeDepth(*node) + 1 > levels)
            return Refuse("a group here would nest deeper than the scene allows");

    const QD_IntBox box = doc.m_selection.GetSelectionBounds();
    const LRV_Vec3i c = box.IsValid() ? box.GetCenter() : LRV_Vec3i(0, 0, 0);
    // Cancels the translation the group node gets below: with the centre at 10, a child at 12
    // moves to 2, and the group at 10 brings it back to 12. The values are widened before negation
    // because the lowest int has no positive counterpart.
    const QD_PackedTransform back =
        QD_PackedTransform::FromTransform(MakeTranslation(-int64_t(c[0]), -int64_t(c[1]), -int64_t(c[2])));
    NodeList children;
    for (const auto& node : m_removed) {
        // The shift goes to a copy, since the original in m_removed has to stay unchanged for
        // undo.
        children.push_back(ShallowCopy(node));
        children.back()->PreTransform(back);
    }
    auto group = NewGroupNode();
    group->SetChildren(std::move(children));

    // The new node takes the layer of the first selected node; the children's copies keep their
    // own.
    const QD_Transform world = doc.m_selection.GetWorldTransform();
    auto node = std::make_shared<QD_XformNode>(QD_Transform::Multiply(world, MakeTranslation(c[0], c[1], c[2])), group,
                                               m_removed.front()->layer);
    m_added = {node};
    return QD_CMD_RemoveAndAddNodes::Execute();
}

bool QD_CMD_UngroupSelection::Execute()
{
    const QD_SceneDocument& doc = m_env->m_document;
    int64_t children = 0;
    for (const auto& node : doc.m_selection.selection) {
        if (IsGroupNode(node->child.get())) {
            m_removed.push_back(node);
            children += node->child->GetChildCount();
        }
    }
    // Tested before m_removed, which is empty too without a selection, so that the refusal names
    // the real reason.
    if (doc.m_selection.selection.empty())
        return Refuse(WhyNoSelection(doc));
    if (m_removed.empty())
        return Refuse("no selected node holds a group");
    // The dissolved nodes free their own places. Two groups with 5 children in all fit when 3
    // places are left, since 5 is not more than 2 + 3; a sixth child would be refused.
    if (children > int64_t(m_removed.size()) + doc.m_selection.GetRoomInOpenGroup())
        return Refuse("the open group has no room for all their children");
    const QD_Transform world = doc.m_selection.GetWorldTransform();
    for (const auto& node : m_removed) {
        // One transform per dissolved group, applied to each of its former children in front of
        // their own.
        const QD_PackedTransform place =
            QD_PackedTransform::FromTransform(QD_Transform::Multiply(world, LocalTransform(*node)));
        for (const auto& child : static_cast<const QD_GroupNode&>(*node->child).children) {
            m_added.push_back(ShallowCopy(child));
            m_added.back()->PreTransform(place);
        }
    }
    return QD_CMD_RemoveAndAddNodes::Execute();
}

bool QD_CMD_PackSelection::ParseArgs(const char* args)
{
    return ReadOptionWords(*this, args, {{"xform", &m_packXform}, {"loop", &m_loop}});
}

bool QD_CMD_PackSelection::Execute()
{
    const QD_SceneDocument& doc = m_env->m_document;
    for (const auto& node : doc.m_selection.selection)
        if (IsShapeNode(node->child.get()))
            m_removed.push_back(node);
    if (doc.m_selection.selection.empty())
        return Refuse(WhyNoSelection(doc));
    if (m_removed.empty())
        return Refuse("no selected node holds a model");
    // The first shape node leads: it gives the packed node its place, name, layer and base model,
    // and decides how the frames are numbered.
    const QD_XformNode& lead = *m_removed.front();
    const QD_Transform world = doc.m_selection.GetWorldTransform();
    const QD_Transform leadPlace = QD_Transform::Multiply(world, LocalTransform(lead));

    std::vector<QD_XformKey> places;
    std::vector<QD_ShapeKey> models;
    bool samePlace = true;
    for (size_t j = 0; j < m_removed.size(); ++j) {
        const QD_XformNode& node = *m_removed[j];
        const QD_Transform place = QD_Transform::Multiply(world, LocalTransform(node));
        samePlace = samePlace && place == leadPlace;
        // Numbering by position is the default, capped so that the cast to int cannot overflow. If
        // the lead has transform keys, each node's first key frame counts instead, and a node
        // without keys gets -1, which is off the timeline: nodes first keyed at 5 and 12 and an
        // unkeyed one give 5, 12 and -1.
        int frame = static_cast<int>(std::min<size_t>(j, INT32_MAX));
        if (!lead.frames.empty())
            frame = node.frames.empty() ? -1 : node.frames.front().frame;
        places.push_back(QD_XformKey{frame, QD_PackedTransform::FromTransform(place)});
        models.push_back(QD_ShapeKey{frame, static_cast<const QD_ShapeNode&>(*node.child).model});
    }

    auto shape = std::make_shared<QD_ShapeNode>(static_cast<const QD_ShapeNode&>(*lead.child).model);
    SetShapeFrames(shape->frames, models);
    shape->loop = m_loop;
    auto packed = std::make_shared<QD_XformNode>(leadPlace, shape, lead.layer);
    packed->name = lead.name;
    // When all places are equal the packed node's own transform already says everything, so no
    // transform keys are written even with "xform".
    if (m_packXform && !samePlace)
        SetXformFrames(packed->frames, places);
    m_added = {packed};
    return QD_CMD_RemoveAndAddNodes::Execute();
}

bool QD_CMD_UnpackSelection::Execute()
{
    const QD_SceneDocument& doc = m_env->m_document;
    for (const auto& node : doc.m_selection.selection)
        if (HasShapeKeyframes(*node))
            m_removed.push_back(node);
    if (doc.m_selection.selection.empty())
        return Refuse(WhyNoSelection(doc));
    if (m_removed.empty())
        return Refuse("no selected node is packed (a model with shape keyframes)");
    const QD_Transform world = doc.m_selection.GetWorldTransform();
    for (const auto& packed : m_removed) {
        for (const QD_ShapeKey& key : static_cast<const QD_ShapeNode&>(*packed->child).frames) {
            auto shape = std::make_shared<QD_ShapeNode>(key.model);
            // A part keeps its key only when the frame lies on the timeline; otherwise it holds
            // just the model, without keys.
            if (key.frame >= 0 && key.frame <= kLastFrame)
                shape->frames.push_back(QD_ShapeKey{key.frame, key.model});
            // Without transform keys there is no pose to look up, and the packed node's own
            // transform stands in.
            const QD_XformKey* pose = KeyInEffect(*packed, key.frame);
            const QD_Transform local = QD_PackedTransform::ToTransform(pose ? pose->transform : packed->transform);
            auto part = std::make_shared<QD_XformNode>(QD_Transform::Multiply(world, local), shape, packed->layer);
            part->name = packed->name;
            m_added.push_back(std::move(part));
        }
    }
    return QD_CMD_RemoveAndAddNodes::Execute();
}
