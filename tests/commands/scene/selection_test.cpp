// Selection commands built in code, as the outline and the object brushes
// build them, and the path and level moves.

#include "commands/scene/group_navigation.h"
#include "commands/scene/node_selection.h"
#include "editor/app.h"

#include "scene_command_fixture.h"

#include <gtest/gtest.h>

namespace {

using SelectionTest = SceneCommandTest;

bool RunBuilt(QD_Env& env, const std::shared_ptr<LRV_Command>& cmd)
{
    return ExecuteBuiltCommand(env, cmd);
}

// Only the listed children of the open group are selected, in child order;
// a node of another group is ignored and the rest of the selection cleared.
TEST_F(SelectionTest, ReselectTakesTheOpenGroupsChildrenInChildOrder)
{
    auto a = Node("a"), b = Node("b"), c = Node("c"), d = Node("d");
    auto foreign = Node("foreign");
    auto group = MakeGroup({foreign});
    OpenNodes({a, b, c, d, group}, {a});
    auto cmd = std::make_shared<QD_CMD_ReselectNodes>();
    cmd->m_nodes = {d, foreign, b};
    ASSERT_TRUE(RunBuilt(*env, cmd));
    EXPECT_EQ(Selected(), (NodeList{b, d}));
    EXPECT_FALSE(a->selected);
    EXPECT_FALSE(foreign->selected);
    EXPECT_TRUE(cmd->m_nodes.empty());
    EXPECT_EQ(UndoCount(), 1u);

    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Selected(), NodeList{a});
}

TEST_F(SelectionTest, SelectAndDeselectRecordOnlyChanges)
{
    auto a = Node("a"), b = Node("b");
    OpenNodes({a, b}, {a});
    auto select = std::make_shared<QD_CMD_SelectNodes>();
    select->m_nodes = {a};
    EXPECT_FALSE(RunBuilt(*env, select));
    select = std::make_shared<QD_CMD_SelectNodes>();
    select->m_nodes = {b};
    EXPECT_TRUE(RunBuilt(*env, select));
    EXPECT_EQ(Selected(), (NodeList{a, b}));
    auto deselect = std::make_shared<QD_CMD_DeselectNodes>();
    deselect->m_nodes = {a};
    EXPECT_TRUE(RunBuilt(*env, deselect));
    EXPECT_EQ(Selected(), NodeList{b});
    EXPECT_EQ(UndoCount(), 2u);
    // Not counted toward the periodic backup.
    EXPECT_EQ(env->m_history.backupCountdown, 30);
}

TEST_F(SelectionTest, SelectByLayerNeedsACurrentLayer)
{
    auto a = Node("a"), b = Node("b");
    OpenNodes({a, b});
    b->layer = Doc().m_scene->layers[1];
    EXPECT_TRUE(Run("osel_layer"));
    EXPECT_EQ(Selected(), NodeList{a});
    Doc().m_layer = nullptr;
    EXPECT_FALSE(Run("osel_layer true"));
    EXPECT_EQ(Selected(), NodeList{a});
}

// Without an open group (a model open) or in an empty group nothing is
// selected and nothing recorded.
TEST_F(SelectionTest, NoOpenGroupNoSelection)
{
    auto a = Node("a"), b = Node("b");
    OpenNodes({a, b});
    Doc().SetPath({Doc().m_path[0], a});
    EXPECT_FALSE(Run("osel_all"));
    OpenNodes({});
    EXPECT_FALSE(Run("osel_all true"));
    EXPECT_EQ(UndoCount(), 0u);
}

// A new path leaves only its own nodes flagged selected in the whole scene;
// the path already open is refused.
TEST_F(SelectionTest, ChangePath)
{
    auto x = Node("x"), y = Node("y");
    auto g = MakeGroup({x, y});
    auto a = Node("a");
    OpenNodes({a, g}, {a});
    x->selected = true;
    const std::shared_ptr<QD_XformNode> root = Doc().m_path[0];

    auto same = std::make_shared<QD_CMD_ChangePath>();
    same->m_path = Doc().m_path;
    EXPECT_FALSE(RunBuilt(*env, same));

    auto change = std::make_shared<QD_CMD_ChangePath>();
    change->m_path = {root, g};
    ASSERT_TRUE(RunBuilt(*env, change));
    EXPECT_EQ(Doc().m_path, (NodeList{root, g}));
    EXPECT_TRUE(Selected().empty());
    EXPECT_FALSE(a->selected);
    EXPECT_FALSE(x->selected);
    EXPECT_TRUE(g->selected);
    EXPECT_TRUE(root->selected);
    EXPECT_EQ(UndoCount(), 0u);

    ASSERT_TRUE(Run("olevel -1"));
    EXPECT_EQ(Selected(), NodeList{g});
}

// "olevel 1" enters the first selected child in child order.
TEST_F(SelectionTest, LevelEntersTheFirstSelectedChild)
{
    auto a = Node("a"), b = Node("b"), c = Node("c");
    OpenNodes({a, b, c}, {c, b});
    ASSERT_TRUE(Run("olevel 1"));
    EXPECT_EQ(Doc().m_path.back(), b);
    EXPECT_TRUE(Doc().IsShapeOpen());
    EXPECT_FALSE(c->selected);
    EXPECT_FALSE(Run("olevel 1"));
    EXPECT_FALSE(Run("olevel"));
}

} // namespace
