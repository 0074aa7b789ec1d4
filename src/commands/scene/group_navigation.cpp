/*
 * Opens other groups or models by building a path and handing it to the document's SetPath.
 * Refusals come before any selected flag is touched, so a refused move leaves the flags as they
 * were.
 */
#include "commands/scene/group_navigation.h"

#include "editor/command_args.h"
#include "commands/scene/scene_targets.h"
#include "editor/env.h"
#include "scene/node.h"

const LRV_ClassInfo QD_CMD_ChangePath::classInfo{"QD_CMD_ChangePath", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_LevelMove::classInfo{"QD_CMD_LevelMove", &QD_CMD::classInfo};

bool QD_CMD_ChangePath::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    if (m_path == doc.m_path)
        return false;
    ForEachSceneNode(doc, [](const std::shared_ptr<QD_XformNode>& x) { x->selected = false; });
    doc.SetPath(m_path);
    for (const auto& x : m_path)
        if (x)
            x->selected = true;
    return true;
}

bool QD_CMD_LevelMove::ParseArgs(const char* args)
{
    QD_ArgReader in(*this, args);
    return in.Int("level", &m_level) && in.End();
}

bool QD_CMD_LevelMove::Execute()
{
    QD_SceneDocument& doc = m_env->m_document;
    QD_SceneDocument::NodeList path = doc.m_path;
    // Resolves -2 to a real direction first: -1 with a model open, otherwise 1, so the branches
    // below need no third case.
    if (m_level == -2)
        m_level = doc.IsShapeOpen() ? -1 : 1;
    if (m_level == -1) {
        // The path keeps at least one entry, the root.
        if (path.size() < 2)
            return Refuse("the scene's root has no level above it");
        path.pop_back();
    } else if (m_level == 1) {
        const QD_GroupNode* group = OpenGroupOf(doc);
        if (!group)
            return Refuse(kRefuseNoGroupOpen);
        if (group->GetChildCount() < 1)
            return Refuse("the open group is empty");
        // Held as a copy, so the flag changes and SetPath below work from the selection as it was
        // on entry.
        const QD_SceneDocument::NodeList selection = doc.m_selection.selection;
        const std::shared_ptr<QD_XformNode> target = selection.empty() ? group->children.front() : selection.front();
        path.push_back(target);
        SetSelectedFlags(doc, selection, false);
        SetSelectedFlags(doc, {target}, true);
    }
    doc.SetPath(path);
    return true;
}
