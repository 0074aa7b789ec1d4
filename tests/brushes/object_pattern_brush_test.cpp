// The pattern drop of the world editor on a real document (two nodes in the
// root group, a 2 x 3 x 5 current pattern), without a view: the drop is
// driven with a made-up surface hit as the press would find it.

#include <gtest/gtest.h>

#include "base/keys.h"
#include "brushes/object_pattern_brush.h"
#include "commands/scene/scene_command_fixture.h"
#include "editor/model_editor.h"
#include "editor/node_drag.h"
#include "editor/pattern_list.h"
#include "scene/node.h"

namespace {

class ObjectPatternBrushTest : public SceneCommandTest {
protected:
    void SetUp() override
    {
        OpenNodes({Node("a", 0, 2), Node("b", 10, 2)});
        env->m_patterns->Add(MakeModel(LRV_Vec3i(2, 3, 5), {{0, 0, 0}, {1, 2, 4}}));
        m_brush.Activate(env.get());
        m_hit.cell[0] = 40;
        m_hit.cell[1] = 20;
        m_hit.cell[2] = 30;
        m_hit.face = 5; // the top of a voxel, seen from above
    }
    void TearDown() override { m_brush.Deactivate(); }
    bool Key(int code, int modifiers = 0)
    {
        OS_KeyEvent key;
        key.keyCode = code;
        key.modifiers = modifiers;
        return m_brush.OnKeyDown(key);
    }
    // The press on a surface: the stroke starts and the pattern drops.
    bool Drop()
    {
        m_brush.m_dragging = true;
        m_brush.ResetDrag();
        return m_brush.Drop(m_hit);
    }
    void Release() { m_brush.OnLeftUp(OS_MouseState()); }
    static LRV_Vec3i Size(const QD_IntBox& b) { return Max(b) - Min(b); }
    static LRV_Vec3i Min(const QD_IntBox& b) { return LRV_Vec3i(b.min[0], b.min[1], b.min[2]); }
    static LRV_Vec3i Max(const QD_IntBox& b) { return LRV_Vec3i(b.max[0], b.max[1], b.max[2]); }

    QD_ObjectPatternBrush m_brush;
    QD_VoxelHit m_hit;
};

// The new node stands centred on the hit cell and on the hit face; the drag
// that follows and the drop are one history step, undone and redone whole.
TEST_F(ObjectPatternBrushTest, DropAndDragAreOneStepAtTheHit)
{
    ASSERT_TRUE(Drop());
    EXPECT_EQ(g_nodeDragActive, 1);
    ASSERT_EQ(Children().size(), 3u);
    ASSERT_EQ(Selected().size(), 1u);
    const std::shared_ptr<QD_XformNode> made = Selected().front();
    EXPECT_EQ(made->child->GetClassInfo(), &QD_ShapeNode::classInfo);
    const QD_IntBox box = m_brush.SelectionBox();
    EXPECT_EQ(Min(box), LRV_Vec3i(39, 19, 30));
    EXPECT_EQ(Max(box), LRV_Vec3i(41, 22, 35));

    // The drag moves only the new node; the release keeps it there.
    ASSERT_TRUE(m_brush.MoveTo(LRV_Vec3i(m_brush.m_lastOffset[0] + 4, m_brush.m_lastOffset[1],
                                         m_brush.m_lastOffset[2])));
    Release();
    EXPECT_EQ(g_nodeDragActive, 0);
    EXPECT_EQ(Min(m_brush.SelectionBox()), LRV_Vec3i(43, 19, 30));
    EXPECT_EQ(UndoCount(), 1u);

    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Children().size(), 2u);
    ASSERT_TRUE(env->m_history.Redo());
    ASSERT_EQ(Children().size(), 3u);
    EXPECT_EQ(Min(m_brush.SelectionBox()), LRV_Vec3i(43, 19, 30));
    EXPECT_EQ(Max(m_brush.SelectionBox()), LRV_Vec3i(45, 22, 35));

    // A refused add leaves the scene and the history alone.
    env->m_onCommand = [](const std::shared_ptr<LRV_Command>&) { return false; };
    EXPECT_FALSE(Drop());
    EXPECT_EQ(Children().size(), 3u);
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_EQ(m_brush.m_dragMode, QD_ObjectBrush::kIdle);
}

// Keys turn the held drop about its box centre; the turn is kept for the next
// drop and dropped when another pattern becomes current.
TEST_F(ObjectPatternBrushTest, TurnsCarryToTheNextDropUntilThePatternChanges)
{
    EXPECT_FALSE(Key(OS_KEY_0)) << "no drop held";
    ASSERT_TRUE(Drop());
    const LRV_Vec3i centre = m_brush.SelectionBox().GetCenter();
    EXPECT_FALSE(Key(OS_KEY_0, OS_MOD_SHIFT));
    EXPECT_FALSE(Key(OS_KEY_A));
    EXPECT_EQ(Size(m_brush.SelectionBox()), LRV_Vec3i(2, 3, 5));

    struct Case {
        int key;
        LRV_Vec3i size; // after the key, turns accumulating
    } cases[] = {
        {OS_KEY_0, {5, 3, 2}},     // about y
        {OS_KEY_9, {5, 2, 3}},     // about x
        {OS_KEY_PLUS, {2, 5, 3}},  // about z
        {OS_KEY_MINUS, {5, 2, 3}}, // back about z
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(Key(c.key));
        EXPECT_EQ(Size(m_brush.SelectionBox()), c.size);
        const LRV_Vec3i d = m_brush.SelectionBox().GetCenter() - centre;
        EXPECT_TRUE(std::abs(d[0]) <= 1 && std::abs(d[1]) <= 1 && std::abs(d[2]) <= 1);
    }
    EXPECT_NE(m_brush.m_orientation, QD_Transform());
    Release();
    EXPECT_EQ(UndoCount(), 1u) << "turns belong to the drop's step";

    // The next drop comes turned, flush on the same face.
    ASSERT_TRUE(Drop());
    EXPECT_EQ(Size(m_brush.SelectionBox()), LRV_Vec3i(5, 2, 3));
    EXPECT_EQ(m_brush.SelectionBox().min[2], 30);
    // HOME undoes the world rotation.
    ASSERT_TRUE(Key(OS_KEY_HOME));
    EXPECT_EQ(Size(m_brush.SelectionBox()), LRV_Vec3i(2, 3, 5));
    EXPECT_FALSE(Key(OS_KEY_HOME)) << "already unturned";
    ASSERT_TRUE(Key(OS_KEY_0));
    Release();

    // Switching brushes keeps the turn; a new pattern drops unturned.
    m_brush.Deactivate();
    m_brush.Activate(env.get());
    ASSERT_TRUE(Drop());
    EXPECT_EQ(Size(m_brush.SelectionBox()), LRV_Vec3i(5, 3, 2));
    Release();
    env->m_patterns->Add(MakeModel(LRV_Vec3i(1, 2, 4), {{0, 0, 0}}));
    ASSERT_TRUE(Drop());
    EXPECT_EQ(Size(m_brush.SelectionBox()), LRV_Vec3i(1, 2, 4));
    EXPECT_EQ(m_brush.m_orientation, QD_Transform());
    Release();
    EXPECT_EQ(UndoCount(), 4u);
}

} // namespace
