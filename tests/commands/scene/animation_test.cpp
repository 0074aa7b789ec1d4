// Keyframe edits on model and transform keys, the timeline's remove-and-add
// edits, and the frame commands.

#include "commands/scene/keyframe_edit.h"
#include "editor/app.h"

#include "scene_command_fixture.h"

#include <gtest/gtest.h>

namespace {

QD_XformKey XKey(int frame, int x, int selected = 0)
{
    QD_XformKey k;
    k.frame = frame;
    k.transform = QD_PackedTransform::FromTransform(Translate(x, 0, 0));
    k.flags = selected;
    return k;
}

QD_ShapeKey SKey(int frame, const std::shared_ptr<QD_ShapeModel>& model, int selected = 0)
{
    QD_ShapeKey k;
    k.frame = frame;
    k.model = model;
    k.flag = uint8_t(selected);
    return k;
}

// "frame:x" (or "frame:model") of each key, "*" after a selected one.
std::string Keys(const std::vector<QD_XformKey>& keys)
{
    std::string s;
    for (const auto& k : keys)
        s.append(s.empty() ? "" : " ")
            .append(std::to_string(k.frame))
            .append(":")
            .append(std::to_string(k.transform.t[0]))
            .append(k.flags ? "*" : "");
    return s;
}

// Holds the keyed shape node that the model key tests edit and a text form of its keys, so that an
// expected state reads as one short string. The transform key tests build their own nodes instead.
class AnimationTest : public SceneCommandTest {
protected:
    // A shape node with keys 0, 10, 20 on models m[0..2], open in the model
    // editor at frame 0.
    void OpenKeyedModel(const char* selected = "000")
    {
        for (int i = 0; i < 3; ++i)
            m[i] = MakeModel(LRV_Vec3i(i + 1, 1, 1), {{0, 0, 0}});
        shapeNode = Node("s");
        ShapeOf(shapeNode).SetModel(m[0]);
        // The string has one digit per key, '1' for selected, so it must be three characters long:
        // "011" selects the keys at 10 and 20.
        for (int i = 0; i < 3; ++i)
            ShapeOf(shapeNode).frames.push_back(SKey(10 * i, m[i], selected[i] - '0'));
        OpenNodes({shapeNode, Node("other")});
        Doc().SetPath({Doc().m_path[0], shapeNode});
    }

    // Lists the keys as "frame:letter", where A, B and C stand for m[0], m[1] and m[2]. Models are
    // told apart by pointer, not by content, so a copy of m[0] would show as "new".
    std::string ModelKeys()
    {
        std::string s;
        for (const auto& k : ShapeOf(shapeNode).frames) {
            int which = -1;
            for (int i = 0; i < 3; ++i)
                which = k.model == m[i] ? i : which;
            s.append(s.empty() ? "" : " ")
                .append(std::to_string(k.frame))
                .append(":")
                .append(which < 0 ? std::string("new") : std::string(1, char('A' + which)))
                .append(k.flag ? "*" : "");
        }
        return s;
    }

