// Placements copied and pasted, alignment, and the node clipboard: what the
// saved-file cases of the end-to-end table do not show.

#include "scene_command_fixture.h"

#include "commands/scene/node_clipboard.h"

#include <gtest/gtest.h>

namespace {

class NodeTransformTest : public SceneCommandTest {
protected:
    // a: 4 x 6 x 2 of colour 1, turned a quarter about z at (10, 20, 30);
    // b: 2-cube at (-50, 0, 0); e: an empty model at (70, 0, 0).
    void OpenThree()
    {
        QD_Transform turned = QuarterTurnZ();
        turned.t[0] = 10;
        turned.t[1] = 20;
        turned.t[2] = 30;
        auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(4, 6, 2));
        model->Fill(1);
        a = MakeShape(model, turned);
        b = MakeShape(FilledCube(2, 2), Translate(-50, 0, 0));
        e = MakeShape(std::make_shared<QD_ShapeModel>(LRV_Vec3i(8, 8, 8)), Translate(70, 0, 0));
        Open(MakeScene({a, b, e}));
    }

    std::shared_ptr<QD_XformNode> a, b, e;
};

// The whole placement: the copied orientation, and the box centre on the
// copied centre; a node without voxels has no placement to copy or take.
TEST_F(NodeTransformTest, AWholePlacementTakesTurnAndCentre)
{
    OpenThree();
    Select({2});
    EXPECT_FALSE(Run("m_copy"));
    EXPECT_FALSE(env->m_clipboard.Has<QD_Transform>());

    Select({0});
    ASSERT_TRUE(Run("m_copy"));
    Select({1, 2});
    ASSERT_TRUE(Run("m_paste"));
    EXPECT_EQ(UndoCount(), 1u);
    QD_Transform want = QuarterTurnZ();
    want.t[0] = 10; // a's box centre; b's box is centred on its origin
    want.t[1] = 20;
    want.t[2] = 30;
    EXPECT_EQ(TransformOf(b), want);
    EXPECT_EQ(TransformOf(e), Translate(70, 0, 0));
    EXPECT_FALSE(Run("m_paste")); // b has the placement already
    EXPECT_EQ(UndoCount(), 1u);
}

TEST_F(NodeTransformTest, AlignmentLeavesNodesWithoutVoxels)
{
    OpenThree();
    Select({1, 2});
    EXPECT_FALSE(Run("oalign x 1 yz 0")); // b alone makes the box: nothing moves
    EXPECT_EQ(TranslationOf(b), LRV_Vec3i(-50, 0, 0));
    EXPECT_EQ(TranslationOf(e), LRV_Vec3i(70, 0, 0));
    Select({0, 1, 2});
    ASSERT_TRUE(Run("oalign x 1"));
    EXPECT_EQ(TranslationOf(b), LRV_Vec3i(12, 0, 0)); // a's maximum x is 13
    EXPECT_EQ(TranslationOf(e), LRV_Vec3i(70, 0, 0));
    EXPECT_FALSE(Run("oalign 1 x"));
}

TEST_F(NodeTransformTest, AFailedCopyKeepsTheClipboard)
{
    OpenThree();
    Select({1});
    ASSERT_TRUE(Run("ocopy"));
    Select({});
    EXPECT_FALSE(Run("ocopy ref"));
    ASSERT_TRUE(Run("opaste"));
    ASSERT_EQ(OpenGroup().GetChildCount(), 4);
    const auto pasted = OpenGroup().children.front();
    EXPECT_EQ(TransformOf(pasted), TransformOf(b));
    EXPECT_NE(pasted->child, b->child); // a deep copy
}

// Undo of a cut brings the nodes back and leaves the clipboard: every paste
// after it shares the cut nodes' content.
TEST_F(NodeTransformTest, UndoOfACutKeepsTheClipboard)
{
    OpenThree();
    Select({0});
    ASSERT_TRUE(Run("ocut"));
    EXPECT_EQ(OpenGroup().GetChildCount(), 2);
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(OpenGroup().children.front(), a);
    ASSERT_TRUE(Run("opaste"));
    ASSERT_TRUE(Run("opaste"));
    ASSERT_EQ(OpenGroup().GetChildCount(), 5);
    EXPECT_EQ(OpenGroup().children[0]->child, a->child);
    EXPECT_EQ(OpenGroup().children[1]->child, a->child);
    EXPECT_EQ(TransformOf(OpenGroup().children[0]), TransformOf(a));
}

} // namespace
