// The pattern brush's keys and placement without a window: quarter turns
// change the pattern's extents, nudges move its origin, HOME drops them; the
// origin sits centred across the hit face and in front of it (attach) or
// behind it with the hit cell on the outer layer (other modes).

#include "base/keys.h"
#include "brushes/pattern_brush.h"

#include <gtest/gtest.h>

namespace {

// A 1 x 2 x 3 pattern of colour 7.
void SetPattern(QD_PatternBrush& brush)
{
    brush.m_pattern.Reset(LRV_Vec3i(1, 2, 3));
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 2; ++y)
            brush.m_pattern.voxels.Push(PackVoxel(0, y, z, 7));
    brush.m_patternNode.dirty = false; // no pattern list to copy from
}

bool Press(QD_PatternBrush& brush, int key, int modifiers = 0)
{
    OS_KeyEvent event;
    event.keyCode = key;
    event.modifiers = modifiers;
    return brush.OnKeyDown(event);
}

TEST(PatternBrush, TurnsChangeExtentsAndNudgesMoveTheOrigin)
{
    QD_PatternBrush brush(1);
    SetPattern(brush);
    const LRV_Vec3i cell(10, 10, 10);
    // Top face (z, max side): x and y centred, z in front.
    EXPECT_EQ(brush.PatternOrigin(cell, 5), LRV_Vec3i(10, 9, 11));

    EXPECT_TRUE(Press(brush, OS_KEY_MINUS)); // about z: x and y sizes swap
    EXPECT_EQ(brush.m_pattern.size, LRV_Vec3i(2, 1, 3));
    EXPECT_EQ(brush.PatternOrigin(cell, 5), LRV_Vec3i(9, 10, 11));
    EXPECT_TRUE(Press(brush, OS_KEY_9)); // about x: y and z sizes swap
    EXPECT_EQ(brush.m_pattern.size, LRV_Vec3i(2, 3, 1));
    EXPECT_EQ(brush.m_pattern.voxels.Count(), 6);

    EXPECT_TRUE(Press(brush, OS_KEY_LEFT));
    EXPECT_TRUE(Press(brush, OS_KEY_UP));
    EXPECT_TRUE(Press(brush, OS_KEY_PAGEUP));
    EXPECT_EQ(brush.m_offset, LRV_Vec3i(-1, 1, 1));
    EXPECT_EQ(brush.PatternOrigin(cell, 5), LRV_Vec3i(8, 10, 12));
    // A held modifier or an unlisted key does nothing.
    EXPECT_FALSE(Press(brush, OS_KEY_RIGHT, OS_MOD_CTRL));
    EXPECT_FALSE(Press(brush, OS_KEY_A));
    EXPECT_EQ(brush.m_offset, LRV_Vec3i(-1, 1, 1));
    EXPECT_TRUE(Press(brush, OS_KEY_HOME));
    EXPECT_EQ(brush.m_offset, LRV_Vec3i(0, 0, 0));
}

TEST(PatternBrush, PlacementAgainstEachSideOfTheFaceAxis)
{
    struct Case {
        int mode, face;
        LRV_Vec3i origin;
    };
    // Pattern 1 x 2 x 3 at cell (10, 10, 10).
    const Case cases[] = {
        {1, 5, {10, 9, 11}}, // attach, top: z 11..13
        {1, 4, {10, 9, 7}},  // attach, bottom: z 7..9
        {2, 5, {10, 9, 8}},  // erase, top: z 8..10
        {2, 4, {10, 9, 10}}, // erase, bottom: z 10..12
        {3, 1, {10, 9, 9}},  // paint, +x: x 10
        {1, 1, {11, 9, 9}},  // attach, +x: x 11
        {1, 2, {10, 8, 9}},  // attach, -y: y 8..9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " face " << c.face);
        QD_PatternBrush brush(c.mode);
        SetPattern(brush);
        EXPECT_EQ(brush.PatternOrigin(LRV_Vec3i(10, 10, 10), c.face), c.origin);
    }
}

} // namespace
