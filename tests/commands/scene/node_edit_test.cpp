// The node insert and remove commands: child order, selection, world
// placement across undo and redo, the graph limits and the selection after an
// add that inserts nothing.

#include "commands/scene/node_edit.h"

#include "editor/editor_fixture.h"
#include "scene/node_path.h"

#include <gtest/gtest.h>

namespace {

using NodeList = QD_SceneDocument::NodeList;

// Fills in the add, remove and swap commands as objects, runs them through the editor environment
// and compares the open group's children, the selection and the undo history. Undo and redo work
// on the same command object, so the tests also read its fields afterwards to see which nodes it
// kept and where they stood. World placement is checked by multiplying the transform of a node's
// path by the node's own, path first, because a turned group makes that order matter.
QD_Transform WorldOf(const NodeList& path, const std::shared_ptr<QD_XformNode>& node)
{
    QD_NodePath p;
    p.path = path;
    return QD_Transform::Multiply(p.GetWorldTransform(), QD_PackedTransform::ToTransform(node->transform));
}

class NodeEditTest : public EditorTest {
protected:
    // The root group holds C1..C3 (C2 selected).
    void OpenThree()
    {
        for (int i = 0; i < 3; ++i)
            c[i] = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}), Translate(10 * i, 0, 0));
        Open(MakeScene({c[0], c[1], c[2]}));
        c[1]->selected = true;
        Doc().NotifyChanged(QD_DocChange::Path);
        // Starts the tests with an empty history, so that the step counts below come from the
        // commands under test alone.
        env->m_history.Clear();
    }

    // Returns a copy of the open group's list, so a list taken earlier would not follow later
    // changes.
    NodeList Children() const { return GroupOf(env->m_document.m_path.back()).children; }

    // The argument string is empty: the commands take their input from the fields the test has
    // set.
    bool Run(const std::shared_ptr<LRV_Command>& cmd) { return env->ExecuteCommand(cmd, ""); }

    NodeList Selected() const { return env->m_document.m_selection.selection; }

    std::shared_ptr<QD_XformNode> c[3];
};

TEST_F(NodeEditTest, AddedNodesGoToTheFrontAndBecomeTheSelection)
{
    OpenThree();
    auto a = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0}}));
    auto b = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0}}));
    auto add = std::make_shared<QD_CMD_AddNodes>();
    // No path is set here, and the nodes land in the open group; the next test names its target
    // through m_path.
    add->m_nodes = {a, b};
    ASSERT_TRUE(Run(add));
    EXPECT_EQ(Children(), (NodeList{a, b, c[0], c[1], c[2]}));
    EXPECT_EQ(Selected(), (NodeList{a, b}));
    EXPECT_EQ(env->m_history.undo.size(), 1u);

    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Children(), (NodeList{c[0], c[1], c[2]}));
    EXPECT_EQ(Selected(), (NodeList{c[1]}));
    // Undo detaches the node from the group, while the command still holds it for the redo.
    EXPECT_EQ(a->parent, nullptr);

    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_EQ(Children(), (NodeList{a, b, c[0], c[1], c[2]}));
    EXPECT_EQ(Selected(), (NodeList{a, b}));
}

TEST_F(NodeEditTest, NodesKeepTheirWorldPlacementUnderATurnedGroup)
{
    auto inner = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}));
    QD_Transform turned = QuarterTurnZ();
    turned.t[0] = 7;
    turned.t[2] = -3;
    auto group = MakeGroup({inner}, turned);
    Open(MakeScene({group}));
    const NodeList path{Doc().m_path[0], group};

    auto node = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0}}), Translate(10, 4, 0));
    // The transform a node carries before the add is its place in the world, as the command
    // expects it.
    const QD_Transform world = QD_PackedTransform::ToTransform(node->transform);
    auto add = std::make_shared<QD_CMD_AddNodes>();
    add->m_path = path;
    add->m_nodes = {node};
    ASSERT_TRUE(Run(add));
    EXPECT_EQ(GroupOf(group).children.front(), node);
    // The add rewrites the transform relative to the turned group, so the stored value changes
    // while the world placement does not.
    EXPECT_NE(QD_PackedTransform::ToTransform(node->transform), world);
    EXPECT_EQ(WorldOf(path, node), world);

    ASSERT_TRUE(env->m_history.Undo());
    // Undo has to give the world transform back, since redo converts it again; a transform left
    // relative to the group would be converted twice.
    EXPECT_EQ(QD_PackedTransform::ToTransform(add->m_nodes[0]->transform), world);
    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_EQ(WorldOf(path, node), world);
}

