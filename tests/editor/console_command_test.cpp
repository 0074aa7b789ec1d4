// Console lines through the environment: the hook, the history and the
// snapshot families of the command bases.

#include "editor/console_table.h"
#include "editor_fixture.h"
#include "fake_commands.h"
#include "scene/palette.h"

#include <gtest/gtest.h>

namespace {

const QD_CommandFactory kFakeFamily[] = {
    {"open", kGeneralCommands, NewCommand<FakePlain<1>>},
    {"shrink", kModelCommands, NewCommand<FakePlain<2>>},
    {"shrink", kWorldCommands, NewCommand<FakePlain<3>>},
};

class ConsoleTest : public EditorTest {
protected:
    ConsoleTest()
    {
        FakeCounts::runs = 0;
        FakeCounts::lastTag = 0;
        RegisterConsoleCommands(*env, {kFakeFamily});
        env->m_generalCommands.Register("tmove", NewCommand<FakeMoveFirstChild>, 2);
        env->m_generalCommands.Register("tpaint", NewCommand<FakePaint>, 2);
        env->m_generalCommands.Register("tfill", NewCommand<FakeFill>, 2);
        env->m_generalCommands.Register("tgrow", NewCommand<FakeGrow>, 2);
        env->m_generalCommands.Register("traw", NewCommand<FakeRaw>, 2);
    }

    bool Run(const std::string& line, const char* prefix = "") { return env->RunCommandText(line, prefix); }

    // Two shapes in the root group; the first carries a model with voxels.
    void OpenTwoShapes()
    {
        first = MakeShape(MakeModel(LRV_Vec3i(4, 4, 4), {LRV_Vec3i(1, 2, 3), LRV_Vec3i(0, 0, 0)}, 9));
        second = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {}));
        Open(MakeScene({first, second}));
    }

    void OpenFirst() { Doc().SetPath({Doc().m_path[0], first}); }

    std::shared_ptr<QD_XformNode> first, second;
};

TEST_F(ConsoleTest, LineRunsThroughHookAndHistoryAndUndoes)
{
    OpenTwoShapes();
    EventLog log;
    ASSERT_TRUE(Run("tmove 5"));
    EXPECT_EQ(first->transform.t[0], 5);
    EXPECT_EQ(env->m_history.undo.size(), 1u);
    EXPECT_TRUE(env->m_history.IsModified());
    // The history's change callback and the document's notice reached the observers.
    EXPECT_EQ(log.Count(QD_EventKind::History, 0), 2);
    EXPECT_EQ(log.Count(QD_EventKind::Node, QD_DocChange::Widen(QD_DocChange::Transform)), 1);

    log.Clear();
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(first->transform.t[0], 0);
    EXPECT_EQ(env->m_history.redo.size(), 1u);
    EXPECT_EQ(log.Count(QD_EventKind::History), 1);
    EXPECT_GE(log.Count(QD_EventKind::Node), 1);

    log.Clear();
    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_EQ(first->transform.t[0], 5);
    EXPECT_EQ(env->m_history.undo.size(), 1u);
    EXPECT_EQ(log.Count(QD_EventKind::History), 1);
    EXPECT_EQ(FakeCounts::runs, 1); // redo restores the snapshot, it does not execute again
}

TEST_F(ConsoleTest, HookRefusesWhatIsNotAnApplicationCommand)
{
    OpenTwoShapes();
    EXPECT_FALSE(Run("traw"));
    EXPECT_FALSE(Run("nosuch"));
    EXPECT_EQ(FakeCounts::runs, 0);
    EXPECT_FALSE(env->ExecuteCommand(nullptr, ""));
    EXPECT_TRUE(env->m_history.undo.empty());
}

TEST_F(ConsoleTest, HookGivesTheCommandItsEnvironment)
{
    auto cmd = std::make_shared<FakePlain<7>>();
    ASSERT_EQ(cmd->m_env, nullptr);
    EXPECT_TRUE(env->ExecuteCommand(cmd, ""));
    EXPECT_EQ(cmd->m_env, env.get());
}

TEST_F(ConsoleTest, AFailingPieceDoesNotStopTheLine)
{
    OpenTwoShapes();
    EXPECT_FALSE(Run("nosuch 1 | tmove 2 | tmove x | tmove 3"));
    EXPECT_EQ(first->transform.t[0], 5);
    EXPECT_TRUE(Run(""));
}

