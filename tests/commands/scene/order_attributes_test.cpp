// Child order in the model editor, partial sorts, names and their undo,
// hidden flags of subtrees and the outline's folding.

#include "commands/scene/node_attributes.h"
#include "editor/app.h"

#include "scene_command_fixture.h"

#include <gtest/gtest.h>

namespace {

using OrderAttributesTest = SceneCommandTest;

std::string Names(const QD_SceneDocument::NodeList& nodes)
{
    std::string s;
    for (const auto& x : nodes)
        s += (s.empty() ? "" : " ") + x->name.Text();
    return s;
}

// The edited model's node moves among its siblings and stays open; undo and
// redo move it back and forth without snapshots.
TEST_F(OrderAttributesTest, OrderInTheModelEditor)
{
    auto a = Node("a"), b = Node("b"), c = Node("c");
    OpenNodes({a, b, c});
    Doc().SetPath({Doc().m_path[0], c});
    ASSERT_TRUE(Run("order 0x2"));
    const std::shared_ptr<QD_XformNode> root = Doc().m_path[0];
    EXPECT_EQ(Names(GroupOf(root).children), "c a b");
    EXPECT_EQ(Doc().m_path, (NodeList{root, c}));
    EXPECT_TRUE(Doc().IsShapeOpen());
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Names(GroupOf(root).children), "a b c");
    EXPECT_EQ(Doc().m_path, (NodeList{root, c}));
    EXPECT_EQ(env->m_history.backupCountdown, 30);
}

TEST_F(OrderAttributesTest, OrderRefusesAllChildren)
{
    auto a = Node("a"), b = Node("b");
    OpenNodes({a, b}, {a, b});
    EXPECT_FALSE(Run("order -2"));
    EXPECT_EQ(UndoCount(), 0u);
}

// Two of five selected: only their two places change.
TEST_F(OrderAttributesTest, SortTheSelectionWithinItsPlaces)
{
    auto a = Node("e"), b = Node("d"), c = Node("c"), d = Node("b"), e = Node("a");
    OpenNodes({a, b, c, d, e}, {b, e});
    ASSERT_TRUE(Run("sort"));
    EXPECT_EQ(Names(Children()), "e a c b d");
    ASSERT_TRUE(Run("sort"));
    EXPECT_EQ(Names(Children()), "e d c b a");
    // Byte order: upper case first, "10" before "9".
    auto n9 = Node("9"), n10 = Node("10"), up = Node("Z"), low = Node("a");
    OpenNodes({low, n9, up, n10});
    ASSERT_TRUE(Run("sort"));
    EXPECT_EQ(Names(Children()), "10 9 Z a");
    OpenNodes({Node("only")});
    EXPECT_FALSE(Run("sort"));
}

TEST_F(OrderAttributesTest, NamesComeBackOnUndoAndAgainOnRedo)
{
    auto a = Node("a"), b = Node("b"), c = Node("c");
    OpenNodes({a, b, c}, {a, b, c});
    g_editorGlobals.m_renamePrefix = "_";
    g_editorGlobals.m_renameSuffix = ")";
    ASSERT_TRUE(Run("oname '  stone  '"));
    EXPECT_EQ(Names(Children()), "stone_0) stone_1) stone_2)");
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Names(Children()), "a b c");
    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_EQ(Names(Children()), "stone_0) stone_1) stone_2)");
    EXPECT_EQ(env->m_history.backupCountdown, 30);
}

// Cut at 64 characters, not bytes: 70 two-byte characters keep 64.
TEST_F(OrderAttributesTest, NamesAreCutOnCharacters)
{
    auto a = Node("a");
    OpenNodes({a, Node("b")}, {a});
    std::string name;
    for (int i = 0; i < 70; ++i)
        name += "\xC3\xA9";
    ASSERT_TRUE(Run("oname \"" + name + "\""));
    EXPECT_EQ(a->name, name.substr(0, 128));
    // The setting builds the command with the name set.
    auto cmd = std::make_shared<QD_CMD_NameNode>();
    cmd->m_name = "set";
    ASSERT_TRUE(ExecuteBuiltCommand(*env, cmd));
    EXPECT_EQ(a->name, "set");
}

// Subtree modes reach every level; toggling follows the first selected node;
// with a model open the edited node toggles.
TEST_F(OrderAttributesTest, HideModes)
{
    auto x = Node("x");
    auto g = MakeGroup({x});
    auto a = Node("a"), b = Node("b");
    b->hidden = true;
    OpenNodes({g, a, b}, {g});
    ASSERT_TRUE(Run("ohide -4"));
    EXPECT_TRUE(g->hidden);
    EXPECT_TRUE(x->hidden);
    ASSERT_TRUE(Run("ohide -2"));
    EXPECT_FALSE(g->hidden);
    EXPECT_FALSE(x->hidden);
    EXPECT_FALSE(Run("ohide -2"));

    g->selected = false;
    AddToSelection({a, b});
    ASSERT_TRUE(Run("ohide 7"));
    EXPECT_TRUE(a->hidden);
    EXPECT_TRUE(b->hidden);
    EXPECT_FALSE(g->hidden);

    Doc().SetPath({Doc().m_path[0], a});
    ASSERT_TRUE(Run("ohide 2"));
    EXPECT_FALSE(a->hidden);
    EXPECT_FALSE(Run("ohide -3")); // isolating needs a selection
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_TRUE(env->m_history.IsModified());
}

TEST_F(OrderAttributesTest, ExpandModes)
{
    auto y = Node("y");
    auto inner = MakeGroup({y});
    auto x = Node("x");
    auto g = MakeGroup({inner, x});
    auto a = Node("a");
    OpenNodes({g, a});
    const std::shared_ptr<QD_XformNode> root = Doc().m_path[0];
    Doc().SetPath({root, g});
    AddToSelection({inner});
    auto expanded = [&] {
        std::string s;
        for (const auto& n : {root, g, inner, y, x, a})
            s += n->expanded ? '1' : '0';
        return s;
    };
    struct Case {
        const char* line;
        const char* after; // root g inner y x a
    };
    const Case cases[] = {
        {"oexpand 3", "111111"},  {"oexpand -1", "110011"}, {"oexpand 2", "111111"},
        {"oexpand -2", "110000"}, {"oexpand 1", "111000"},  {"oexpand 0", "110000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(Run(c.line));
        EXPECT_EQ(expanded(), c.after);
    }
    EXPECT_FALSE(Run("oexpand"));
    EXPECT_FALSE(Run("oexpand 9")); // no such mode
    EXPECT_EQ(expanded(), "110000");
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_FALSE(env->m_history.IsModified());
}

} // namespace
