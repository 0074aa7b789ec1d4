#pragma once

// A fresh environment with the scene-graph console commands registered, and
// helpers to build and open scenes of named nodes, select children of the
// open group and read node placements.

#include "commands/scene/scene_commands.h"
#include "editor/editor_fixture.h"
#include "scene/node_path.h"

#include <string>
#include <vector>

class SceneCommandTest : public EditorTest {
protected:
    using NodeList = QD_SceneDocument::NodeList;

    SceneCommandTest() { RegisterConsoleCommands(*env, {kSceneCommands}); }

    bool Run(const std::string& line) { return env->RunCommandText(line, ""); }
    size_t UndoCount() const { return env->m_history.undo.size(); }

    QD_GroupNode& OpenGroup() { return *Doc().m_selection.GetOpenGroup(); }

    // The open group's children at the indices become the selection.
    void Select(const std::vector<int>& indices)
    {
        for (const auto& c : OpenGroup().children)
            c->selected = false;
        for (int i : indices)
            OpenGroup().children[size_t(i)]->selected = true;
        Doc().NotifyChanged(QD_DocChange::Path);
    }

    // A node over a one-voxel model of the size, at x, named.
    std::shared_ptr<QD_XformNode> Node(const char* name, int x = 0, int size = 1)
    {
        auto node = MakeShape(MakeModel(LRV_Vec3i(size, size, size), {{0, 0, 0}}), Translate(x, 0, 0));
        node->name = std::string(name);
        return node;
    }

    // Opens a scene whose root group holds the nodes (all on layer 0) with
    // the listed ones selected, and clears the history.
    void OpenNodes(const NodeList& nodes, const NodeList& selected = {})
    {
        auto scene = MakeScene(nodes);
        for (const auto& x : nodes)
            x->layer = scene->layers[0];
        Open(scene);
        AddToSelection(selected);
    }

    // Sets the nodes' selected flags (the others keep theirs).
    void AddToSelection(const NodeList& nodes)
    {
        for (const auto& x : nodes)
            x->selected = true;
        Doc().NotifyChanged(QD_DocChange::Path);
    }

    NodeList Children() const { return GroupOf(env->m_document.m_path.back()).children; }
    NodeList Selected() const { return env->m_document.m_selection.selection; }

    // The node's world transform: the open path's times its own.
    QD_Transform WorldOf(const std::shared_ptr<QD_XformNode>& node) const
    {
        QD_NodePath p;
        p.path = env->m_document.m_path;
        return QD_Transform::Multiply(p.GetWorldTransform(), QD_PackedTransform::ToTransform(node->transform));
    }
};

inline QD_Transform TransformOf(const std::shared_ptr<QD_XformNode>& x)
{
    return QD_PackedTransform::ToTransform(x->transform);
}

inline LRV_Vec3i TranslationOf(const std::shared_ptr<QD_XformNode>& x)
{
    return LRV_Vec3i(x->transform.t[0], x->transform.t[1], x->transform.t[2]);
}

inline std::shared_ptr<QD_ShapeModel> FilledCube(int s, int colour)
{
    auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(s, s, s));
    m->Fill(colour);
    return m;
}
