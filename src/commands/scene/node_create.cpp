/*
 * Creates, deletes and un-shares nodes. QD_CMD_NewNode, QD_CMD_AddPattern and
 * QD_CMD_DeleteSelection work out a node list and leave the insertion or removal, with its undo,
 * to their base class; QD_CMD_RefsToObjects keeps a list of content swaps and replays it instead.
 * While a model is open, creating and deleting first step the document up to the enclosing group,
 * change that group's children, then step down into the model to edit next, so the order of GoUp,
 * Execute and GoDown matters.
 */
#include "commands/scene/node_create.h"

#include "editor/command_args.h"
#include "commands/scene/scene_targets.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/pattern_list.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/node_path.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

const LRV_ClassInfo QD_CMD_NewNode::classInfo{"QD_CMD_NewNode", &QD_CMD_AddNodes::classInfo};
const LRV_ClassInfo QD_CMD_DeleteSelection::classInfo{"QD_CMD_DeleteSelection", &QD_CMD_RemoveNodes::classInfo};
const LRV_ClassInfo QD_CMD_RefsToObjects::classInfo{"QD_CMD_RefsToObjects", &QD_CMD_NodeEdit::classInfo};

namespace {

// A transform node over a new shape node holding the model.
std::shared_ptr<QD_XformNode> NodeOverModel(const QD_Transform& t, const std::shared_ptr<QD_ShapeModel>& model,
                                            const std::shared_ptr<QD_Layer>& layer)
{
    return std::make_shared<QD_XformNode>(t, std::make_shared<QD_ShapeNode>(model), layer);
}

// The node stands in the scene: it is the root, or a group holding it is
// shown by some node that stands in the scene. A node kept only by the
// history, or inside a group kept only by it, does not.
bool StandsInScene(const QD_XformNode* node, const QD_XformNode* root)
{
    // Walks upwards with an explicit stack, since a group shown by several nodes has several ways
    // to the root; one that arrives is enough.
    std::vector<const QD_XformNode*> todo{node};
    std::unordered_set<const QD_ContentNode*> seen;
    while (!todo.empty()) {
        const QD_XformNode* x = todo.back();
        todo.pop_back();
        if (x == root)
            return true;
        // A null parent is a dead end. A group already in seen is not climbed again, which keeps
        // shared groups from multiplying the work.
        if (!x->parent || !seen.insert(x->parent).second)
            continue;
        for (const QD_XformNode* holder : x->parent->GetReferencingNodes())
            todo.push_back(holder);
    }
    return false;
}

// Transform nodes that hold the content and stand in the scene.
int PlacedReferences(const QD_ContentNode& content, const QD_XformNode* root)
{
    int n = 0;
    for (const QD_XformNode* x : content.GetReferencingNodes())
        n += StandsInScene(x, root) ? 1 : 0;
    return n;
}

} // namespace

const LRV_ClassInfo QD_CMD_AddPattern::classInfo{"QD_CMD_AddPattern", &QD_CMD_AddNodes::classInfo};

bool QD_CMD_AddPattern::Execute()
{
    const std::shared_ptr<QD_ShapeNode> pattern = m_env->m_patterns ? m_env->m_patterns->m_current : nullptr;
    if (!pattern || !pattern->model)
        return Refuse("no pattern is chosen");
    std::shared_ptr<QD_ShapeNode> content = pattern;
    if (g_editorGlobals.m_bDragRef != 1) {
        content = std::make_shared<QD_ShapeNode>();
        content->CopyFrom(pattern);
    }
    QD_Transform t;
    // Half the height, rounded down, puts the lowest voxel on z = 0: at height 21 the offset is
    // 10, and voxel 0 lands at 0 - 10 + 10 = 0.
    t.t[2] = pattern->model->size[2] / 2;
    m_nodes = {std::make_shared<QD_XformNode>(t, content, m_env->m_document.m_layer)};
    return QD_CMD_AddNodes::Execute();
}

