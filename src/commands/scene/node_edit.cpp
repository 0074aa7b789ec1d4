/*
 * Inserts nodes into a group, removes them, or does both, and replays either direction from
 * recorded lists. Execute settles the path and reduces the lists to what really changed; undo and
 * redo then trust those lists and the recorded positions without filtering again. They therefore
 * rely on the group having the same children as when the step was first made or undone.
 */
#include "commands/scene/node_edit.h"

#include "commands/scene/scene_targets.h"
#include "editor/env.h"
#include "scene/node.h"

const LRV_ClassInfo QD_CMD_AddNodes::classInfo{"QD_CMD_AddNodes", &QD_CMD_NodeEdit::classInfo};
const LRV_ClassInfo QD_CMD_RemoveNodes::classInfo{"QD_CMD_RemoveNodes", &QD_CMD_NodeEdit::classInfo};
const LRV_ClassInfo QD_CMD_RemoveAndAddNodes::classInfo{"QD_CMD_RemoveAndAddNodes", &QD_CMD_NodeEdit::classInfo};

namespace {

void DefaultPath(QD_SceneDocument::NodeList& path, const QD_SceneDocument& doc)
{
    // A path set beforehand by a derived command wins over the open one.
    if (path.empty())
        path = doc.m_path;
}

bool EndsInGroup(const QD_SceneDocument::NodeList& path)
{
    return !path.empty() && path.back() && IsGroupNode(path.back()->child.get());
}

} // namespace

bool QD_CMD_AddNodes::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    DefaultPath(m_path, doc);
    // Filtering first: an add that can insert nothing fails without having
    // cleared the selection (nothing would be recorded to give it back).
    const bool any = !m_nodes.empty();
    QD_SceneDocument::FilterNewNodes(m_path, m_nodes);
    if (m_nodes.empty()) {
        if (!any)
            return RefuseUnlessSaid("nothing to add");
        return RefuseUnlessSaid(EndsInGroup(m_path)
                                    ? "no node fits into the open group (it is full, or they nest too deep)"
                                    : kRefuseNoGroupOpen);
    }
    m_prevSelection = doc.m_selection.selection;
    SetSelectedFlags(doc, m_prevSelection, false);
    doc.InsertNodes(m_path, m_nodes);
    SetSelectedFlags(doc, m_nodes, true);
    return true;
}

void QD_CMD_AddNodes::UndoImpl()
{
    // Counting from the front is enough because insertion puts the nodes there and m_nodes was
    // filtered down to those inserted.
    m_env->m_document.RemoveFirstNodes(m_path, static_cast<int>(m_nodes.size()));
}

void QD_CMD_AddNodes::RedoImpl()
{
    m_env->m_document.InsertNodes(m_path, m_nodes);
}

bool QD_CMD_RemoveNodes::Execute()
{
    if (m_nodes.empty())
        return RefuseUnlessSaid(WhyNoSelection(m_env->m_document));
    QD_SceneDocument& doc = m_env->m_document;
    DefaultPath(m_path, doc);
    doc.RemoveNodes(m_path, m_nodes, m_indices);
    return true;
}

void QD_CMD_RemoveNodes::UndoImpl()
{
    m_env->m_document.RestoreNodesAt(m_path, m_nodes, m_indices);
}

void QD_CMD_RemoveNodes::RedoImpl()
{
    m_env->m_document.RemoveNodesAt(m_path, m_indices);
}

bool QD_CMD_RemoveAndAddNodes::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    DefaultPath(m_path, doc);
    doc.RemoveNodes(m_path, m_removed, m_removedIndices);
    QD_SceneDocument::FilterNewNodes(m_path, m_added);
    doc.InsertNodes(m_path, m_added);
    SetSelectedFlags(doc, m_added, true);
    if (m_removed.empty() && m_added.empty())
        return RefuseUnlessSaid(kRefuseNoChange);
    return true;
}

void QD_CMD_RemoveAndAddNodes::UndoImpl()
{
    QD_SceneDocument& doc = m_env->m_document;
    // The reverse order of Execute, because the recorded indices do not count the added nodes.
    // With A, B, C, removing B (index 1) and adding X gives X, A, C; undo takes X off first, then
    // puts B back at 1.
    doc.RemoveFirstNodes(m_path, static_cast<int>(m_added.size()));
    doc.RestoreNodesAt(m_path, m_removed, m_removedIndices);
}

void QD_CMD_RemoveAndAddNodes::RedoImpl()
{
    QD_SceneDocument& doc = m_env->m_document;
    // Removal first here too: with X already in front, index 1 would hit A instead of B.
    doc.RemoveNodesAt(m_path, m_removedIndices);
    doc.InsertNodes(m_path, m_added);
}
