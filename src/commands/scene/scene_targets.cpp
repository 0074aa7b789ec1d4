/*
 * Works out what a scene command acts on from the last node of the open path, afresh on each call,
 * so an answer holds only until the path or selection changes.
 */
#include "commands/scene/scene_targets.h"

#include "editor/command_bases.h"
#include "scene/layer.h"
#include "scene/node.h"

QD_GroupNode* OpenGroupOf(const QD_SceneDocument& doc)
{
    if (doc.m_path.empty() || !doc.m_path.back())
        return nullptr;
    QD_ContentNode* c = doc.m_path.back()->child.get();
    return IsGroupNode(c) ? static_cast<QD_GroupNode*>(c) : nullptr;
}

std::shared_ptr<QD_XformNode> OpenModelNodeOf(const QD_SceneDocument& doc)
{
    return doc.IsShapeOpen() ? doc.m_path.back() : nullptr;
}

QD_SceneDocument::NodeList TargetsOf(const QD_SceneDocument& doc)
{
    if (std::shared_ptr<QD_XformNode> open = OpenModelNodeOf(doc))
        return {open};
    return doc.m_selection.selection;
}

const char* WhyNoSelection(const QD_SceneDocument& doc)
{
    return OpenGroupOf(doc) ? kRefuseNothingSelected : kRefuseNoGroupOpen;
}

void SetSelectedFlags(QD_SceneDocument& doc, const QD_SceneDocument::NodeList& nodes, bool selected)
{
    bool changed = false;
    // Null entries and nodes already in the wanted state are passed over, so a call that alters
    // nothing sends no notice.
    for (const auto& x : nodes) {
        if (x && x->selected != selected) {
            x->selected = selected;
            changed = true;
        }
    }
    if (changed)
        doc.NotifyChanged(QD_DocChange::Path);
}

// Only the node's own flag and layer count; a hidden group above it is not looked at.
bool IsNodeVisible(const QD_XformNode& node)
{
    return !node.hidden && (!node.layer || !node.layer->hidden);
}
