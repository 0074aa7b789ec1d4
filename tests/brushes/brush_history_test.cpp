#include "brushes/brush_history.h"

#include <gtest/gtest.h>

namespace {

TEST(BrushHistory, KeepsTheNewest128Steps)
{
    QD_BrushHistory<int> h;
    // 129 changes 0 -> 1 -> ... -> 129.
    for (int i = 0; i < 129; ++i) {
        ASSERT_TRUE(h.Push(i, i + 1));
    }
    EXPECT_EQ(h.UndoCount(), 128);
    EXPECT_EQ(h.RedoCount(), 0);
    int state = 129;
    int steps = 0;
    while (h.Undo(state))
        ++steps;
    EXPECT_EQ(steps, 128);
    // The oldest change fell off: undo ends at the state after it.
    EXPECT_EQ(state, 1);
    EXPECT_EQ(h.RedoCount(), 128);
    ASSERT_TRUE(h.Redo(state));
    EXPECT_EQ(state, 2);
}

TEST(BrushHistory, UndoRedoWalkBothWaysAndANewChangeClearsRedo)
{
    QD_BrushHistory<int> h;
    h.Push(0, 5);
    h.Push(5, 7);
    int state = 7;
    ASSERT_TRUE(h.Undo(state));
    EXPECT_EQ(state, 5);
    ASSERT_TRUE(h.Undo(state));
    EXPECT_EQ(state, 0);
    EXPECT_FALSE(h.Undo(state));
    EXPECT_EQ(state, 0);
    ASSERT_TRUE(h.Redo(state));
    EXPECT_EQ(state, 5);
    EXPECT_EQ(h.RedoCount(), 1);

    // A change after an undo drops what could be redone.
    ASSERT_TRUE(h.Push(5, 9));
    EXPECT_EQ(h.RedoCount(), 0);
    EXPECT_FALSE(h.Redo(state));
    EXPECT_EQ(h.UndoCount(), 2);

    // No change, no entry (and redo is kept).
    ASSERT_TRUE(h.Undo(state));
    EXPECT_FALSE(h.Push(5, 5));
    EXPECT_EQ(h.RedoCount(), 1);

    h.Clear();
    EXPECT_EQ(h.UndoCount(), 0);
    EXPECT_EQ(h.RedoCount(), 0);
    EXPECT_FALSE(h.Undo(state));
}

} // namespace
