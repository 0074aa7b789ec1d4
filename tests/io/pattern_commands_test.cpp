// The commands that fill the pattern list, run as console lines: "i_patt"
// from a scene file of three models (path, missing extension, dialog, a
// failure leaving the list), "s_patt" over selected nodes sharing a model
// and over the open model's voxels.

#include "io_command_fixture.h"

#include "editor/model_editor.h"
#include "editor/pattern_list.h"
#include "scene/vox_file.h"

namespace {

class PatternCommandTest : public IoCommandTest {
protected:
    PatternCommandTest()
    {
        shared = MakeModel(LRV_Vec3i(3, 3, 3), {{0, 0, 0}, {2, 2, 2}}, 5);
        a = MakeShape(shared);
        b = MakeShape(shared); // a shape node of its own over the same model
        c = MakeGroup({}); // holds no shape
        Open(MakeScene({a, b, c}));
    }

    QD_PatternList& Patterns() { return *env->m_patterns; }

    // A scene file of three shapes, one voxel each, of colours 11, 12, 13.
    std::string WriteThreeModels(const std::string& name)
    {
        auto scene = MakeScene({MakeShape(MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0}}, 11)),
                                MakeShape(MakeModel(LRV_Vec3i(2, 1, 1), {{1, 0, 0}}, 12)),
                                MakeShape(MakeModel(LRV_Vec3i(3, 1, 1), {{2, 0, 0}}, 13))});
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteVoxFile(path, *scene, QD_VoxEditorState{}, kVoxScene));
        return path;
    }

    // Each pattern's first voxel colour (0 for an empty pattern).
    std::vector<int> Colours()
    {
        std::vector<int> c;
        for (const auto& n : Patterns().m_nodes)
            c.push_back(n->model->voxels.Count() ? VoxelColour(n->model->voxels[0]) : 0);
        return c;
    }

    std::shared_ptr<QD_ShapeModel> shared;
    std::shared_ptr<QD_XformNode> a, b, c;
};

TEST_F(PatternCommandTest, ImportPatternTakesEveryModelAndAFailureKeepsTheList)
{
    const std::string path = WriteThreeModels("vox/three.vox");
    // Without the extension: ".vox" is appended; the folder is remembered.
    ASSERT_TRUE(Run("i_patt '" + dir.File("vox/three") + "'"));
    EXPECT_EQ(Colours(), (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(Patterns().m_index, 0);
    EXPECT_EQ(Patterns().m_current, Patterns().m_nodes[0]);
    EXPECT_EQ(g_editorGlobals.m_patternFolder, dir.File("vox/"));

    const std::vector<std::shared_ptr<QD_ShapeNode>> before = Patterns().m_nodes;
    EXPECT_FALSE(Run("i_patt '" + dir.File("vox/missing.vox") + "'"));
    EXPECT_FALSE(Run("i_patt")); // the dialog is cancelled
    EXPECT_EQ(Patterns().m_nodes, before);
    EXPECT_TRUE(env->m_history.undo.empty()); // never undoable
}

TEST_F(PatternCommandTest, ImportPatternAsksWithThePatternFolderAndFilter)
{
    const std::string path = WriteThreeModels("three.vox");
    g_editorGlobals.m_patternFolder = dir.File("vox/");
    answers->Push(OS_Answer::File(path));
    ASSERT_TRUE(Run("i_patt"));
    ASSERT_EQ(answers->asked.size(), 1u);
    EXPECT_EQ(answers->asked[0].kind, OS_Question::OpenFile);
    EXPECT_EQ(answers->asked[0].dir, dir.File("vox/"));
    const std::vector<std::pair<std::string, std::string>> filters{{"Quadrell (.vox)", "*.vox"}};
    EXPECT_EQ(answers->asked[0].filters, filters);
    EXPECT_EQ(Colours(), (std::vector<int>{11, 12, 13}));
}

TEST_F(PatternCommandTest, SelectionPatternsOnePerModelOrOnePerShapeNode)
{
    const std::shared_ptr<QD_ShapeNode> sa = std::static_pointer_cast<QD_ShapeNode>(a->child);
    const std::shared_ptr<QD_ShapeNode> sb = std::static_pointer_cast<QD_ShapeNode>(b->child);
    Doc().m_selection.selection = {a, b, c};

    ASSERT_TRUE(Run("s_patt"));
    ASSERT_EQ(Patterns().m_nodes.size(), 1u);
    EXPECT_EQ(Patterns().m_nodes[0]->model, shared); // shared, in a node of its own
    EXPECT_NE(Patterns().m_nodes[0], sa);
    EXPECT_EQ(Patterns().m_current, Patterns().m_nodes[0]);

    ASSERT_TRUE(Run("s_patt 1"));
    EXPECT_EQ(Patterns().m_nodes, (std::vector<std::shared_ptr<QD_ShapeNode>>{sa, sb}));
    EXPECT_EQ(Patterns().m_index, 0);

    // Nothing with a shape selected: fails and leaves the list empty.
    Doc().m_selection.selection = {c};
    EXPECT_FALSE(Run("s_patt"));
    EXPECT_TRUE(Patterns().m_nodes.empty());
    EXPECT_EQ(Patterns().m_index, -1);
    EXPECT_TRUE(env->m_history.undo.empty());
}

TEST_F(PatternCommandTest, SelectionPatternOfTheOpenModelsSelectedVoxelsElseAllOfThem)
{
    Doc().SetPath({Doc().m_path[0], a});
    ASSERT_TRUE(Doc().IsShapeOpen());
    ASSERT_TRUE(Run("s_patt"));
    ASSERT_EQ(Patterns().m_nodes.size(), 1u);
    EXPECT_EQ(Patterns().m_current->model->voxels.Count(), 2);

    QD_Volume mask(Editor().m_size);
    mask.Set(LRV_Vec3i(2, 2, 2), 1);
    Editor().SelectVoxels(mask);
    ASSERT_TRUE(Run("s_patt"));
    ASSERT_EQ(Patterns().m_nodes.size(), 1u);
    const QD_ShapeModel& m = *Patterns().m_current->model;
    ASSERT_EQ(m.voxels.Count(), 1);
    EXPECT_EQ(VoxelColour(m.voxels[0]), 5);
    EXPECT_EQ(shared->voxels.Count(), 2); // the scene's model is left alone
}

} // namespace
