// The wrap brush's box, its counts and its ENTER / ESC on a real document,
// without a view (the box is set as a handle drag leaves it).

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "brushes/object_wrap_brush.h"
#include "commands/scene/scene_command_fixture.h"
#include "editor/editor_globals.h"
#include "scene/node.h"

namespace {

OS_KeyEvent Key(int code)
{
    OS_KeyEvent k;
    k.keyCode = code;
    return k;
}

class ObjectWrapBrushTest : public SceneCommandTest {
protected:
    // One node of the given width at x = 0 (its box x -w/2 .. w/2), selected;
    // the brush active with the spacing on x.
    void Start(int width, int spaceX)
    {
        m_node = Node("w", 0, width);
        OpenNodes({m_node, Node("other", 100, 2)}, {m_node});
        g_editorGlobals.m_bObjWrapSpace[0] = spaceX;
        m_brush.Activate(env.get());
        m_brush.UpdateGizmo(false);
    }
    void TearDown() override
    {
        m_brush.Deactivate();
        g_editorGlobals.m_bObjWrapSpace[0] = 0;
    }
    // The box grown by cells along +x (as a handle drag of the +X face).
    void GrowX(int cells)
    {
        QD_IntBox box = m_brush.m_box;
        box.max[0] += cells * m_brush.m_step[0];
        m_brush.SetBox(box);
    }
    std::vector<int> CopiesX() const
    {
        std::vector<int> xs;
        for (const auto& c : Children())
            if (c->name == "w")
                xs.push_back(TranslationOf(c)[0]);
        std::sort(xs.begin(), xs.end());
        return xs;
    }

    std::shared_ptr<QD_XformNode> m_node;
    QD_ObjectWrapBrush m_brush;
};

TEST_F(ObjectWrapBrushTest, EnterTilesTheSelectionAlongTheBoxInOneStep)
{
    Start(10, 2);
    EXPECT_EQ(m_brush.m_step[0], 12);
    GrowX(2);
    EXPECT_EQ(m_brush.Counts(), LRV_Vec3i(3, 1, 1));
    // Committed, and left to the hotkeys (it opens the command bar).
    EXPECT_FALSE(m_brush.OnKeyDown(Key(OS_KEY_ENTER)));
    EXPECT_EQ(CopiesX(), (std::vector<int>{0, 12, 24}));
    EXPECT_EQ(Selected().size(), 3u);
    EXPECT_EQ(UndoCount(), 1u);
    // The box went back on one cell of the new selection: ENTER does nothing.
    m_brush.UpdateGizmo(false);
    EXPECT_EQ(m_brush.Counts(), LRV_Vec3i(1, 1, 1));
    m_brush.OnKeyDown(Key(OS_KEY_ENTER));
    EXPECT_EQ(UndoCount(), 1u);
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(CopiesX(), (std::vector<int>{0}));
}

TEST_F(ObjectWrapBrushTest, EscThenEnterDoesNothingAndAMovedBoxMoves)
{
    Start(4, 0);
    GrowX(3);
    EXPECT_TRUE(m_brush.OnKeyDown(Key(OS_KEY_ESC)));
    EXPECT_EQ(m_brush.Counts(), LRV_Vec3i(1, 1, 1));
    m_brush.OnKeyDown(Key(OS_KEY_ENTER));
    EXPECT_EQ(UndoCount(), 0u);

    QD_IntBox box = m_brush.m_box;
    box.min[1] += 7;
    box.max[1] += 7;
    m_brush.SetBox(box);
    m_brush.OnKeyDown(Key(OS_KEY_ENTER));
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_EQ(Children().size(), 2u);
    EXPECT_EQ(TranslationOf(m_node), LRV_Vec3i(0, 7, 0));
}

// The copies' keyframes move with them: each copy keeps its keys where its
// own place puts them, in the open group's space, without a turn from the
// group.
TEST_F(ObjectWrapBrushTest, CopiesCarryTheirKeysAlongLikeTheirPlace)
{
    struct Row {
        const char* name;
        QD_Transform group; // the open group's placement
    } rows[] = {
        {"top level", QD_Transform()},
        {"in a turned, moved group", QD_Transform::Multiply(Translate(5, -2, 0), QuarterTurnZ())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto node = Node("w", 3, 4);
        node->frames = {{0, QD_PackedTransform::FromTransform(Translate(3, 0, 0)), 0},
                        {10, QD_PackedTransform::FromTransform(Translate(20, 0, 0)), 0}};
        auto group = MakeGroup({node, Node("other", 100, 2)}, row.group);
        OpenNodes({group});
        Doc().SetPath({Doc().m_path[0], group});
        AddToSelection({node});
        m_brush.Activate(env.get());
        m_brush.UpdateGizmo(false);
        QD_IntBox box = m_brush.m_box;
        box.max[0] += 2 * m_brush.m_step[0];
        m_brush.SetBox(box);
        ASSERT_FALSE(m_brush.OnKeyDown(Key(OS_KEY_ENTER)));
        const NodeList copies = Selected();
        ASSERT_EQ(copies.size(), 3u);
        std::set<std::vector<int>> laterPlaces;
        for (const auto& c : copies) {
            ASSERT_EQ(c->frames.size(), 2u);
            // The current frame's key is the copy's place; the later key lies
            // 17 along the group's x from it, unturned.
            EXPECT_EQ(c->frames[0].transform, c->transform);
            QD_PackedTransform later = c->transform;
            later.t[0] += 17;
            EXPECT_EQ(c->frames[1].transform, later);
            laterPlaces.insert(std::vector<int>(c->frames[1].transform.t, c->frames[1].transform.t + 3));
        }
        EXPECT_EQ(laterPlaces.size(), 3u); // at the keyed frame they still stand apart
        m_brush.Deactivate();
    }
}

TEST_F(ObjectWrapBrushTest, CopiesStopAt1024)
{
    Start(2, 0);
    QD_IntBox box = m_brush.m_box;
    box.max[0] = box.min[0] + 50 * 2;
    box.max[1] = box.min[1] + 50 * 2;
    m_brush.SetBox(box);
    EXPECT_EQ(m_brush.Counts(), LRV_Vec3i(50, 50, 1));
    m_brush.OnKeyDown(Key(OS_KEY_ENTER));
    EXPECT_EQ(Selected().size(), 1024u);
    EXPECT_EQ(Children().size(), 1025u);
    // Cells fill x first: 20 full rows of 50 and 24 of the 21st.
    int lastRow = 0;
    for (const auto& c : Selected())
        lastRow = std::max(lastRow, TranslationOf(c)[1]);
    EXPECT_EQ(lastRow, 20 * 2);
}

TEST_F(ObjectWrapBrushTest, KeysWithModifiersOrWithoutABoxChangeNothing)
{
    Start(4, 0);
    OS_KeyEvent shifted = Key(OS_KEY_ENTER);
    shifted.modifiers = OS_MOD_SHIFT;
    GrowX(1);
    EXPECT_FALSE(m_brush.OnKeyDown(shifted));
    EXPECT_FALSE(m_brush.OnKeyDown(Key(OS_KEY_SPACE)));
    EXPECT_EQ(UndoCount(), 0u);
    Select({});
    m_brush.UpdateGizmo(false);
    EXPECT_TRUE(m_brush.m_box.IsEmpty());
    EXPECT_EQ(m_brush.Counts(), LRV_Vec3i(0, 0, 0));
    m_brush.OnKeyDown(Key(OS_KEY_ENTER));
    EXPECT_EQ(UndoCount(), 0u);
}

} // namespace
