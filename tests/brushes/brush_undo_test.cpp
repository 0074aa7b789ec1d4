// The brush-local undo of the box and rotate brushes, driven through their
// own entry points (no view, no document: previews and commits do nothing).

#include "brushes/auto_bound_brush.h"
#include "brushes/box_brush.h"
#include "brushes/rotate_brush.h"

#include <gtest/gtest.h>

namespace {

QD_IntBox XBox(int x1) { return QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(x1, 4, 4)); }

OS_KeyEvent Key(int code, int modifiers = 0)
{
    OS_KeyEvent k;
    k.keyCode = code;
    k.modifiers = modifiers;
    return k;
}

// 129 handle drags (box widths 1 -> 2 -> ... -> 130) leave 128 steps; undo
// walks back to width 2, redo forward again; a drag after an undo drops redo.
TEST(BrushUndo, BoxDragsKeep128StepsAndANewDragClearsRedo)
{
    QD_BoxBrush brush(1, true);
    brush.SetBox(XBox(1));
    for (int w = 1; w <= 129; ++w) {
        brush.SetBox(XBox(w + 1));
        brush.PushBoxUndo(XBox(w), XBox(w + 1));
    }
    EXPECT_EQ(brush.UndoCount(), 128);
    while (brush.UndoCount() > 0)
        brush.UndoStep();
    EXPECT_EQ(brush.m_box, XBox(2));
    EXPECT_EQ(brush.RedoCount(), 128);
    brush.RedoStep();
    EXPECT_EQ(brush.m_box, XBox(3));

    brush.SetBox(XBox(50));
    brush.PushBoxUndo(XBox(3), XBox(50));
    EXPECT_EQ(brush.RedoCount(), 0);
    EXPECT_EQ(brush.UndoCount(), 2);
}

// ESC empties the box and commits nothing; the commit clears the history,
// so a brush undo finds nothing afterwards.
TEST(BrushUndo, EscDropsTheBoxAndItsHistory)
{
    QD_BoxBrush brush(1, true);
    brush.SetBox(XBox(5));
    brush.PushBoxUndo(XBox(4), XBox(5));
    EXPECT_TRUE(brush.OnKeyDown(Key(OS_KEY_ESC)));
    EXPECT_TRUE(brush.m_box.IsEmpty());
    EXPECT_EQ(brush.UndoCount(), 0);
    brush.UndoStep();
    EXPECT_TRUE(brush.m_box.IsEmpty());
    // Keys with modifiers are left to others.
    EXPECT_FALSE(brush.OnKeyDown(Key(OS_KEY_ESC, OS_MOD_SHIFT)));
}

// ESC of an auto-bound brush goes back to the source box, undoably.
TEST(BrushUndo, AutoBoundEscReturnsToTheSourceAndIsUndoable)
{
    QD_ScaleBrush brush;
    brush.m_sourceBox = XBox(4);
    brush.SetBox(XBox(8));
    EXPECT_TRUE(brush.OnKeyDown(Key(OS_KEY_ESC)));
    EXPECT_EQ(brush.m_box, XBox(4));
    EXPECT_EQ(brush.UndoCount(), 1);
    brush.UndoStep();
    EXPECT_EQ(brush.m_box, XBox(8));
    brush.RedoStep();
    EXPECT_EQ(brush.m_box, XBox(4));
}

TEST(BrushUndo, RotationEscAndUndo)
{
    QD_RotateBrush brush;
    LRV_Mat3 quarter;
    quarter.FromAxisAngle(LRV_Vec3f(0, 0, 1), 1.5707964f);
    brush.m_rotation = quarter;
    EXPECT_TRUE(brush.OnKeyDown(Key(OS_KEY_ESC)));
    EXPECT_TRUE(QD_RotateBrush::SameRotation(brush.m_rotation, LRV_Mat3()));
    ASSERT_EQ(brush.UndoCount(), 1);
    brush.UndoStep();
    EXPECT_TRUE(QD_RotateBrush::SameRotation(brush.m_rotation, quarter));
    EXPECT_EQ(brush.RedoCount(), 1);
    // ESC with no rotation records nothing.
    brush.RedoStep();
    EXPECT_TRUE(brush.OnKeyDown(Key(OS_KEY_ESC)));
    EXPECT_EQ(brush.UndoCount(), 1);
}

} // namespace

namespace {

TEST(BrushUndo, BoxSizeHint)
{
    EXPECT_EQ(BoxSizeHint(QD_IntBox(LRV_Vec3i(-3, 0, 2), LRV_Vec3i(9, 4, 1002))), "x.12  y.4   z.1000");
    EXPECT_EQ(BoxSizeHint(QD_IntBox()), "x.0   y.0   z.0  ");
}

} // namespace