bool QD_CMD_NewNode::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    // Copied before GoUp changes the document's path; the model branch below shortens this copy
    // itself.
    m_path = doc.m_path;
    const std::shared_ptr<QD_XformNode> open = OpenModelNodeOf(doc);
    if (!open) {
        const LRV_Vec3i size = ClampModelSize(LRV_Vec3i(g_editorGlobals.m_newModelSize[0],
                                                        g_editorGlobals.m_newModelSize[1],
                                                        g_editorGlobals.m_newModelSize[2]));
        QD_Transform t;
        t.t[2] = size[2] / 2;
        m_nodes = {NodeOverModel(t, std::make_shared<QD_ShapeModel>(size), doc.m_layer)};
        return QD_CMD_AddNodes::Execute();
    }

    // In the model editor the new empty model takes the edited one's size and
    // world pose, goes into the same group and is opened in its place.
    const QD_ShapeNode& shape = static_cast<const QD_ShapeNode&>(*open->child);
    const LRV_Vec3i size = shape.model ? shape.model->size : LRV_Vec3i(1, 1, 1);
    // Nodes outside the graph are held in world space, so the new node gets the accumulated
    // transform of the whole path, not the edited node's local one.
    QD_NodePath world;
    world.path = doc.m_path;
    std::shared_ptr<QD_XformNode> node =
        NodeOverModel(world.GetWorldTransform(), std::make_shared<QD_ShapeModel>(size), open->layer);
    m_nodes = {node};
    // Dropping the model's own node leaves the path ending at the group that holds it, which is
    // where the new node goes.
    m_path.pop_back();
    doc.GoUp();
    if (!QD_CMD_AddNodes::Execute()) {
        // The insertion failed, so the model that was being edited is opened again.
        doc.GoDown(open);
        return false;
    }
    doc.GoDown(node);
    return true;
}

bool QD_CMD_DeleteSelection::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    const std::shared_ptr<QD_XformNode> open = OpenModelNodeOf(doc);
    if (!open) {
        m_nodes = doc.m_selection.selection;
        return QD_CMD_RemoveNodes::Execute();
    }

    // The edited model goes; the model after it (or the new last one) opens.
    m_nodes = {open};
    // Must come before the base Execute: m_path is empty here and is filled from the document's
    // open path, which has to end at the group rather than at the model.
    doc.GoUp();
    const QD_GroupNode* group = OpenGroupOf(doc);
    if (!group)
        return Refuse("the open model stands in no group");
    // The position is taken before the removal, while the node can still be found among the
    // children.
    const auto at = std::find(group->children.begin(), group->children.end(), open);
    const int index = int(at - group->children.begin());
    if (!QD_CMD_RemoveNodes::Execute())
        return false;
    // The next child has slid into the freed position. With children A, B, C, removing B (index 1)
    // opens C, now at 1; removing C (index 2) gives min(1, 2) = 1 and opens B. When the group is
    // left empty, no model is opened.
    if (!group->children.empty())
        doc.GoDown(group->children[size_t(std::min(int(group->children.size()) - 1, index))]);
    return true;
}

bool QD_CMD_RefsToObjects::ParseArgs(const char* args)
{
    m_deep = false;
    QD_ArgReader in(*this, args);
    return (in.AtEnd() || in.Bool("deep", &m_deep)) && in.End();
}

bool QD_CMD_RefsToObjects::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    if (doc.m_selection.selection.empty())
        return Refuse(WhyNoSelection(doc));
    const QD_XformNode* root = doc.m_path.empty() ? nullptr : doc.m_path.front().get();
    m_swaps.clear();
    for (const std::shared_ptr<QD_XformNode>& x : doc.m_selection.selection) {
        // References that stand outside the scene do not count as sharing. The swaps are applied
        // after this loop, so when two selected nodes share one content, both still count 2 and
        // both get a copy.
        if (!x || !x->child || PlacedReferences(*x->child, root) < 2)
            continue;
        auto content = std::static_pointer_cast<QD_ContentNode>(x->child->NewInstance());
        const std::shared_ptr<QD_GroupNode> group = AsGroupNode(x->child);
        // The shallow copy gives the group one new level; a shape, or a group in deep mode, is
        // copied with CopyFrom.
        if (group && !m_deep)
            static_cast<QD_GroupNode&>(*content).CopyShallowFrom(group);
        else
            content->CopyFrom(x->child);
        m_swaps.push_back({x, std::move(content)});
    }
    if (m_swaps.empty())
        return Refuse("no selected node shares its content with another");
    Apply();
    return true;
}

// Exchanging is its own inverse, so the first run, undo and redo share this body. Between calls
// each entry keeps alive the content its node does not hold.
void QD_CMD_RefsToObjects::Apply()
{
    for (Swap& s : m_swaps) {
        // Keeps a reference to the old content, which SetChild might otherwise release before it
        // is recorded.
        std::shared_ptr<QD_ContentNode> held = s.node->child;
        s.node->SetChild(s.content);
        s.content = std::move(held);
    }
    m_env->m_document.NotifyChanged(QD_DocChange::Structure);
}