// Every refused piece of a console line says why in one error line: an
// unknown keyword, a keyword the view prefix may not run, unreadable
// arguments, a reason the command gives, a piece that is no command. The
// other pieces of the line run all the same. Commands that code runs
// directly stay quiet.
TEST_F(ConsoleTest, RefusedLinesSayWhy)
{
    OpenTwoShapes();
    const struct {
        const char* line;
        const char* prefix;
        const char* output;
    } cases[] = {
        {"nosuch 1", "", "[Error] nosuch : unknown command\n"},
        {"/open", "/", "[Error] open : not available from here\n"},
        {"tmove x", "", "[Error] tmove : arguments not understood\n"},
        {"tfill 300", "", "[Error] tfill : colour 300 is above 255\n"},
        {"\xc3\xb6", "", "[Error] \xc3\xb6 : not a command\n"},
        {"tmove 1 | 7 | tmove 1", "", "[Error] 7 : not a command\n"},
        {"nosuch | tmove 2", "", "[Error] nosuch : unknown command\n"},
        {"tmove x | nosuch | 5", "",
         "[Error] tmove : arguments not understood\n[Error] nosuch : unknown command\n[Error] 5 : not a command\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Run(c.line, c.prefix)) << c.line;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.line;
    }
    // The line with a piece that is no command ran both of its commands, the
    // one with an unknown keyword its other piece.
    EXPECT_EQ(first->transform.t[0], 4);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(env->ExecuteCommand(env->FindCommand("tfill", 0), "300"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ConsoleTest, ViewPrefixRefusesCategoryOneKeywords)
{
    OpenTwoShapes();
    EXPECT_FALSE(Run("/open", "/"));
    EXPECT_EQ(FakeCounts::runs, 0);
    EXPECT_TRUE(Run("open", "/"));
    EXPECT_EQ(FakeCounts::lastTag, 1);
    EXPECT_TRUE(Run("/tmove 1", "/"));
    EXPECT_EQ(first->transform.t[0], 1);
}

TEST_F(ConsoleTest, KeywordLookupFollowsTheOpenNode)
{
    OpenTwoShapes();
    ASSERT_FALSE(Doc().IsShapeOpen());
    EXPECT_TRUE(Run("SHRINK"));
    EXPECT_EQ(FakeCounts::lastTag, 3); // the world map's command
    OpenFirst();
    ASSERT_TRUE(Doc().IsShapeOpen());
    EXPECT_TRUE(Run("shrink"));
    EXPECT_EQ(FakeCounts::lastTag, 2); // the model map's command
    // General keywords are still found with a model open.
    EXPECT_TRUE(Run("open"));
    EXPECT_EQ(FakeCounts::lastTag, 1);
}

TEST_F(ConsoleTest, ModelEditUndoLeavesTheModelByteIdentical)
{
    OpenTwoShapes();
    OpenFirst();
    const std::shared_ptr<QD_ShapeModel> original = ShapeOf(first).model;
    const QD_Model saved = *original;

    ASSERT_TRUE(Run("tpaint 3 3 3 5"));
    EXPECT_TRUE(Editor().IsPending());
    EXPECT_EQ(Editor().m_base.Get(LRV_Vec3i(3, 3, 3)), 5);
    // Leaving the model commits the edit into the node.
    Doc().GoUp();
    ASSERT_NE(ShapeOf(first).model, original);

    ASSERT_TRUE(env->m_history.Undo()); // first undo brings the path back only
    EXPECT_EQ(env->m_history.undo.size(), 1u);
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_TRUE(env->m_history.undo.empty());
    EXPECT_EQ(ShapeOf(first).model, original);
    EXPECT_EQ(original->size, saved.size);
    ASSERT_EQ(original->voxels.Count(), saved.voxels.Count());
    EXPECT_TRUE(std::equal(original->voxels.begin(), original->voxels.end(), saved.voxels.begin()));
    EXPECT_EQ(original->Packed(), saved.Packed());
    EXPECT_EQ(Editor().m_base.Get(LRV_Vec3i(3, 3, 3)), 0);
    EXPECT_FALSE(Editor().IsPending());

    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_EQ(Editor().m_base.Get(LRV_Vec3i(3, 3, 3)), 5);
    EXPECT_TRUE(Editor().IsPending());
}

TEST_F(ConsoleTest, ModelEditThatChangesNothingIsNotRecorded)
{
    OpenTwoShapes();
    OpenFirst();
    ASSERT_TRUE(Run("tpaint 3 3 3 5"));
    // The same cell, the same colour: the layers do not change.
    EXPECT_FALSE(Run("tpaint 3 3 3 5"));
    EXPECT_EQ(env->m_history.undo.size(), 1u);
    // A bare model edit has no body of its own.
    EXPECT_FALSE(env->ExecuteCommand(std::make_shared<QD_CMD_ModelEdit>(), ""));
    EXPECT_EQ(env->m_history.undo.size(), 1u);
    // Without a model open nothing runs.
    Doc().GoUp();
    EXPECT_FALSE(Run("tpaint 1 1 1 4"));
}

TEST_F(ConsoleTest, ModelEditWithASnapshotTakenByItsCreator)
{
    // A sculpting stroke: snapshot first, edit the layers live, hand over.
    OpenTwoShapes();
    OpenFirst();
    auto stroke = std::make_shared<QD_CMD_ModelEdit>();
    Doc().SaveState(stroke->m_before);
    Editor().ResetLayerModel(QD_ModelEditor::kBaseLayer);
    Editor().m_base.Set(LRV_Vec3i(2, 2, 2), 4);
    Editor().RefreshBaseLayer();
    ASSERT_TRUE(env->ExecuteCommand(stroke, ""));
    ASSERT_EQ(env->m_history.undo.size(), 1u);
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Editor().m_base.Get(LRV_Vec3i(2, 2, 2)), 0);
}

TEST_F(ConsoleTest, UndoAtAnotherFrameFirstGoesBack)
{
    OpenTwoShapes();
    ASSERT_TRUE(Run("tmove 4"));
    Doc().SetFrame(6, false);
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Doc().m_frame, 0);
    EXPECT_EQ(first->transform.t[0], 4);
    EXPECT_EQ(env->m_history.undo.size(), 1u);
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(first->transform.t[0], 0);
}

TEST_F(ConsoleTest, NodeEditCommitsAPendingModelEdit)
{
    OpenTwoShapes();
    OpenFirst();
    ASSERT_TRUE(Run("tpaint 0 1 0 6"));
    const auto before = ShapeOf(first).model;
    // The node command runs with the model open: its group is the shape, so
    // it fails, but the pending edit is written first.
    EXPECT_FALSE(Run("tmove 1"));
    EXPECT_FALSE(Editor().IsPending());
    EXPECT_NE(ShapeOf(first).model, before);
}

TEST_F(ConsoleTest, BufferEditTakesTheSelectionWhenItHoldsVoxels)
{
    OpenTwoShapes();
    OpenFirst();
    ASSERT_TRUE(Run("tfill 3"));
    EXPECT_EQ(std::count(Editor().m_base.cells.begin(), Editor().m_base.cells.end(), 3), 64);

    QD_Volume mask(Editor().m_size);
    mask.cells[0] = 1;
    Editor().SelectVoxels(mask);
    ASSERT_TRUE(Run("tfill 8"));
    EXPECT_EQ(std::count(Editor().m_selection.cells.begin(), Editor().m_selection.cells.end(), 8), 64);
    EXPECT_EQ(std::count(Editor().m_base.cells.begin(), Editor().m_base.cells.end(), 3), 63);
}

TEST_F(ConsoleTest, BufferEditRecentresASizeChange)
{
    const struct {
        LRV_Vec3i size;
        LRV_Vec3i movedTo; // where the selected voxel at (20, 20, 20) lands
    } cases[] = {
        {LRV_Vec3i(41, 41, 41), LRV_Vec3i(20, 20, 20)},
        {LRV_Vec3i(80, 80, 80), LRV_Vec3i(40, 40, 40)},
        {LRV_Vec3i(20, 40, 40), LRV_Vec3i(10, 20, 20)},
    };
    for (const auto& c : cases) {
        OpenTwoShapes();
        Doc().SetPath({Doc().m_path[0], second});
        QD_IntBox box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(40, 40, 40));
        Editor().Resize(box);
        Editor().m_selection.Set(LRV_Vec3i(20, 20, 20), 2);
        Editor().m_base.Set(LRV_Vec3i(0, 0, 0), 1);
        Editor().RefreshLayers();
        auto grow = std::make_shared<FakeGrow>();
        grow->m_layer = QD_ModelEditor::kBaseLayer;
        ASSERT_TRUE(env->ExecuteCommand(grow, FormatString("%d %d %d", c.size[0], c.size[1], c.size[2])));
        EXPECT_EQ(Editor().m_size, c.size);
        EXPECT_EQ(Editor().m_base.size, c.size);
        EXPECT_EQ(Editor().m_selection.Get(c.movedTo), 2) << c.size[0];
    }
}

