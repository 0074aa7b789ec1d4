// New nodes, deletion and un-sharing: sizes and places of new models, the
// model editor's new and deleted models, and contents made one's own.

#include "commands/scene/node_create.h"

#include "scene_command_fixture.h"
#include "editor/pattern_list.h"
#include "scene/node_path.h"

#include <gtest/gtest.h>

namespace {

using NodeList = QD_SceneDocument::NodeList;

QD_Transform PathWorld(const NodeList& path)
{
    QD_NodePath p;
    p.path = path;
    return p.GetWorldTransform();
}

using NodeCreateTest = SceneCommandTest;

// The new model's size follows the setting (clamped), and it stands on z = 0
// at the world origin, whatever the open group's place.
TEST_F(NodeCreateTest, NewNodeInTheWorldEditor)
{
    struct Case {
        int size[3];
        LRV_Vec3i model;
        int z;
    };
    const Case cases[] = {
        {{40, 40, 40}, LRV_Vec3i(40, 40, 40), 20},
        {{40, 40, 5}, LRV_Vec3i(40, 40, 5), 2},
        {{0, 300, 1}, LRV_Vec3i(1, 256, 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model[2]);
        auto inner = Node("inner");
        auto group = MakeGroup({inner}, Translate(10, 0, 0));
        OpenNodes({group});
        Doc().SetPath({Doc().m_path[0], group});
        std::copy(c.size, c.size + 3, g_editorGlobals.m_newModelSize);
        ASSERT_TRUE(Run("onew"));
        ASSERT_EQ(GroupOf(group).children.size(), 2u);
        const std::shared_ptr<QD_XformNode> made = GroupOf(group).children.front();
        EXPECT_EQ(ShapeOf(made).model->size, c.model);
        EXPECT_EQ(ShapeOf(made).model->voxels.count, 0);
        EXPECT_EQ(made->layer, Doc().m_layer);
        EXPECT_EQ(QD_Transform::Multiply(PathWorld(Doc().m_path), QD_PackedTransform::ToTransform(made->transform)),
                  Translate(0, 0, c.z));
        EXPECT_EQ(Selected(), NodeList{made});
        EXPECT_EQ(UndoCount(), 1u);
    }
}

// "onewpatt" puts the current pattern in front of the open group, standing
// on z = 0 and selected: sharing the pattern's shape node with "b_drag_ref"
// 1, else in a shape node of its own over the same model.
TEST_F(NodeCreateTest, AddPatternSharesOrCopiesTheCurrentPattern)
{
    for (const int dragRef : {0, 1}) {
        SCOPED_TRACE(dragRef);
        auto group = MakeGroup({Node("inner")});
        OpenNodes({group});
        Doc().SetPath({Doc().m_path[0], group});
        env->m_patterns->Add(MakeModel(LRV_Vec3i(2, 3, 5), {{0, 0, 0}, {1, 2, 4}}));
        const std::shared_ptr<QD_ShapeNode> pattern = env->m_patterns->m_current;
        ASSERT_TRUE(pattern);
        g_editorGlobals.m_bDragRef = dragRef;

        ASSERT_TRUE(Run("onewpatt"));
        ASSERT_EQ(GroupOf(group).children.size(), 2u);
        const std::shared_ptr<QD_XformNode> made = GroupOf(group).children.front();
        EXPECT_EQ(made->child == pattern, dragRef == 1);
        EXPECT_EQ(ShapeOf(made).model, pattern->model);
        EXPECT_EQ(QD_PackedTransform::ToTransform(made->transform), Translate(0, 0, pattern->model->size[2] / 2));
        EXPECT_EQ(made->layer, Doc().m_layer);
        EXPECT_EQ(Selected(), NodeList{made});
        EXPECT_EQ(UndoCount(), 1u);
    }
    // No current pattern: nothing happens.
    env->m_patterns->m_current.reset();
    EXPECT_FALSE(Run("onewpatt"));
    EXPECT_EQ(UndoCount(), 1u);
}

// In the model editor the new empty model takes the edited model's size and
// world pose, goes in front of its group and opens; undo reopens the old one.
TEST_F(NodeCreateTest, NewNodeInTheModelEditor)
{
    auto model = Node("m", 0, 3);
    model->transform = QD_PackedTransform::FromTransform(QD_Transform::Multiply(Translate(4, 5, 6), QuarterTurnZ()));
    model->frames.resize(2);
    for (int i = 0; i < 2; ++i) {
        model->frames[size_t(i)].frame = 5 * i;
        model->frames[size_t(i)].transform = model->transform;
    }
    auto other = Node("other");
    QD_Transform turned = QuarterTurnZ();
    turned.t[0] = 7;
    auto group = MakeGroup({other, model}, turned);
    OpenNodes({group});
    const NodeList oldPath{Doc().m_path[0], group, model};
    Doc().SetPath(oldPath);
    ASSERT_TRUE(Doc().IsShapeOpen());

    ASSERT_TRUE(Run("onew"));
    const std::shared_ptr<QD_XformNode> made = GroupOf(group).children.front();
    EXPECT_EQ(GroupOf(group).children, (NodeList{made, other, model}));
    EXPECT_EQ(Doc().m_path, (NodeList{Doc().m_path[0], group, made}));
    EXPECT_EQ(PathWorld(Doc().m_path), PathWorld(oldPath));
    EXPECT_EQ(ShapeOf(made).model->size, LRV_Vec3i(3, 3, 3));
    EXPECT_EQ(ShapeOf(made).model->voxels.count, 0);
    EXPECT_TRUE(made->name.empty());
    EXPECT_TRUE(made->frames.empty());

    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Doc().m_path, oldPath);
    EXPECT_EQ(GroupOf(group).children, (NodeList{other, model}));
    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_EQ(Doc().m_path.back(), made);
}

// Deleting the edited model opens the one that follows, or the new last one;
// the only model leaves its empty group open.
TEST_F(NodeCreateTest, DeleteTheEditedModel)
{
    struct Case {
        int open;
        int count;
        int opened; // child index afterwards; -1: the group stays open
    };
    const Case cases[] = {{1, 3, 1}, {2, 3, 1}, {0, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        NodeList nodes;
        for (int i = 0; i < c.count; ++i)
            nodes.push_back(Node("n", 10 * i));
        OpenNodes(nodes);
        const std::shared_ptr<QD_XformNode> root = Doc().m_path[0];
        Doc().SetPath({root, nodes[size_t(c.open)]});
        ASSERT_TRUE(Run("odel"));
        NodeList rest = nodes;
        rest.erase(rest.begin() + c.open);
        EXPECT_EQ(GroupOf(root).children, rest);
        if (c.opened < 0)
            EXPECT_EQ(Doc().m_path, NodeList{root});
        else
            EXPECT_EQ(Doc().m_path, (NodeList{root, rest[size_t(c.opened)]}));
        ASSERT_TRUE(env->m_history.Undo());
        EXPECT_EQ(GroupOf(root).children, nodes);
        EXPECT_EQ(Doc().m_path, (NodeList{root, nodes[size_t(c.open)]}));
    }
}

// One level of a shared group is un-shared (the grandchildren's contents stay
// shared), or with "true" the whole subtree; undo shares again.
TEST_F(NodeCreateTest, RefsToObjects)
{
    for (const char* line : {"oref2obj", "oref2obj true"}) {
        SCOPED_TRACE(line);
        const bool deep = std::string(line) != "oref2obj";
        auto x = Node("x");
        auto group = NewGroupNode();
        group->SetChildren({x});
        auto a = MakeXformNode(QD_Transform(), group);
        auto b = MakeXformNode(Translate(10, 0, 0), group);
        OpenNodes({a, b}, {a});
        ASSERT_TRUE(Run(line));
        ASSERT_NE(a->child, b->child);
        const QD_GroupNode& copy = GroupOf(a);
        ASSERT_EQ(copy.children.size(), 1u);
        EXPECT_NE(copy.children[0], x);
        EXPECT_EQ(copy.children[0]->name, "x");
        EXPECT_EQ(copy.children[0]->child == x->child, !deep);
        EXPECT_EQ(b->child, group);

        ASSERT_TRUE(env->m_history.Undo());
        EXPECT_EQ(a->child, group);
        EXPECT_EQ(b->child, group);
        ASSERT_TRUE(env->m_history.Redo());
        EXPECT_NE(a->child, group);
    }
}

// A content no other node in the scene shows is not copied, even while the
// history still holds a deleted node that shows it, alone or inside a
// deleted group.
TEST_F(NodeCreateTest, RefsToObjectsCountsTheNodesInTheScene)
{
    for (const bool inGroup : {false, true}) {
        SCOPED_TRACE(inGroup ? "inside a deleted group" : "a deleted node");
        auto shape = std::make_shared<QD_ShapeNode>(MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0}}));
        auto a = MakeXformNode(QD_Transform(), shape);
        auto b = MakeXformNode(Translate(10, 0, 0), shape);
        auto deleted = inGroup ? MakeGroup({b}, Translate(0, 20, 0)) : b;
        OpenNodes({a, deleted}, {deleted});
        ASSERT_TRUE(Run("odel"));
        AddToSelection({a});
        EXPECT_FALSE(Run("oref2obj"));
        EXPECT_EQ(a->child, shape);
        EXPECT_EQ(UndoCount(), 1u);
        // Back in the scene, the deleted holder shares the content again.
        ASSERT_TRUE(env->m_history.Undo());
        AddToSelection({a});
        EXPECT_TRUE(Run("oref2obj"));
        EXPECT_NE(a->child, shape);
    }
}

} // namespace
