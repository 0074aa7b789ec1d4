// Transforms of the whole selection: lines refused before anything is
// worked out, merging of consecutive steps, and the re-centring of groups
// (keyframes included) through merges, undo and redo.

#include "scene_command_fixture.h"

#include "commands/scene/selection_transforms.h"

#include <gtest/gtest.h>

namespace {

// Runs the omove, opos, orot and oflip lines on small scenes and compares node placements,
// keyframes and the undo count. A test opens a scene and selects children by index, then either
// sends a whole line through Run or takes the command from Parse to look at its m_transform
// without executing it. The members a and e are filled by OpenPair; a test that builds its own
// scene sets what it needs itself.
class SelectionTransformTest : public SceneCommandTest {
protected:
    // The root holds a (a 10-cube at (0, 0, 0)) and e (an empty model).
    void OpenPair()
    {
        a = MakeShape(FilledCube(10, 1));
        e = MakeShape(std::make_shared<QD_ShapeModel>(LRV_Vec3i(10, 10, 10)), Translate(30, 0, 0));
        Open(MakeScene({a, e}));
    }

    // The line's command after the hook, with its arguments read.
    std::pair<bool, std::shared_ptr<QD_CMD_GlobalTransformSelection>> Parse(const char* keyword, const char* args)
    {
        // The cast gives null for a command of another class, so a keyword bound to the wrong
        // command fails here too. The hook has to run before ParseArgs, as the rows below expect
        // the selection to be judged while the arguments are read.
        auto cmd = std::dynamic_pointer_cast<QD_CMD_GlobalTransformSelection>(env->FindCommand(keyword, 0));
        EXPECT_TRUE(cmd && env->m_onCommand(cmd));
        // EXPECT_TRUE does not stop the function, so a null command must return here before
        // ParseArgs is called on it.
        if (!cmd)
            return {false, nullptr};
        const bool ok = cmd->ParseArgs(args);
        return {ok, cmd};
    }