TEST_F(ConsoleTest, BufferEditRefusesASizeTheEditVolumeCannotHold)
{
    OpenTwoShapes();
    OpenFirst();
    const LRV_Vec3i before = Editor().m_size;
    EXPECT_FALSE(Run("tgrow 300 4 4"));
    EXPECT_FALSE(Run("tgrow 0 4 4"));
    EXPECT_EQ(Editor().m_size, before);
    EXPECT_EQ(Editor().m_base.size, before);
    EXPECT_TRUE(env->m_history.undo.empty());
}

TEST_F(ConsoleTest, ParseColorIndexReadsADisplayPositionOrRefuses)
{
    OpenTwoShapes();
    QD_Palette& pal = *Doc().m_scene->palette;
    pal.inverseMap[5] = 17;
    g_editorGlobals.m_colorIndex = 33;
    FakeFill fill;
    fill.m_env = env.get();
    // -1: refused (with the reason on the command).
    const struct {
        const char* text;
        int index;
    } cases[] = {{"", 33},   {nullptr, 33},     {"0", 0},          {"5", 17},  {"255", 255}, {" 5.0 ", 17},
                 {"-1", -1}, {"256", -1},       {"abc", -1},       {"5 6", -1}, {"4294967301", -1}};
    for (const auto& c : cases) {
        int index = -1;
        fill.m_refusal.clear();
        const bool read = fill.ParseColorIndex(c.text, &index);
        EXPECT_EQ(read, c.index >= 0) << (c.text ? c.text : "null");
        EXPECT_EQ(read, fill.m_refusal.empty()) << (c.text ? c.text : "null");
        if (read) {
            EXPECT_EQ(index, c.index) << (c.text ? c.text : "null");
        }
    }
}