    std::shared_ptr<QD_ShapeModel> m[3];
    std::shared_ptr<QD_XformNode> shapeNode;
};

TEST_F(AnimationTest, AddOnTheOpenModel)
{
    OpenKeyedModel("100");
    Doc().SetFrame(12, true);
    ASSERT_TRUE(Run("aadd"));
    // Frame 12 shows the model of the key before it, the one at 10, so the new key holds B. It
    // becomes the only selected key. A second "aadd" would change nothing, so it fails and leaves
    // no undo step.
    EXPECT_EQ(ModelKeys(), "0:A 10:B 12:B* 20:C");
    EXPECT_FALSE(Run("aadd"));
    EXPECT_EQ(UndoCount(), 1u);
    // A key at a frame that holds another model is replaced.
    ASSERT_TRUE(Run("aadd 0"));
    EXPECT_EQ(ModelKeys(), "0:B* 10:B 12:B 20:C");
    ASSERT_TRUE(env->m_history.Undo());
    // Undo brings back the replaced model and the old key selection, but leaves the current frame
    // at 12.
    EXPECT_EQ(ModelKeys(), "0:A 10:B 12:B* 20:C");
    EXPECT_EQ(Doc().m_frame, 12);
    EXPECT_EQ(env->m_history.backupCountdown, 28);
}

TEST_F(AnimationTest, ReverseAndDeleteModelKeys)
{
    struct Case {
        const char* selected;
        const char* line;
        bool ok;
        const char* keys;
    };
    // With no key selected, "arev" takes all keys and "adel" the one at the current frame, 0.
    // Reversing keeps the frames and mirrors the models among the keys taken, so a single selected
    // key leaves nothing to do and the command fails.
    const Case cases[] = {
        {"000", "arev", true, "0:C 10:B 20:A"},
        {"011", "arev", true, "0:A 10:C* 20:B*"},
        {"010", "arev", false, "0:A 10:B* 20:C"},
        {"011", "adel", true, "0:A"},
        {"000", "adel", true, "10:B 20:C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " " + c.selected);
        OpenKeyedModel(c.selected);
        EXPECT_EQ(Run(c.line), c.ok);
        EXPECT_EQ(ModelKeys(), c.keys);
    }
    OpenKeyedModel();
    Doc().SetFrame(5, true);
    // No key is selected and none lies at frame 5, so there is nothing to delete.
    EXPECT_FALSE(Run("adel"));
}

// With a group open the first selected node's transform keys are edited;
// without a selection nothing is.
TEST_F(AnimationTest, TransformKeysOfTheFirstSelectedNode)
{
    auto a = Node("a", 3), b = Node("b", 4);
    // b comes first in the selection list, yet a is edited below: "first" goes by the order of the
    // nodes in the group, not by the order of selecting.
    OpenNodes({a, b}, {b, a});
    // Ranges wholly outside the animation, or backwards, are refused.
    EXPECT_FALSE(Run("aadd 400"));
    EXPECT_FALSE(Run("aadd -5 -3"));
    EXPECT_FALSE(Run("aadd 3 2"));
    EXPECT_TRUE(a->frames.empty());
    ASSERT_TRUE(Run("aadd 2 3"));
    // The range includes both ends, and each new key takes the node's present transform, x 3.
    EXPECT_EQ(Keys(a->frames), "2:3* 3:3*");
    EXPECT_TRUE(b->frames.empty());
    a->selected = b->selected = false;
    // The flags above were written straight to the nodes, so the document has to be told by hand.
    Doc().NotifyChanged(QD_DocChange::Path);
    EXPECT_FALSE(Run("aadd"));
    EXPECT_FALSE(Run("arev"));
}

// The timeline's edits: a move, a copy, and a key carried past 360 dropped;
// a key a file brought in at 400 stays as it was.
TEST_F(AnimationTest, TimelineRemoveAndAdd)
{
    struct Case {
        const char* what;
        bool copy;
        int offset;
        const char* keys;
    };
    // Keys that land on an occupied frame replace what was there: 5 and 6 moved by 3 take over 8
    // and 9. Moved by 355, 5 lands on 360 and is kept, while 6 would reach 361 and is lost. After
    // a copy only the new keys are selected.
    const Case cases[] = {
        {"move by 3", false, 3, "0:0 8:5* 9:6* 360:360 400:40"},
        {"copy by 3", true, 3, "0:0 5:5 6:6 8:5* 9:6* 360:360 400:40"},
        {"move past 360", false, 355, "0:0 8:8 9:9 360:5* 400:40"},
        {"move by 0", false, 0, "0:0 5:5* 6:6* 8:8 9:9 360:360 400:40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = Node("a");
        a->frames = {XKey(0, 0), XKey(5, 5, 1), XKey(6, 6, 1), XKey(8, 8), XKey(9, 9), XKey(360, 360), XKey(400, 40)};
        OpenNodes({a, Node("b")}, {a});
        auto cmd = std::make_shared<QD_CMD_RemoveAndAddXformFrames>();
        std::vector<QD_XformKey> selected;
        CopySelectedXformFrames(a->frames, selected);
        // A copy is the same command with nothing to remove. For a move this list must keep the
        // old frames, so it is filled before the offset is applied.
        if (!c.copy)
            cmd->m_framesToRemove = selected;
        for (QD_XformKey k : selected) {
            k.frame += c.offset;
            cmd->m_framesToAdd.push_back(k);
        }
        EXPECT_EQ(ExecuteBuiltCommand(*env, cmd), c.offset != 0);
        EXPECT_EQ(Keys(a->frames), c.keys);
        // A command that ran has used up its list of keys to add; the refused move by 0 is exempt.
        EXPECT_TRUE(cmd->m_framesToAdd.empty() || c.offset == 0);
    }
}

// The scene is evaluated again after an edit only when nothing was moved
// away from its keys before it.
TEST_F(AnimationTest, AnEditKeepsUnrecordedChanges)
{
    auto a = Node("a"), b = Node("b");
    a->frames = {XKey(0, 0), XKey(10, 10)};
    b->frames = {XKey(0, 0), XKey(10, 10)};
    OpenNodes({a, b}, {a});
    b->transform = QD_PackedTransform::FromTransform(Translate(50, 0, 0)); // unrecorded
    ASSERT_TRUE(Run("aadd 5"));
    EXPECT_EQ(b->transform.t[0], 50);
    b->transform = QD_PackedTransform::FromTransform(Translate(0, 0, 0));
    a->transform = QD_PackedTransform::FromTransform(Translate(0, 0, 0));
    // "aadd" left only its new key selected, and "arev" refuses a single key. With the selection
    // cleared it reverses all of them, which brings x 10 to frame 0, where the scene is evaluated.
    ASSERT_TRUE(Run("asel none"));
    ASSERT_TRUE(Run("arev"));
    EXPECT_EQ(a->transform.t[0], 10); // key 0 now holds x 10
}

TEST_F(AnimationTest, StepByKey)
{
    auto a = Node("a");
    OpenNodes({a, Node("b")}, {a});
    struct Case {
        std::vector<int> keys;
        int from;
        const char* line;
        int to;
    };
    // The range is 0..30. Only the sign of the step counts: 2 from frame 10 stops at 20, the next
    // key. With no further key the step goes to the end of the range, which also caps a key at 40,
    // and 0 goes to its start.
    const Case cases[] = {
        {{0, 10, 20}, 10, "astep key 1", 20},  {{0, 10, 20}, 10, "astep key -1", 0},
        {{0, 10, 20}, 10, "astep key 2", 20},  {{0, 10, 20}, 10, "astep key -2", 0},
        {{0, 10, 20}, 20, "astep key 1", 30},  {{0, 10, 20}, 0, "astep key -1", 0},
        {{0, 10, 20}, 10, "astep key 0", 0},   {{0, 40}, 10, "astep key 1", 30},
        {{}, 10, "astep key 1", 30},           {{}, 10, "astep key -1", 0},
        {{}, 10, "astep key 0", 0},            {{0, 10, 20}, 11, "astep key -1", 10},
        {{0, 10, 20}, 11, "astep key 1", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " from " + std::to_string(c.from));
        a->frames.clear();
        for (int f : c.keys)
            a->frames.push_back(XKey(f, 0));
        Doc().SetFrame(c.from, true);
        EXPECT_TRUE(Run(c.line));
        EXPECT_EQ(Doc().m_frame, c.to);
    }
}

TEST_F(AnimationTest, StepByTime)
{
    OpenNodes({Node("a")});
    struct Case {
        int from;
        const char* line;
        int to;
    };
    // Both ends belong to the range, so it wraps after 31 frames: 28 + 5 = 33 becomes 2.
    // 2147483647 leaves 1 when divided by 31, so that step back from 0 ends on 30. "astep set"
    // clamps and does not wrap.
    const Case cases[] = {
        {30, "astep time 1", 0}, {0, "astep time -1", 30}, {28, "astep time 5", 2},
        {50, "astep time 1", 30}, // outside the range: no wrap, clamped
        {0, "astep time -2147483647", 30}, {5, "astep set -3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Doc().SetFrame(c.from, true);
        EXPECT_TRUE(Run(c.line));
        EXPECT_EQ(Doc().m_frame, c.to);
    }
    g_editorGlobals.m_aMin = 10;
    g_editorGlobals.m_aMax = 12;
    Doc().SetFrame(12, true);
    EXPECT_TRUE(Run("astep time 2"));
    // Three frames, 10..12, so 12 + 2 = 14 wraps to 11.
    EXPECT_EQ(Doc().m_frame, 11);
}

TEST_F(AnimationTest, SetFlags)
{
    auto a = Node("a"), b = Node("b"), c = Node("c");
    OpenNodes({a, b, c});
    ASSERT_TRUE(Run("aset loop 1")); // nothing selected: nothing changes
    EXPECT_FALSE(a->loop);
    EXPECT_FALSE(env->m_history.IsModified());
    AddToSelection({a, b, c});
    // Any nonzero value switches the loop flag on, whereas the global setting below keeps its
    // number as given.
    ASSERT_TRUE(Run("aset loop 5"));
    EXPECT_TRUE(a->loop && b->loop && c->loop);
    EXPECT_TRUE(env->m_history.IsModified());
    ASSERT_TRUE(Run("aset global 7"));
    EXPECT_EQ(g_editorGlobals.m_globalAnimation, 7);
    EXPECT_FALSE(Run("aset other 1"));
    EXPECT_FALSE(Run("aset loop 1 2"));
    EXPECT_FALSE(Run("aset loop"));
    EXPECT_FALSE(Run("aset 1 loop"));
    EXPECT_FALSE(Run("asel"));
    // The loop change marked the document as modified without adding an undo step.
    EXPECT_EQ(UndoCount(), 0u);
}

// "asel" works on the first selected node's keys only.
TEST_F(AnimationTest, SelectKeys)
{
    auto a = Node("a"), b = Node("b");
    a->frames = {XKey(0, 0, 1), XKey(10, 0)};
    b->frames = {XKey(0, 0), XKey(10, 0)};
    OpenNodes({a, b}, {a, b});
    // b is selected too, but its keys stay as they were.
    ASSERT_TRUE(Run("asel inv"));
    EXPECT_EQ(Keys(a->frames), "0:0 10:0*");
    EXPECT_EQ(Keys(b->frames), "0:0 10:0");
    ASSERT_TRUE(Run("asel all"));
    EXPECT_EQ(Keys(a->frames), "0:0* 10:0*");
    ASSERT_TRUE(Run("asel none"));
    EXPECT_EQ(Keys(a->frames), "0:0 10:0");
    EXPECT_FALSE(Run("asel other"));
}

} // namespace
