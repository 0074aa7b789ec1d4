// The voxel stamps of the node boolean operations and the cases of the
// commands that the saved-file table does not cover.

#include "scene_command_fixture.h"

#include "commands/scene/node_boolean.h"
#include "scene/volume.h"

#include <gtest/gtest.h>

namespace {

// Checks the node boolean operations at two levels. The first tests call the stamping functions
// directly on small grids, where each cell's colour or count can be written out by hand. The
// fixture tests then run the console commands on whole scenes and look at the resulting children,
// the undo steps and the operand kept in the clipboard between "ooper" and "osub".
class NodeBooleanTest : public SceneCommandTest {};

// A 2 x 1 x 1 model with colours 1 (x = 0) and 2 (x = 1).
std::shared_ptr<QD_ShapeModel> TwoCells()
{
    auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(2, 1, 1));
    m->voxels.Push(PackVoxel(0, 0, 0, 1));
    m->voxels.Push(PackVoxel(1, 0, 0, 2));
    return m;
}

// Mirrors first and shifts afterwards: with x = 1 the cell [-1, 0) goes to [0, 1) and then to [1,
// 2).
QD_Transform MirrorX(int x)
{
    QD_Transform t = Translate(x, 0, 0);
    t.r[0] = -1;
    return t;
}

TEST(StampNodeVoxels, CellsFollowTheTransformAndTheFirstWriterWins)
{
    // The upper corner is exclusive, so the box has four cells along x, and cell x is entry x + 2
    // of the grid.
    const QD_IntBox box(LRV_Vec3i(-2, 0, 0), LRV_Vec3i(2, 1, 1));
    struct Case {
        const char* what;
        QD_Transform place;
        std::vector<uint8_t> cells; // x = -2 .. 1
    };
    const Case cases[] = {
        // Voxel x sits at x - 1 (half the size taken off).
        {"as it is", Translate(0, 0, 0), {0, 1, 2, 0}},
        {"moved", Translate(-1, 0, 0), {1, 2, 0, 0}},
        // A cell [a, a + 1) mirrors to [-a - 1, -a).
        {"mirrored", MirrorX(0), {0, 2, 1, 0}},
        {"mirrored and moved", MirrorX(1), {0, 0, 2, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QD_Volume grid(LRV_Vec3i(4, 1, 1));
        EXPECT_TRUE(StampNodeVoxels(MakeShape(TwoCells(), k.place), QD_Transform(), box, grid));
        EXPECT_EQ(grid.cells, k.cells);
        // A second node over the same cells changes nothing.
        auto other = std::make_shared<QD_ShapeModel>(LRV_Vec3i(2, 1, 1));
        // Neither cell of the first model has colour 9, so an overwrite would show in the
        // comparison below.
        other->Fill(9);
        EXPECT_FALSE(StampNodeVoxels(MakeShape(other, k.place), QD_Transform(), box, grid));
        EXPECT_EQ(grid.cells, k.cells);
    }
    QD_Volume grid(LRV_Vec3i(4, 1, 1));
    EXPECT_FALSE(StampNodeVoxels(MakeShape(TwoCells(), Translate(50, 0, 0)), QD_Transform(), box, grid));
    // The node itself would fit; the transform passed beside it lifts it to y = 5, out of the box,
    // so both transforms take part.
    EXPECT_FALSE(StampNodeVoxels(MakeShape(TwoCells(), Translate(0, 0, 0)), Translate(0, 5, 0), box, grid));
}

// A node counts once per cell, however many of its shapes cover it.
TEST(StampNodeCounts, EachNodeCountsACellOnce)
{
    const QD_IntBox box(LRV_Vec3i(-1, 0, 0), LRV_Vec3i(1, 1, 1));
    auto twice = MakeGroup({MakeShape(TwoCells()), MakeShape(TwoCells())});
    QD_Volume grid(LRV_Vec3i(2, 1, 1));
    std::vector<int32_t> counts(2, 0);
    EXPECT_TRUE(StampNodeCounts(twice, QD_Transform(), box, grid, counts, 1));
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 1}));
    // Moved by 1, the model covers x = 0 and x = 1, and the box holds just the first of them, so
    // entry 1 rises to 2.
    EXPECT_TRUE(StampNodeCounts(MakeShape(TwoCells(), Translate(1, 0, 0)), QD_Transform(), box, grid, counts, 2));
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2}));
    // Inside the box node 3 covers just x = -1, a cell node 2 missed. Its count is not raised from
    // 1, so a cell that one node has missed drops out for the later ones.
    EXPECT_FALSE(StampNodeCounts(MakeShape(TwoCells(), Translate(-1, 0, 0)), QD_Transform(), box, grid, counts, 3));
    EXPECT_EQ(grid.cells, (std::vector<uint8_t>{1, 2}));
}