    std::shared_ptr<QD_XformNode> a, e;
};

// The box is checked before any centre is taken: nothing is worked out for
// a selection without voxels, and unreadable arguments are refused.
TEST_F(SelectionTransformTest, LinesAreRefusedBeforeTheTransformIsWorkedOut)
{
    OpenPair();
    struct Case {
        const char* what;
        std::vector<int> selected;
        const char* keyword;
        const char* args;
    };
    // Rows that select nothing or only child 1 have valid arguments, so the missing box must cause
    // the refusal. Rows that select child 0 have a box, so there the arguments must.
    const Case cases[] = {
        {"move, nothing selected", {}, "omove", "x 1"},
        {"place, nothing selected", {}, "opos", "x 1"},
        {"turn, nothing selected", {}, "orot", "z 1"},
        {"mirror, nothing selected", {}, "oflip", "x"},
        {"move, an empty model", {1}, "omove", "x 1"},
        {"place, an empty model", {1}, "opos", "x 1"},
        {"turn, an empty model", {1}, "orot", "z 1"},
        {"mirror, an empty model", {1}, "oflip", "x"},
        {"a number for a name", {0}, "omove", "7 x"},
        {"a name without a number", {0}, "omove", "x"},
        {"no turn", {0}, "orot", "z 0"},
        {"no axis to turn", {0}, "orot", ""},
        {"a number among the letters", {0}, "oflip", "x 1"},
        {"no axis letter", {0}, "oflip", "q"},
        {"no axis named", {0}, "opos", "w 5"},
        {"two axes named", {0}, "opos", "zz 5"},
        {"no value", {0}, "opos", "z"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Select(k.selected);
        const auto [ok, cmd] = Parse(k.keyword, k.args);
        EXPECT_FALSE(ok);
        // A default QD_Transform is the identity: a refused line must leave the command's
        // transform as it was constructed.
        EXPECT_EQ(cmd->m_transform, QD_Transform());
        EXPECT_FALSE(Run(std::string(k.keyword) + " " + k.args));
    }
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_EQ(TransformOf(a), QD_Transform());
}

TEST_F(SelectionTransformTest, OnlyTheSignOfATurnCounts)
{
    OpenPair();
    Select({0});
    const auto [ok, cmd] = Parse("orot", "z 2");
    ASSERT_TRUE(ok);
    // The 10-cube is centred on its origin, so its box runs from -5 to 5. "z 2" must equal one
    // quarter turn about axis 2, not a half turn.
    EXPECT_EQ(cmd->m_transform, QD_Transform::QuarterTurnAboutBox(2, 1, QD_IntBox(LRV_Vec3i(-5, -5, -5), LRV_Vec3i(5, 5, 5))));
    const auto [back, reverse] = Parse("orot", "z -7");
    ASSERT_TRUE(back);
    // Neither command has been executed, so both used the same box. Seven real quarter turns back
    // would equal one forward, and the product would be a half turn; the identity shows that -7
    // counts as -1.
    EXPECT_EQ(QD_Transform::Multiply(reverse->m_transform, cmd->m_transform), QD_Transform());
}

TEST_F(SelectionTransformTest, OnlyTheSameClassOnTheSameSelectionMerges)
{
    a = MakeShape(FilledCube(10, 1));
    auto b = MakeShape(FilledCube(4, 2), Translate(-20, 0, 0));
    Open(MakeScene({a, b}));
    Select({0});
    ASSERT_TRUE(Run("omove x 5"));
    // The axis differs from the step before, yet class and selection are the same, so it joins
    // that step.
    ASSERT_TRUE(Run("omove y 5"));
    EXPECT_EQ(UndoCount(), 1u);
    ASSERT_TRUE(Run("orot z 1"));
    EXPECT_EQ(UndoCount(), 2u);
    // Now the class matches the last step and only the selection differs, which must be enough to
    // start a third step.
    Select({0, 1});
    ASSERT_TRUE(Run("orot z 1"));
    EXPECT_EQ(UndoCount(), 3u);

    // Three undos take back four lines, because the first step holds both moves.
    ASSERT_TRUE(env->m_history.Undo());
    ASSERT_TRUE(env->m_history.Undo());
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(TransformOf(a), QD_Transform());
    EXPECT_EQ(TransformOf(b), Translate(-20, 0, 0));
}

// A merged step re-centres the group once for the combined move; its undo
// takes back the keyframe shifts too (the snapshots hold none).
TEST_F(SelectionTransformTest, MergedStepsKeepKeyframesInTheWorld)
{
    // The two boxes cover x -15 to -5 and 5 to 15, so together they are centred on the group's
    // origin. Moving g0 alone shifts that centre, which gives the group a reason to re-centre.
    auto g0 = MakeShape(FilledCube(10, 1), Translate(-10, 0, 0));
    auto g1 = MakeShape(FilledCube(10, 2), Translate(10, 0, 0));
    g1->frames = {QD_XformKey{0, QD_PackedTransform::FromTransform(Translate(10, 0, 0))},
                  QD_XformKey{10, QD_PackedTransform::FromTransform(Translate(10, 5, 0))}};
    auto g = MakeGroup({g0, g1}, Translate(100, 0, 0));
    Open(MakeScene({g}));
    Doc().SetPath({Doc().m_path[0], g});
    env->m_history.Clear();
    // Reads the group and the key afresh at each call. Keys are stored in the group's space: key 0
    // starts at 100 + 10 = 110, so if the group shifted to 110, the key would have to become 0 to
    // stay in place.
    auto keyWorld = [&](int k) {
        return QD_Transform::Multiply(TransformOf(g), QD_PackedTransform::ToTransform(g1->frames[size_t(k)].transform));
    };
    const QD_Transform keys[2] = {keyWorld(0), keyWorld(1)};
    const QD_Transform g0World = WorldOf(g0);
    // A copy, since the moves rewrite the keys in g1 and the undo is compared with the old values.
    const std::vector<QD_XformKey> startKeys = g1->frames;

    Select({0});
    ASSERT_TRUE(Run("omove x 10"));
    ASSERT_TRUE(Run("omove x 10"));
    EXPECT_EQ(UndoCount(), 1u);
    // Both moves of 10 show in the world, from x -10 + 100 = 90 to 110, whatever the group's own
    // shift.
    EXPECT_EQ(WorldOf(g0), QD_Transform::Multiply(Translate(20, 0, 0), g0World));
    EXPECT_NE(TransformOf(g), Translate(100, 0, 0)); // re-centred
    EXPECT_EQ(keyWorld(0), keys[0]);
    EXPECT_EQ(keyWorld(1), keys[1]);

    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(TransformOf(g), Translate(100, 0, 0));
    EXPECT_EQ(TransformOf(g0), Translate(-10, 0, 0));
    ASSERT_EQ(g1->frames.size(), 2u);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_EQ(g1->frames[k].transform, startKeys[k].transform);

    ASSERT_TRUE(env->m_history.Redo());
    // One redo brings back the whole merged move of 20, not just its last 10.
    EXPECT_EQ(WorldOf(g0), QD_Transform::Multiply(Translate(20, 0, 0), g0World));
    EXPECT_EQ(keyWorld(1), keys[1]);
}

} // namespace
