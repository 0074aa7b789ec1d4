/*
 * Moves the open group's selected nodes through a clipboard kept in the environment. Copying and
 * cutting both build a QD_NodeCopy from the open path and Put it; an empty selection is refused
 * before Put, so the former clipboard content survives. Cutting then passes the selection to
 * QD_CMD_RemoveNodes, and pasting passes the nodes it Gets to QD_CMD_AddNodes, so the base classes
 * do the structural work and its undo.
 */
#include "commands/scene/node_clipboard.h"

#include "commands/scene/name_tokens.h"
#include "commands/scene/scene_targets.h"
#include "editor/env.h"
#include "scene/keyframe.h"
#include "scene/node.h"
#include "scene/node_iterator.h"

const LRV_ClassInfo QD_CMD_CopyNodes::classInfo{"QD_CMD_CopyNodes", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_CutNodes::classInfo{"QD_CMD_CutNodes", &QD_CMD_RemoveNodes::classInfo};
const LRV_ClassInfo QD_CMD_PasteNodes::classInfo{"QD_CMD_PasteNodes", &QD_CMD_AddNodes::classInfo};

namespace {

// Every transform and shape node below (and including) each copy loses its keys.
void DropKeyframes(const QD_NodePath::NodeList& copies)
{
    for (const auto& copy : copies) {
        for (QD_NodeIterator it(copy); !it.Done(); it.Next()) {
            QD_XformNode& x = *it.Current();
            SetXformFrames(x.frames, {});
            if (IsShapeNode(x.child.get()))
                SetShapeFrames(static_cast<QD_ShapeNode&>(*x.child).frames, {});
        }
    }
}

} // namespace

bool QD_CMD_CopyNodes::ParseArgs(const char* args)
{
    return ReadOptionWords(*this, args, {{"ref", &m_ref}, {"frame", &m_frame}});
}

bool QD_CMD_CopyNodes::Execute()
{
    if (!m_env)
        return false;
    // Mode 1 copies share their shape nodes with the scene, so DropKeyframes would strip the
    // source's keys too; dropping keys therefore needs deep copies.
    if (m_frame)
        m_ref = false;
    QD_NodeCopy copy;
    copy.SetFromOpenGroup(m_env->m_document.m_path, m_ref ? 1 : 0);
    if (copy.selection.empty())
        return Refuse(WhyNoSelection(m_env->m_document));
    if (m_frame)
        DropKeyframes(copy.selection);
    m_env->m_clipboard.Put(copy);
    return true;
}

bool QD_CMD_CutNodes::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    QD_NodeCopy copy;
    copy.SetFromOpenGroup(doc.m_path, 1);
    if (copy.selection.empty())
        return Refuse(WhyNoSelection(doc));
    m_env->m_clipboard.Put(copy);
    // The scene's own nodes go into the list, not the copies: the base drops entries that are not
    // children of the group.
    m_nodes = doc.m_selection.selection;
    return QD_CMD_RemoveNodes::Execute();
}

bool QD_CMD_PasteNodes::Execute()
{
    // Get hands out fresh copies in the stored mode (the copy constructor
    // of a node path copies), so every paste inserts new nodes.
    QD_NodeCopy copy;
    if (!m_env->m_clipboard.Get(&copy) || copy.selection.empty())
        return Refuse("no nodes were copied (ocopy, ocut)");
    m_nodes = std::move(copy.selection);
    return QD_CMD_AddNodes::Execute();
}