TEST_F(NodeBooleanTest, UnionTakesOneGroupButNotOneShape)
{
    auto shape = MakeShape(FilledCube(2, 1));
    auto group = MakeGroup({MakeShape(FilledCube(2, 3), Translate(-2, 0, 0)), MakeShape(FilledCube(2, 4))},
                           Translate(0, 10, 0));
    Open(MakeScene({shape, group}));
    Select({0});
    EXPECT_FALSE(Run("ounion"));
    Select({1});
    ASSERT_TRUE(Run("ounion"));
    ASSERT_EQ(OpenGroup().GetChildCount(), 2);
    const auto& merged = OpenGroup().children.front();
    EXPECT_TRUE(merged->selected);
    const QD_ShapeModel& model = *ShapeOf(merged).model;
    // The cubes span x = -3 to -1 and -1 to 1, so the merged model is 4 wide. Its centre is -3 + 4
    // / 2 = -1, and the group's own place adds y = 10.
    EXPECT_EQ(model.size, LRV_Vec3i(4, 2, 2));
    EXPECT_EQ(model.voxels.Count(), 16);
    EXPECT_EQ(TranslationOf(merged), LRV_Vec3i(-1, 10, 0));
}

TEST_F(NodeBooleanTest, IntersectionCountsOnlyNodesWithVoxels)
{
    auto empty = MakeShape(std::make_shared<QD_ShapeModel>(LRV_Vec3i(4, 4, 4)));
    auto filled = MakeShape(FilledCube(2, 5), Translate(7, 0, 0));
    auto far = MakeShape(FilledCube(2, 6), Translate(40, 0, 0));
    Open(MakeScene({empty, filled, far}));
    Select({0, 1});
    // If the model without voxels counted as an operand, the result would be empty. It is still
    // used up: the result and the far cube are what remains.
    ASSERT_TRUE(Run("ointer"));
    ASSERT_EQ(OpenGroup().GetChildCount(), 2);
    EXPECT_EQ(ShapeOf(OpenGroup().children.front()).model->voxels.Count(), 8);
    EXPECT_EQ(TranslationOf(OpenGroup().children.front()), LRV_Vec3i(7, 0, 0));

    // Disjoint: both go, nothing comes.
    Select({0, 1});
    // Child 0 is now the first result at x = 7 and child 1 the cube at x = 40. An empty
    // intersection still succeeds and makes an undo step.
    ASSERT_TRUE(Run("ointer"));
    EXPECT_EQ(OpenGroup().GetChildCount(), 0);
    EXPECT_EQ(UndoCount(), 2u);
    Select({});
    EXPECT_FALSE(Run("ointer"));
}

TEST_F(NodeBooleanTest, AnOperandThatMissesIsConsumed)
{
    auto a = MakeShape(FilledCube(2, 1));
    auto b = MakeShape(FilledCube(2, 2), Translate(30, 0, 0));
    Open(MakeScene({a, b}));
    EXPECT_FALSE(Run("osub"));
    Select({1});
    ASSERT_TRUE(Run("ooper"));
    EXPECT_TRUE(env->m_clipboard.Has<QD_NodeBooleanOperator>());
    Select({});
    EXPECT_FALSE(Run("osub")); // nothing selected: the operand stays
    EXPECT_TRUE(env->m_clipboard.Has<QD_NodeBooleanOperator>());
    Select({0});
    // The operand at x = 30 shares no cell with a, so the command fails, but it empties the
    // clipboard all the same; another try needs a new "ooper".
    EXPECT_FALSE(Run("osub"));
    EXPECT_FALSE(env->m_clipboard.Has<QD_NodeBooleanOperator>());
    EXPECT_EQ(OpenGroup().children.front(), a);
    EXPECT_EQ(UndoCount(), 1u);
}

} // namespace
