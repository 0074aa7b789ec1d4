// The sculpt stroke's rules that need no GL: modifier modes, the per-cell
// blend rule and the voxel brush's stamp boxes.

#include "brushes/sculpt_brush.h"
#include "brushes/voxel_brush.h"
#include "editor/editor_globals.h"
#include "editor/env.h"

#include <gtest/gtest.h>

namespace {

constexpr int kCtrl = 2, kAlt = 4, kShift = 8;

TEST(SculptBrush, ModifierModes)
{
    struct Row {
        int base, modifiers;
        bool selection; // the selection layer holds voxels
        int mode;
    } rows[] = {
        {1, kShift, false, 2},           {2, kShift, false, 1},        {1, kShift | kCtrl, false, 1},
        {1, kAlt, false, 1},             {3, kShift, false, 3},        {0, kShift, false, 0},
        {4, kShift, true, 5},            {4, kShift, false, 4},        {4, kAlt | kShift, false, 6},
        {4, kAlt | kShift, true, 6},     {4, kCtrl, true, 4},          {4, 0, true, 4},
    };
    QD_Env env;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "base " << row.base << " modifiers " << row.modifiers);
        env.m_modelEditor.m_selection.isEmpty = !row.selection;
        QD_SculptBrush brush(row.base);
        brush.m_env = &env;
        EXPECT_EQ(brush.ApplyModifierMode(row.modifiers), row.mode != row.base);
        EXPECT_EQ(brush.m_mode, row.mode);
        EXPECT_FALSE(brush.ApplyModifierMode(row.modifiers));
    }
}

TEST(SculptBrush, BlendRulePerCell)
{
    struct Row {
        int mode, a, t, result;
    } rows[] = {
        {1, 0, 7, 7},   {1, 5, 7, 5},   {1, 5, 0, 5},   {2, 5, 255, 0}, {2, 5, 0, 5},  {2, 0, 255, 0},
        {3, 5, 7, 7},   {3, 0, 7, 0},   {3, 5, 0, 5},   {4, 5, 255, 255}, {4, 5, 0, 0}, {4, 0, 255, 0},
        // The selection modes take the intersection too, never the whole layer.
        {5, 5, 255, 255}, {5, 5, 0, 0}, {6, 9, 255, 255}, {6, 9, 0, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BlendCell(BlendRuleOfMode(row.mode), row.a, row.t), row.result)
            << "mode " << row.mode << " a " << row.a << " t " << row.t;
}

TEST(VoxelBrush, StampBoxes)
{
    // Cell (10, 10, 10); face 3 is +Y, face 2 is -Y.
    struct Row {
        int face, size, placement, mode;
        bool cube;
        int ymin, ymax, xmin, xmax;
    } rows[] = {
        {3, 1, 0, 1, true, 11, 11, 10, 10},  // flat attach: in front of the face
        {3, 1, 0, 2, true, 10, 10, 10, 10},  // flat erase: the hit cell
        {2, 1, 0, 1, true, 9, 9, 10, 10},
        {3, 4, 1, 1, true, 11, 14, 8, 11},   // resting on the face
        {2, 4, 1, 1, true, 6, 9, 8, 11},
        {3, 4, 1, 2, true, 7, 10, 8, 11},    // reaching into the model
        {2, 4, 1, 2, true, 10, 13, 8, 11},
        {3, 3, 2, 1, true, 10, 12, 9, 11},   // centred, odd, attach: one step out
        {3, 3, 2, 3, true, 9, 11, 9, 11},
        {3, 4, 2, 2, true, 9, 12, 8, 11},    // centred, even: +1 on a maximum face
        {2, 4, 2, 2, true, 8, 11, 8, 11},
        {3, 4, 1, 1, false, 9, 12, 8, 11},   // a ball with placement 1 is centred
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "face " << r.face << " size " << r.size << " vol " << r.placement
                                        << " mode " << r.mode);
        const QD_IntBox box = QD_VoxelBrush::StampBox(LRV_Vec3i(10, 10, 10), r.face, r.size, r.placement, r.mode, r.cube);
        EXPECT_EQ(box.min[1], r.ymin);
        EXPECT_EQ(box.max[1], r.ymax);
        EXPECT_EQ(box.min[0], r.xmin);
        EXPECT_EQ(box.max[0], r.xmax);
        EXPECT_EQ(box.min[2], box.min[0]);
        EXPECT_EQ(box.max[2], box.max[0]);
    }
}

} // namespace