TEST_F(ConsoleTest, ChangeFrameKeepsToTheAnimationRange)
{
    OpenTwoShapes();
    g_editorGlobals.m_aMin = 4;
    g_editorGlobals.m_aMax = 8;
    EXPECT_TRUE(env->ChangeFrame(1));
    EXPECT_EQ(Doc().m_frame, 4);
    EXPECT_TRUE(env->ChangeFrame(20));
    EXPECT_EQ(Doc().m_frame, 8);
    EXPECT_TRUE(env->ChangeFrame(8)); // the current frame: nothing to do
    g_editorGlobals.m_aMin = 9;       // inverted: below the low end gives the low end
    EXPECT_TRUE(env->ChangeFrame(2));
    EXPECT_EQ(Doc().m_frame, 9);
}

TEST_F(ConsoleTest, StateDump)
{
    auto shape = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {}));
    shape->name = "house";
    auto group = MakeGroup({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {})), shape});
    Open(MakeScene({group, MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {}))}));
    Doc().SetPath({Doc().m_path[0], group});
    ASSERT_TRUE(Run("tmove 1"));
    shape->selected = true;
    Doc().NotifyChanged(QD_DocChange::Path);
    Doc().SetFrame(12, false);
    EXPECT_EQ(env->DumpState(), "path: <root> / 0:<group>\n"
                                "editing: world\n"
                                "selected: 1 1:house\n"
                                "frame: 12\n"
                                "undo: 1\n"
                                "redo: 0\n"
                                "modified: 1\n");
    Doc().GoDown(nullptr);
    EXPECT_NE(env->DumpState().find("path: <root> / 0:<group> / 1:house\nediting: model\nselected: 0\n"),
              std::string::npos);
}

} // namespace

namespace {

TEST(ConsoleDefaults, UnknownKeywordWithTheDefaultHookIsRefused)
{
    // Before the application installs its hook the default one accepts
    // everything; a keyword no map holds must still fail cleanly.
    QD_Env env;
    EXPECT_FALSE(env.RunCommandText("nosuch 1 | other", ""));
    EXPECT_TRUE(env.m_history.undo.empty());
}

} // namespace
