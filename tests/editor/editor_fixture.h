#pragma once

// Shared pieces of the editor tests: a log of the application events, scene
// builders, and a fixture with a fresh environment, settings block and
// history callbacks.

#include "editor/app_event.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/scene.h"
#include "ui/object.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// An observer that writes down every application event while it lives, in
// order. It joins the end of the observer list and leaves it again.
class EventLog : public UI_Control {
public:
    EventLog() { g_observers.push_back(this); }
    ~EventLog() override { std::erase(g_observers, static_cast<UI_Control*>(this)); }

    void OnEvent(UI_Event* event) override
    {
        if (const QD_Event* e = UI_EventCast<QD_Event>(event))
            events.emplace_back(e->kind, e->arg);
    }

    int Count(int kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.first == kind;
        return n;
    }
    int Count(int kind, int arg) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.first == kind && e.second == arg;
        return n;
    }
    void Clear() { events.clear(); }

    std::vector<std::pair<int, int>> events;
};

// A model of the size with the listed cells set to colour.
inline std::shared_ptr<QD_ShapeModel> MakeModel(LRV_Vec3i size, std::initializer_list<LRV_Vec3i> cells, int colour = 7)
{
    auto m = std::make_shared<QD_ShapeModel>(size);
    for (const LRV_Vec3i& c : cells)
        m->voxels.Push(PackVoxel(c[0], c[1], c[2], colour));
    return m;
}

inline std::shared_ptr<QD_XformNode> MakeShape(const std::shared_ptr<QD_ShapeModel>& model, QD_Transform t = {})
{
    return MakeXformNode(t, std::make_shared<QD_ShapeNode>(model));
}

inline std::shared_ptr<QD_XformNode> MakeGroup(std::vector<std::shared_ptr<QD_XformNode>> children, QD_Transform t = {})
{
    auto g = NewGroupNode();
    g->SetChildren(std::move(children));
    return MakeXformNode(t, g);
}

inline QD_GroupNode& GroupOf(const std::shared_ptr<QD_XformNode>& x)
{
    return static_cast<QD_GroupNode&>(*x->child);
}

inline QD_ShapeNode& ShapeOf(const std::shared_ptr<QD_XformNode>& x)
{
    return static_cast<QD_ShapeNode&>(*x->child);
}

// A scene whose root group holds the given nodes.
inline std::shared_ptr<QD_Scene> MakeScene(std::vector<std::shared_ptr<QD_XformNode>> children)
{
    auto scene = std::make_shared<QD_Scene>();
    scene->root = MakeGroup(std::move(children));
    return scene;
}

inline QD_Transform Translate(int x, int y, int z)
{
    QD_Transform t;
    t.t[0] = x;
    t.t[1] = y;
    t.t[2] = z;
    return t;
}

// A quarter turn about z: x -> y, y -> -x.
inline QD_Transform QuarterTurnZ()
{
    QD_Transform t;
    const int r[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    std::copy(r, r + 9, t.r);
    return t;
}

class EditorTest : public testing::Test {
protected:
    EditorTest()
    {
        g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
        env = std::make_unique<QD_Env>();
        env->InstallHistoryCallbacks();
    }
    ~EditorTest() override
    {
        env.reset();
        g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
    }

    QD_SceneDocument& Doc() { return env->m_document; }
    QD_ModelEditor& Editor() { return env->m_modelEditor; }

    // Sets the scene and clears the history, as opening a file leaves it.
    void Open(const std::shared_ptr<QD_Scene>& scene)
    {
        Doc().SetScene(scene);
        env->m_history.Clear();
    }

    std::unique_ptr<QD_Env> env;
};