// Adds that insert nothing fail, leave no undo step and keep the selection.
TEST_F(NodeEditTest, RefusedAddsChangeNothing)
{
    OpenThree();
    const std::shared_ptr<QD_XformNode> root = Doc().m_path[0];
    auto holder = MakeGroup({});
    // The new node shows the root's own content, so putting the holder under the root would make
    // the group contain itself one level down.
    GroupOf(holder).SetChildren({MakeXformNode(QD_Transform(), root->child)});
    struct Case {
        const char* what;
        std::shared_ptr<QD_XformNode> node;
    };
    const Case cases[] = {
        {"the target group itself", MakeXformNode(QD_Transform(), root->child)},
        {"a group holding the target", holder},
        {"a node without content", NewXformNode()},
        {"no node", nullptr},
    };
    // The cases share one scene, as each refused add must leave it just as the next one needs it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto add = std::make_shared<QD_CMD_AddNodes>();
        add->m_nodes = {k.node};
        EXPECT_FALSE(Run(add));
        EXPECT_EQ(Children(), (NodeList{c[0], c[1], c[2]}));
        EXPECT_EQ(Selected(), (NodeList{c[1]}));
        EXPECT_TRUE(c[1]->selected);
        EXPECT_TRUE(env->m_history.undo.empty());
    }
}

TEST_F(NodeEditTest, ADeepPathTakesOnlyShallowSubtrees)
{
    // 15 levels: the root, then 14 nested groups.
    std::shared_ptr<QD_XformNode> innermost = MakeGroup({});
    std::shared_ptr<QD_XformNode> top = innermost;
    NodeList chain{innermost};
    for (int i = 0; i < 13; ++i) {
        top = MakeGroup({top});
        // Each new group wraps the earlier ones and goes in at the front, which keeps the chain
        // ordered from the outermost group inwards, as a path is.
        chain.insert(chain.begin(), top);
    }
    Open(MakeScene({top}));
    NodeList path{Doc().m_path[0]};
    path.insert(path.end(), chain.begin(), chain.end());
    ASSERT_EQ(path.size(), 15u);

    auto shape = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0}}));
    auto deep = MakeGroup({MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0}}))});
    auto add = std::make_shared<QD_CMD_AddNodes>();
    add->m_path = path;
    add->m_nodes = {deep, shape};
    // Below the 15 levels of the path, the shape takes level 16 and still fits. The group would
    // take 16 and its child 17, so it is dropped, and the command succeeds with what is left.
    ASSERT_TRUE(Run(add));
    EXPECT_EQ(add->m_nodes, NodeList{shape});
    EXPECT_EQ(GroupOf(innermost).children, NodeList{shape});
}

TEST_F(NodeEditTest, RemovedNodesComeBackAtTheirPlaces)
{
    OpenThree();
    auto remove = std::make_shared<QD_CMD_RemoveNodes>();
    remove->m_nodes = {c[2], c[0]};
    ASSERT_TRUE(Run(remove));
    // The command sorts its list into child order, whatever order it was given, and m_indices runs
    // parallel to it. Put back in that order, c[0] goes to 0 and c[2] to 2, and each index fits
    // the list as it has grown by then.
    EXPECT_EQ(remove->m_nodes, (NodeList{c[0], c[2]}));
    EXPECT_EQ(remove->m_indices, (std::vector<int>{0, 2}));
    EXPECT_EQ(Children(), NodeList{c[1]});
    EXPECT_EQ(c[0]->parent, nullptr);

    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Children(), (NodeList{c[0], c[1], c[2]}));
    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_EQ(Children(), NodeList{c[1]});
}

TEST_F(NodeEditTest, RemovingANodeOutsideTheGroupStillMakesAStep)
{
    OpenThree();
    auto remove = std::make_shared<QD_CMD_RemoveNodes>();
    remove->m_nodes = {MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0}}))};
    // The node is no child of the open group, so it is dropped from the list, yet the command
    // succeeds and leaves a step that removes nothing. A list that is empty from the start is
    // refused instead, as the end of this test shows.
    EXPECT_TRUE(Run(remove));
    EXPECT_TRUE(remove->m_nodes.empty());
    EXPECT_EQ(Children(), (NodeList{c[0], c[1], c[2]}));
    EXPECT_EQ(env->m_history.undo.size(), 1u);

    EXPECT_FALSE(Run(std::make_shared<QD_CMD_RemoveNodes>()));
    EXPECT_EQ(env->m_history.undo.size(), 1u);
}

TEST_F(NodeEditTest, RemoveAndAddSwapsInOneStep)
{
    OpenThree();
    auto x = MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0}}));
    auto swap = std::make_shared<QD_CMD_RemoveAndAddNodes>();
    swap->m_removed = {c[1]};
    swap->m_added = {x};
    ASSERT_TRUE(Run(swap));
    // The added node goes to the front and does not take the place of the removed one; the saved
    // index 1 is where undo puts c[1] back.
    EXPECT_EQ(Children(), (NodeList{x, c[0], c[2]}));
    EXPECT_EQ(swap->m_removedIndices, std::vector<int>{1});
    EXPECT_TRUE(x->selected);

    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Children(), (NodeList{c[0], c[1], c[2]}));
    EXPECT_EQ(Selected(), NodeList{c[1]});
    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_EQ(Children(), (NodeList{x, c[0], c[2]}));

    // With nothing to remove and nothing to add, the command fails.
    EXPECT_FALSE(Run(std::make_shared<QD_CMD_RemoveAndAddNodes>()));
}

} // namespace
