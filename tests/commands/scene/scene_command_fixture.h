#pragma once

// An environment with the scene family registered, console lines run as the
// console runs them, and a scene of named nodes to run them on.

#include "commands/scene/scene_commands.h"
#include "editor/editor_fixture.h"
#include "scene/layer.h"

#include <string>

class SceneCommandTest : public EditorTest {
protected:
    using NodeList = QD_SceneDocument::NodeList;

    SceneCommandTest() { RegisterConsoleCommands(*env, {kSceneCommands}); }

    bool Run(const std::string& line) { return env->RunCommandText(line, ""); }

    // A node over a one-voxel model of the size, at x, named, on layer 0 of
    // the scene the next OpenNodes makes.
    std::shared_ptr<QD_XformNode> Node(const char* name, int x = 0, int size = 1)
    {
        auto node = MakeShape(MakeModel(LRV_Vec3i(size, size, size), {{0, 0, 0}}), Translate(x, 0, 0));
        node->name = name;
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
        Select(selected);
    }

    void Select(const NodeList& selected)
    {
        for (const auto& x : selected)
            x->selected = true;
        Doc().NotifyChanged(QD_DocChange::Path);
    }

    NodeList Children() const { return GroupOf(env->m_document.m_path.back()).children; }
    NodeList Selected() const { return env->m_document.m_selection.selection; }
    size_t UndoCount() const { return env->m_history.undo.size(); }
};
