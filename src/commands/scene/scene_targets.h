#pragma once

// What the scene-graph commands act on, read from the document: the open
// group (the content of the open path's last node when it is a group), the
// open model's node (that last node when its content is a shape), and the
// targets of a command: the open model's node while a model is open, else the
// selected children of the open group, in child order.

#include "editor/scene_document.h"

#include <memory>

class QD_GroupNode;
class QD_XformNode;

// Null without an open group.
QD_GroupNode* OpenGroupOf(const QD_SceneDocument& doc);
// Null unless a model is open.
std::shared_ptr<QD_XformNode> OpenModelNodeOf(const QD_SceneDocument& doc);
QD_SceneDocument::NodeList TargetsOf(const QD_SceneDocument& doc);
// Why a command of the selected nodes finds none: no group is open (a model
// is), or nothing is selected in it.
const char* WhyNoSelection(const QD_SceneDocument& doc);

// Sets the selected flag of every listed node; one Path notice when any
// changed.
void SetSelectedFlags(QD_SceneDocument& doc, const QD_SceneDocument::NodeList& nodes, bool selected);

// Its own hidden flag is clear and it has no layer or a shown one.
bool IsNodeVisible(const QD_XformNode& node);

// Every transform node of the scene from the open path's first node down,
// each once however often its group is referenced; visit(node) returns
// nothing.
template <typename Visit>
void ForEachSceneNode(const QD_SceneDocument& doc, Visit visit);

// Names are cut to this many UTF-8 characters.
constexpr size_t kMaxNameCharacters = 64;

// ---- implementation ----

#include "scene/distinct_walk.h"

template <typename Visit>
void ForEachSceneNode(const QD_SceneDocument& doc, Visit visit)
{
    if (doc.m_path.empty() || !doc.m_path.front())
        return;
    ForEachDistinctNode(doc.m_path.front(), [&visit](const std::shared_ptr<QD_XformNode>& x) {
        visit(x);
        return true;
    });
}
