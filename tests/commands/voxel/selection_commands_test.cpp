#include "voxel_edit_fixture.h"

#include "base/meta_data.h"
#include "scene/node_path.h"

#include <gtest/gtest.h>

namespace {

// Two colours: 5 on the x = 0 column, 9 on the x = 2 column.
const std::vector<Voxel> kTwoColours = {{0, 0, 0, 5}, {0, 1, 0, 5}, {0, 2, 0, 5},
                                       {2, 0, 0, 9}, {2, 1, 0, 9}, {2, 2, 0, 9}};

std::vector<Voxel> Colour(const std::vector<Voxel>& cells, int colour)
{
    std::vector<Voxel> out;
    for (const Voxel& c : cells)
        if (c.colour == colour)
            out.push_back(c);
    return out;
}

class SelectionTest : public VoxelEditTest {};

TEST_F(SelectionTest, InvertByTheLayersHoldingVoxels)
{
    OpenModel(LRV_Vec3i(4, 4, 4), kTwoColours);
    // Nothing selected: everything becomes selected.
    ASSERT_TRUE(RunLine("sel_inv"));
    EXPECT_TRUE(Base().isEmpty);
    EXPECT_EQ(VoxelsOf(Selection()), Sorted(kTwoColours));
    // Everything selected: nothing stays selected.
    ASSERT_TRUE(RunLine("sel_inv"));
    EXPECT_TRUE(Selection().isEmpty);
    EXPECT_EQ(VoxelsOf(Base()), Sorted(kTwoColours));
    // Both layers hold voxels: they are exchanged.
    Select(Colour(kTwoColours, 5));
    ASSERT_TRUE(RunLine("sel_inv"));
    EXPECT_EQ(VoxelsOf(Selection()), Colour(kTwoColours, 9));
    EXPECT_EQ(VoxelsOf(Base()), Colour(kTwoColours, 5));
    EXPECT_EQ(UndoCount(), 3u);
    // Each step undoes.
    env->m_history.Undo();
    EXPECT_EQ(VoxelsOf(Selection()), Colour(kTwoColours, 5));
    EXPECT_EQ(VoxelsOf(Base()), Colour(kTwoColours, 9));
}

TEST_F(SelectionTest, IdleSelectionEditsLeaveNoHistoryEntry)
{
    OpenModel(LRV_Vec3i(4, 4, 4), {});
    for (const char* line : {"sel_inv", "sel_all", "sel_none", "sel_col"})
        EXPECT_FALSE(RunLine(line)) << line;
    OpenModel(LRV_Vec3i(4, 4, 4), kTwoColours);
    EXPECT_FALSE(RunLine("sel_none"));
    ASSERT_TRUE(RunLine("sel_all"));
    EXPECT_FALSE(RunLine("sel_all"));
    EXPECT_EQ(UndoCount(), 1u);
    // Selection edits do not count toward the backup; cut and paste do.
    EXPECT_FALSE(QD_CMD_SelectAllVoxels().CountsTowardBackup());
    EXPECT_FALSE(QD_CMD_SelectByColor().CountsTowardBackup());
    EXPECT_TRUE(QD_CMD_SelectByColor().IsUndoable());
    EXPECT_TRUE(QD_CMD_CutVoxels().CountsTowardBackup());
    EXPECT_TRUE(QD_CMD_PasteVoxels().CountsTowardBackup());
    EXPECT_FALSE(QD_CMD_CopyVoxels().IsUndoable());
}

TEST_F(SelectionTest, SelectByColorReplacesAddsAndRemoves)
{
    OpenModel(LRV_Vec3i(4, 4, 4), kTwoColours);
    g_editorGlobals.m_colorIndex = 9;
    Select({{0, 0, 0, 5}});
    // Mode 0 drops the previous selection.
    ASSERT_TRUE(RunLine("sel_col"));
    EXPECT_EQ(VoxelsOf(Selection()), Colour(kTwoColours, 9));
    EXPECT_EQ(VoxelsOf(Base()), Colour(kTwoColours, 5));
    // A positive mode adds.
    g_editorGlobals.m_colorIndex = 5;
    ASSERT_TRUE(RunLine("sel_col 1"));
    EXPECT_EQ(VoxelsOf(Selection()), Sorted(kTwoColours));
    // A negative mode removes only voxels of the colour.
    g_editorGlobals.m_colorIndex = 9;
    ASSERT_TRUE(RunLine("sel_col -1"));
    EXPECT_EQ(VoxelsOf(Selection()), Colour(kTwoColours, 5));
    EXPECT_EQ(VoxelsOf(Base()), Colour(kTwoColours, 9));
    EXPECT_EQ(UndoCount(), 3u);

    // With a palette selection, its colours (out-of-range entries ignored).
    g_editorGlobals.m_paletteSelection = {9, 300, -4};
    ASSERT_TRUE(RunLine("sel_col"));
    EXPECT_EQ(VoxelsOf(Selection()), Colour(kTwoColours, 9));
    g_editorGlobals.m_paletteSelection = {5, 9};
    ASSERT_TRUE(RunLine("sel_col 2"));
    EXPECT_TRUE(Base().isEmpty);
}

TEST_F(SelectionTest, CopyTakesTheSelectionOrTheWholeModelAndNeedsAnOpenModel)
{
    OpenModel(LRV_Vec3i(4, 4, 4), kTwoColours);
    Select(Colour(kTwoColours, 9));
    ASSERT_TRUE(RunLine("copy"));
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_EQ(VoxelsOf(Selection()), Colour(kTwoColours, 9)); // untouched
    QD_NodeCopy copy;
    ASSERT_TRUE(env->m_clipboard.Get(&copy));
    ASSERT_EQ(copy.selection.size(), 1u);
    EXPECT_EQ(copy.mode, 0);
    const auto& model = *ShapeOf(copy.selection[0]).model;
    EXPECT_EQ(model.size, LRV_Vec3i(4, 4, 4));
    EXPECT_EQ(model.voxels.Count(), 3);
    for (uint32_t v : model.voxels)
        EXPECT_EQ(VoxelColour(v), 9);

    RunLine("sel_none");
    ASSERT_TRUE(RunLine("copy"));
    ASSERT_TRUE(env->m_clipboard.Get(&copy));
    EXPECT_EQ(ShapeOf(copy.selection[0]).model->voxels.Count(), 6);

    // A group open: nothing to copy; the clipboard keeps its entry.
    Doc().SetPath({Doc().m_path[0]});
    EXPECT_FALSE(RunLine("copy"));
    ASSERT_TRUE(env->m_clipboard.Get(&copy));
    EXPECT_EQ(ShapeOf(copy.selection[0]).model->voxels.Count(), 6);
    // An empty model: nothing either.
    OpenModel(LRV_Vec3i(4, 4, 4), {});
    EXPECT_FALSE(RunLine("copy"));
}

TEST_F(SelectionTest, CutThenPastePutsTheVoxelsBackSelected)
{
    OpenModel(LRV_Vec3i(6, 5, 4), kTwoColours);
    ASSERT_TRUE(RunLine("cut"));
    EXPECT_TRUE(Base().isEmpty);
    EXPECT_TRUE(Selection().isEmpty);
    ASSERT_TRUE(RunLine("paste"));
    EXPECT_TRUE(Base().isEmpty);
    EXPECT_EQ(VoxelsOf(Selection()), Sorted(kTwoColours));
    ASSERT_TRUE(RunLine("sel_none"));
    EXPECT_EQ(VoxelsOf(Base()), Sorted(kTwoColours));
    EXPECT_EQ(UndoCount(), 3u);

    // Undoing the cut brings the voxels back; the clipboard keeps the copy.
    env->m_history.Undo();
    env->m_history.Undo();
    env->m_history.Undo();
    EXPECT_EQ(VoxelsOf(Base()), Sorted(kTwoColours));
    EXPECT_TRUE(env->m_clipboard.Has<QD_NodeCopy>());

    // Cutting a selection takes only it; pasting drops the present selection
    // into the base layer first.
    Select(Colour(kTwoColours, 5));
    ASSERT_TRUE(RunLine("cut"));
    EXPECT_EQ(VoxelsOf(Base()), Colour(kTwoColours, 9));
    Select(Colour(kTwoColours, 9));
    ASSERT_TRUE(RunLine("paste"));
    EXPECT_EQ(VoxelsOf(Selection()), Colour(kTwoColours, 5));
    EXPECT_EQ(VoxelsOf(Base()), Colour(kTwoColours, 9));
}

TEST_F(SelectionTest, CutAndPasteInATurnedModelKeepTheVoxelsInPlace)
{
    // The open node is turned: the edit volume is in world orientation and the
    // clipboard node holds the voxels in the node's own frame.
    OpenModel(LRV_Vec3i(6, 3, 2), {{0, 0, 0, 4}, {5, 2, 1, 6}, {3, 1, 0, 8}}, QuarterTurnZ());
    ASSERT_EQ(Editor().m_size, LRV_Vec3i(3, 6, 2));
    const std::vector<Voxel> before = VoxelsOf(Base());
    ASSERT_EQ(before.size(), 3u);
    ASSERT_TRUE(RunLine("cut"));
    QD_NodeCopy copy;
    ASSERT_TRUE(env->m_clipboard.Get(&copy));
    EXPECT_EQ(ShapeOf(copy.selection[0]).model->size, LRV_Vec3i(6, 3, 2));
    ASSERT_TRUE(RunLine("paste"));
    EXPECT_EQ(VoxelsOf(Selection()), before);
}

TEST_F(SelectionTest, PasteNeedsOneShapeNodeAndCropsWhatDoesNotFit)
{
    OpenModel(LRV_Vec3i(4, 4, 4), kTwoColours);
    EXPECT_FALSE(RunLine("paste")); // nothing in the clipboard

    auto voxels = MakeModel(LRV_Vec3i(3, 3, 3), {{1, 1, 1}}, 3);
    QD_NodeCopy two;
    two.mode = 0;
    two.selection = {MakeShape(voxels), MakeShape(voxels)};
    env->m_clipboard.Put(two);
    EXPECT_FALSE(RunLine("paste"));

    QD_NodeCopy group;
    group.mode = 0;
    group.selection = {MakeGroup({MakeShape(voxels)})};
    env->m_clipboard.Put(group);
    EXPECT_FALSE(RunLine("paste"));

    QD_NodeCopy empty;
    empty.mode = 0;
    empty.selection = {MakeShape(MakeModel(LRV_Vec3i(3, 3, 3), {}))};
    env->m_clipboard.Put(empty);
    EXPECT_FALSE(RunLine("paste"));
    EXPECT_EQ(UndoCount(), 0u);

    // A model larger than the edit volume: moved to index 0 and cropped. A
    // small one past the edge moves back in.
    QD_NodeCopy large;
    large.mode = 0;
    large.selection = {MakeShape(MakeModel(LRV_Vec3i(10, 10, 10), {{2, 2, 2}, {5, 2, 2}, {9, 9, 9}}, 3))};
    env->m_clipboard.Put(large);
    ASSERT_TRUE(RunLine("paste"));
    EXPECT_EQ(VoxelsOf(Selection()), (std::vector<Voxel>{{0, 0, 0, 3}, {3, 0, 0, 3}}));
    EXPECT_EQ(VoxelsOf(Base()), Sorted(kTwoColours));

    QD_NodeCopy far;
    far.mode = 0;
    far.selection = {MakeShape(MakeModel(LRV_Vec3i(10, 10, 10), {{8, 9, 1}, {9, 9, 1}}, 3))};
    env->m_clipboard.Put(far);
    ASSERT_TRUE(RunLine("paste"));
    EXPECT_EQ(VoxelsOf(Selection()), (std::vector<Voxel>{{2, 3, 1, 3}, {3, 3, 1, 3}}));
    // The previous paste dropped into the base layer, over the voxel at 0.
    EXPECT_EQ(CountSet(Base()), 7);
    EXPECT_EQ(Base().At(0, 0, 0), 3);
}

} // namespace
