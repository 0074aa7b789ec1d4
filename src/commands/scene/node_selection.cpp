/*
 * Changes which children of the open group are selected. Do brackets Execute with two document
 * snapshots and judges success by whether a selection flag changed. The reselecting commands
 * differ in BuildList alone, which fills m_nodes with the wanted selection;
 * QD_CMD_ReselectNodes::Execute then clears the old flags and sets the new ones. The node lists
 * are working storage, emptied once Execute is through.
 */
#include "commands/scene/node_selection.h"

#include "editor/command_args.h"
#include "commands/scene/scene_targets.h"
#include "editor/env.h"
#include "scene/node.h"

#include <algorithm>

const LRV_ClassInfo QD_CMD_Nodes_Selection::classInfo{"QD_CMD_Nodes_Selection", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_SelectNodes::classInfo{"QD_CMD_SelectNodes", &QD_CMD_Nodes_Selection::classInfo};
const LRV_ClassInfo QD_CMD_DeselectNodes::classInfo{"QD_CMD_DeselectNodes", &QD_CMD_Nodes_Selection::classInfo};
const LRV_ClassInfo QD_CMD_ReselectNodes::classInfo{"QD_CMD_ReselectNodes", &QD_CMD_Nodes_Selection::classInfo};
const LRV_ClassInfo QD_CMD_SelectAllNodes::classInfo{"QD_CMD_SelectAllNodes", &QD_CMD_ReselectNodes::classInfo};
const LRV_ClassInfo QD_CMD_SelectInvNodes::classInfo{"QD_CMD_SelectInvNodes", &QD_CMD_ReselectNodes::classInfo};
const LRV_ClassInfo QD_CMD_SelectNodesByLayer::classInfo{"QD_CMD_SelectNodesByLayer",
                                                         &QD_CMD_ReselectNodes::classInfo};
const LRV_ClassInfo QD_CMD_DeselectAllNodes::classInfo{"QD_CMD_DeselectAllNodes", &QD_CMD_ReselectNodes::classInfo};

namespace {

using NodeList = QD_SceneDocument::NodeList;

// The open group's children that pass the test, in child order.
template <typename Keep>
void ChildrenWhere(const QD_SceneDocument& doc, NodeList& out, Keep keep)
{
    out.clear();
    if (const QD_GroupNode* group = OpenGroupOf(doc))
        for (const auto& x : group->children)
            if (x && keep(*x))
                out.push_back(x);
}

} // namespace

bool QD_CMD_Nodes_Selection::Do()
{
    if (!m_env)
        return false;
    QD_SceneDocument& doc = m_env->m_document;
    // A pending model edit is committed before the first snapshot, so that it is not recorded as
    // part of the selection change.
    doc.CommitEditor();
    doc.SaveState(m_before);
    // The result is not used: the comparison below decides, so a run that selects what was
    // selected already counts as no change.
    Execute();
    doc.SaveState(m_after);
    // Compares the flags saved before with the live ones. A node selected and then deselected
    // within the same run does not count.
    if (std::none_of(m_before.m_xforms.begin(), m_before.m_xforms.end(), [](const QD_XformSnapshot& s) {
            return s.node && (s.selected != 0) != s.node->selected;
        }))
        return RefuseUnlessSaid("the selection stays as it is");
    return true;
}

bool QD_CMD_SelectNodes::Execute()
{
    m_env->m_document.SelectNodes(m_nodes);
    // Swapping with a temporary empties the list and gives up its references to the nodes.
    NodeList().swap(m_nodes);
    return true;
}

bool QD_CMD_DeselectNodes::Execute()
{
    m_env->m_document.DeselectNodes(m_nodes);
    NodeList().swap(m_nodes);
    return true;
}

bool QD_CMD_ReselectNodes::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    const QD_GroupNode* group = OpenGroupOf(doc);
    bool done = false;
    if (!group)
        Refuse(kRefuseNoGroupOpen);
    else if (group->GetChildCount() < 1)
        Refuse("the open group is empty");
    else if (BuildList()) {
        std::erase_if(m_nodes, [group](const std::shared_ptr<QD_XformNode>& x) { return !x || x->parent != group; });
        m_prevSelection = doc.m_selection.selection;
        // Clearing comes first: a node in both the old and the new list must end up selected, and
        // the other order would deselect it.
        SetSelectedFlags(doc, m_prevSelection, false);
        SetSelectedFlags(doc, m_nodes, true);
        done = true;
    }
    NodeList().swap(m_prevSelection);
    NodeList().swap(m_nodes);
    return done;
}

bool QD_CMD_ListSelection::ParseArgs(const char* args)
{
    // Reset on each parse, so a line without the argument means visible nodes only, whatever an
    // earlier line set.
    m_includeHidden = false;
    QD_ArgReader in(*this, args);
    return (in.AtEnd() || in.Bool("hidden too", &m_includeHidden)) && in.End();
}

bool QD_CMD_SelectAllNodes::BuildList()
{
    const bool all = m_includeHidden;
    // The list becomes the entire selection, so a hidden node that was selected loses its flag
    // unless hidden nodes are included.
    ChildrenWhere(m_env->m_document, m_nodes, [all](const QD_XformNode& x) { return all || IsNodeVisible(x); });
    return true;
}

bool QD_CMD_SelectInvNodes::BuildList()
{
    const bool all = m_includeHidden;
    // With A selected and B, C not, the list is B, C, and A is cleared by Execute. A hidden node
    // ends up unselected either way unless hidden nodes are included.
    ChildrenWhere(m_env->m_document, m_nodes,
                  [all](const QD_XformNode& x) { return !x.selected && (all || IsNodeVisible(x)); });
    return true;
}

bool QD_CMD_SelectNodesByLayer::BuildList()
{
    const QD_Layer* layer = m_env->m_document.m_layer.get();
    // Without this test a null layer would match nodes that have no layer.
    if (!layer)
        return Refuse("no layer is current");
    const bool all = m_includeHidden;
    ChildrenWhere(m_env->m_document, m_nodes, [all, layer](const QD_XformNode& x) {
        return x.layer.get() == layer && (all || IsNodeVisible(x));
    });
    return true;
}

bool QD_CMD_DeselectAllNodes::BuildList()
{
    // An empty list is a valid result: Execute clears the old selection and has nothing to set.
    m_nodes.clear();
    return true;
}
