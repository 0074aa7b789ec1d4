// The drag steps and releases of the world-editor brushes on a real document
// (three 2-wide nodes in the root group, each model centred on its node), without a view: the steps are driven
// through MoveTo / TurnTo as the handle and ring drags call them.

#include <gtest/gtest.h>

#include "brushes/object_brush.h"
#include "commands/scene/node_edit.h"
#include "commands/scene/scene_command_fixture.h"
#include "editor/editor_globals.h"
#include "editor/node_drag.h"
#include "scene/node.h"

namespace {

class ObjectBrushTest : public SceneCommandTest {
protected:
    void SetUp() override
    {
        m_a = Node("a", 0, 2);
        m_b = Node("b", 10, 2);
        m_c = Node("c", 20, 2);
        OpenNodes({m_a, m_b, m_c}, {m_a});
        m_brush.m_env = env.get();
    }
    // A press on a handle: the stroke runs with the selection box at the press.
    void PressHandle(int copyMode)
    {
        m_brush.m_dragging = true;
        m_brush.m_dragMode = QD_ObjectBrush::kHandle;
        m_brush.m_copyMode = copyMode;
        m_brush.m_dragBox = m_brush.SelectionBox();
    }
    void Release() { m_brush.OnLeftUp(OS_MouseState()); }
    // The hook refuses every add of nodes, as a plug-in's filter may.
    void RefuseAdds()
    {
        auto accept = env->m_onCommand;
        env->m_onCommand = [accept](const std::shared_ptr<LRV_Command>& cmd) {
            return dynamic_cast<QD_CMD_AddNodes*>(cmd.get()) == nullptr && accept(cmd);
        };
    }

    std::shared_ptr<QD_XformNode> m_a, m_b, m_c;
    QD_ObjectMoveBrush m_brush;
};

TEST_F(ObjectBrushTest, RefusedDuplicateMovesTheOriginalsAsOneStep)
{
    RefuseAdds();
    PressHandle(1);
    ASSERT_TRUE(m_brush.MoveTo(LRV_Vec3i(5, 0, 0)));
    EXPECT_EQ(m_brush.m_copyMode, 0);
    ASSERT_TRUE(m_brush.m_pendingTransform);
    Release();
    EXPECT_EQ(Children().size(), 3u);
    EXPECT_EQ(TranslationOf(m_a), LRV_Vec3i(5, 0, 0));
    EXPECT_EQ(UndoCount(), 1u);
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(TranslationOf(m_a), LRV_Vec3i(0, 0, 0));
}

TEST_F(ObjectBrushTest, HandleDragsRecordOneStepOrNone)
{
    struct Case {
        const char* what;
        int copyMode;
        int dragRef;
        std::vector<LRV_Vec3i> steps;
        size_t children;   // after the release
        LRV_Vec3i moved;   // translation of the dragged (first selected) node
        size_t undoSteps;
    } cases[] = {
        {"plain move", 0, 0, {{3, 0, 0}, {7, -2, 1}}, 3, {7, -2, 1}, 1},
        {"net zero", 0, 0, {{4, 0, 0}, {0, 0, 0}}, 3, {0, 0, 0}, 0},
        {"past the world stops at 1000", 0, 0, {{5000, 0, -9000}}, 3, {999, 0, -999}, 1},
        {"SHIFT copies, deep", 1, 0, {{0, 6, 0}}, 4, {0, 6, 0}, 1},
        {"SHIFT copies sharing content", 1, 1, {{0, 6, 0}}, 4, {0, 6, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        g_editorGlobals.m_bDragRef = c.dragRef;
        PressHandle(c.copyMode);
        for (const LRV_Vec3i& o : c.steps)
            m_brush.MoveTo(o);
        Release();
        ASSERT_EQ(Children().size(), c.children);
        ASSERT_EQ(Selected().size(), 1u);
        const std::shared_ptr<QD_XformNode> dragged = Selected().front();
        EXPECT_EQ(TranslationOf(dragged), c.moved);
        const QD_IntBox box = m_brush.SelectionBox();
        EXPECT_EQ(box.max[0] - box.min[0], 2);
        EXPECT_TRUE(box.max[0] <= 1000 && box.min[2] >= -1000);
        if (c.moved[0] == 999) {
            EXPECT_TRUE(box.max[0] == 1000 && box.min[2] == -1000);
        }
        EXPECT_EQ(UndoCount(), c.undoSteps);
        if (c.copyMode) {
            EXPECT_NE(dragged, m_a);
            EXPECT_EQ(TranslationOf(m_a), LRV_Vec3i(0, 0, 0)) << "the original stays";
            EXPECT_EQ(dragged->child == m_a->child, c.dragRef == 1);
        }
        if (c.undoSteps) {
            ASSERT_TRUE(env->m_history.Undo());
            EXPECT_EQ(Children().size(), 3u);
            EXPECT_EQ(TranslationOf(m_a), LRV_Vec3i(0, 0, 0));
        }
        EXPECT_EQ(m_brush.m_dragMode, QD_ObjectBrush::kIdle);
    }
    g_editorGlobals.m_bDragRef = 0;
}

TEST_F(ObjectBrushTest, RingDragsTurnByQuarters)
{
    // Node b is 2 wide: a quarter turn about z keeps its box in place.
    Select({1});
    m_brush.m_dragging = true;
    m_brush.m_dragMode = QD_ObjectBrush::kRing;
    const QD_IntBox before = m_brush.SelectionBox();
    ASSERT_TRUE(m_brush.TurnTo(2, 1));
    EXPECT_FALSE(m_brush.TurnTo(2, 1));
    Release();
    EXPECT_EQ(UndoCount(), 1u);
    const QD_Transform turned = TransformOf(m_b);
    EXPECT_EQ(std::vector<int32_t>(turned.r, turned.r + 9), (std::vector<int32_t>{0, -1, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(m_brush.SelectionBox(), before);

    // Turning back before the release records nothing.
    m_brush.m_dragging = true;
    m_brush.m_dragMode = QD_ObjectBrush::kRing;
    m_brush.TurnTo(2, -1);
    m_brush.TurnTo(2, 0);
    Release();
    EXPECT_EQ(UndoCount(), 1u);
}

} // namespace
