#include "brushes/bound_gizmo.h"

#include <gtest/gtest.h>

namespace {

// Looking straight down -z from z = 100 over the square [-20, 20]^2 of the
// xy plane; handle unit k = halfExtent.y * 0.5 = 10 world units.
R_View TopView()
{
    R_View v;
    v.position = LRV_Vec3f(0, 0, 100);
    v.halfExtent = LRV_Vec3f(20, 20, 50);
    v.centre = LRV_Vec3f(0, 0, 100);
    v.orthographic = true;
    return v;
}

// Looking along -x from x = 100 (axisZ = +x, axisX = +y, axisY = +z).
R_View SideView()
{
    R_View v = TopView();
    v.position = LRV_Vec3f(100, 0, 0);
    v.axisX = LRV_Vec3f(0, 1, 0);
    v.axisY = LRV_Vec3f(0, 0, 1);
    v.axisZ = LRV_Vec3f(1, 0, 0);
    return v;
}

// View coordinates of the world point (x, y) seen from TopView.
LRV_Vec2f TopUV(float x, float y) { return LRV_Vec2f((x + 20.0f) / 40.0f, (y + 20.0f) / 40.0f); }

QD_IntBox Box(int x0, int y0, int z0, int x1, int y1, int z1)
{
    return QD_IntBox(LRV_Vec3i(x0, y0, z0), LRV_Vec3i(x1, y1, z1));
}

void PlaceOver(QD_BoundGizmo& g, const R_View& view, const QD_IntBox& b)
{
    const float f[6] = {float(b.min[0]), float(b.min[1]), float(b.min[2]),
                        float(b.max[0]), float(b.max[1]), float(b.max[2])};
    g.Place(view, f);
}

const int kUnit[3] = {1, 1, 1};
const int kMax256[3] = {256, 256, 256};

// Handles along x, seen from above: the +X cube is centred 0.54 k beyond the
// face, the -X cube as far before it; arrows end 0.5 k from the face.
struct XDragCase {
    const char* name;
    int face;     // 0 -X, 1 +X
    int kind;     // 1 arrow, 2 cube
    bool symmetric;
    int x0, x1;   // the box on x (y, z are [0, 10))
    int limit0, limit1;
    int maxSize;
    float dragBy; // cursor movement along +x in world units
    int want0, want1;
};

class BoundGizmoXDrag : public ::testing::TestWithParam<XDragCase> {};

TEST_P(BoundGizmoXDrag, GivesBox)
{
    const XDragCase& c = GetParam();
    QD_IntBox box = Box(c.x0, 0, 0, c.x1, 10, 10);
    const QD_IntBox limit = Box(c.limit0, -100, -100, c.limit1, 100, 100);
    QD_BoundGizmo g;
    PlaceOver(g, TopView(), box);
    ASSERT_FLOAT_EQ(g.m_scale, 10.0f);

    const float face = c.face == 1 ? float(c.x1) : float(c.x0);
    const float out = c.face == 1 ? 1.0f : -1.0f;
    const float handle = face + out * g.m_scale * (c.kind == 1 ? 0.25f : 0.54f);
    g.Pick(TopUV(handle, 5.0f));
    ASSERT_EQ(g.m_pickedKind, c.kind);
    ASSERT_EQ(g.m_pickedFace, c.face);

    const int maxSize[3] = {c.maxSize, 256, 256};
    ASSERT_TRUE(g.Drag(TopUV(handle + c.dragBy, 5.0f), box, limit, maxSize, c.symmetric, kUnit));
    EXPECT_EQ(box.min[0], c.want0);
    EXPECT_EQ(box.max[0], c.want1);
    // The other axes never change.
    EXPECT_EQ(box.min[1], 0);
    EXPECT_EQ(box.max[2], 10);
}

const XDragCase kXDrags[] = {
    // Cube drags keep at least one cell.
    {"MaxCubeCrossesMin", 1, 2, false, 0, 10, -500, 500, 256, -40.0f, 0, 1},
    {"MinCubeCrossesMax", 0, 2, false, 0, 10, -500, 500, 256, 40.0f, 9, 10},
    {"MaxCubeGrowsWholeCells", 1, 2, false, 0, 10, -500, 500, 256, 3.5f, 0, 13},
    {"MinCubeGrowsWholeCells", 0, 2, false, 0, 10, -500, 500, 256, -3.5f, -3, 10},
    {"MaxCubeHeldByMaxSize", 1, 2, false, 0, 10, -500, 500, 16, 100.0f, 0, 16},
    {"MaxCubeHeldByLimit", 1, 2, false, 0, 10, -500, 20, 256, 100.0f, 0, 20},
    // Symmetric drags on an odd extent move both sides alike, never inverting.
    {"SymmetricGrowOdd", 1, 2, true, 0, 5, -50, 50, 256, 2.3f, -2, 7},
    {"SymmetricShrinkOddStopsAtOne", 1, 2, true, 0, 5, -50, 50, 256, -10.0f, 2, 3},
    {"SymmetricShrinkEvenStopsAtTwo", 0, 2, true, 0, 4, -50, 50, 256, 10.0f, 1, 3},
    {"SymmetricFromMinFace", 0, 2, true, 0, 5, -50, 50, 256, -3.4f, -3, 8},
    {"SymmetricHeldByMaxSize", 1, 2, true, 0, 5, -50, 50, 7, 5.0f, -1, 6},
    {"SymmetricHeldByLimitMin", 1, 2, true, 0, 5, 0, 50, 256, 3.0f, 0, 5},
    // Arrows keep the size and park at the limit.
    {"ArrowMoves", 1, 1, false, 0, 10, -500, 500, 256, 7.9f, 7, 17},
    {"ArrowParksAtLimitMax", 1, 1, false, 0, 10, 0, 20, 256, 1000.0f, 10, 20},
    {"ArrowParksAtLimitMin", 0, 1, false, 0, 10, -5, 20, 256, -1000.0f, -5, 5},
    {"LargerThanLimitAlignsToMin", 1, 1, false, 0, 10, 2, 6, 256, 0.0f, 2, 12},
    // Cursor parameters beyond 4000 cells count as 4000.
    {"ArrowClampedForward", 1, 1, false, 0, 10, -100000, 100000, 256, 9000.0f, 4000, 4010},
    {"ArrowClampedBackward", 1, 1, false, 0, 10, -100000, 100000, 256, -9000.0f, -4000, -3990},
};

INSTANTIATE_TEST_SUITE_P(Cases, BoundGizmoXDrag, ::testing::ValuesIn(kXDrags),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoundGizmo, ArrowAndCubeMeetHalfAUnitFromTheFace)
{
    QD_BoundGizmo g;
    PlaceOver(g, TopView(), Box(0, 0, 0, 10, 10, 10));
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        float arrow[6], cube[6];
        g.ArrowPickBox(face, arrow);
        g.CubePickBox(face, cube);
        const int a = face / 2;
        if (face & 1) {
            EXPECT_FLOAT_EQ(arrow[a], 10.0f);
            EXPECT_FLOAT_EQ(arrow[3 + a], 10.0f + 0.5f * g.m_scale);
            EXPECT_FLOAT_EQ(cube[a], arrow[3 + a]);
        } else {
            EXPECT_FLOAT_EQ(arrow[3 + a], 0.0f);
            EXPECT_FLOAT_EQ(arrow[a], -0.5f * g.m_scale);
            EXPECT_FLOAT_EQ(cube[3 + a], arrow[a]);
        }
    }
    // Either side of the seam picks its own handle.
    const float seam = 10.0f + 0.5f * g.m_scale;
    g.Pick(TopUV(seam - 0.01f, 5.0f));
    EXPECT_EQ(g.m_pickedKind, 1);
    g.Pick(TopUV(seam + 0.01f, 5.0f));
    EXPECT_EQ(g.m_pickedKind, 2);
    EXPECT_EQ(g.m_pickedFace, 1);
    // Beside the handles nothing is picked.
    g.Pick(TopUV(seam, 9.0f));
    EXPECT_EQ(g.m_pickedKind, 0);
    EXPECT_EQ(g.m_pickedFace, -1);
}

TEST(BoundGizmo, NearestHandleWinsAlongTheRay)
{
    // From the side (looking along -x) the +X arrow and cube line up with the
    // ray: the cube, further out, is met first.
    QD_BoundGizmo g;
    PlaceOver(g, SideView(), Box(0, 0, 0, 10, 10, 10));
    g.Pick(LRV_Vec2f((5.0f + 20.0f) / 40.0f, (5.0f + 20.0f) / 40.0f));
    EXPECT_EQ(g.m_pickedKind, 2);
    EXPECT_EQ(g.m_pickedFace, 1);
    EXPECT_NEAR(g.m_pickPoint[0], 10.0f + 0.58f * g.m_scale, 1e-3f);
}

TEST(BoundGizmo, RayAlongTheDraggedAxisGivesNothing)
{
    // From above, the +Z handles lie on the ray: the drag direction is the
    // view direction, so there is no cursor solution.
    QD_BoundGizmo g;
    const QD_IntBox start = Box(0, 0, 0, 10, 10, 10);
    PlaceOver(g, TopView(), start);
    g.Pick(TopUV(5.0f, 5.0f));
    ASSERT_EQ(g.m_pickedFace, 5);
    QD_IntBox box = start;
    EXPECT_FALSE(g.Drag(TopUV(8.0f, 2.0f), box, Box(-50, -50, -50, 50, 50, 50), kMax256, false, kUnit));
    EXPECT_EQ(box, start);
}

TEST(BoundGizmo, RefusesWithoutPickPlacementOrBox)
{
    const QD_IntBox limit = Box(-50, -50, -50, 50, 50, 50);
    QD_BoundGizmo unplaced;
    unplaced.Pick(TopUV(10.5f, 5.0f));
    EXPECT_EQ(unplaced.m_pickedKind, 0);
    QD_IntBox box = Box(0, 0, 0, 10, 10, 10);
    EXPECT_FALSE(unplaced.Drag(TopUV(12.0f, 5.0f), box, limit, kMax256, false, kUnit));

    QD_BoundGizmo g;
    PlaceOver(g, TopView(), box);
    g.Pick(TopUV(12.5f, 5.0f));
    ASSERT_EQ(g.m_pickedKind, 1);
    QD_IntBox flat = Box(0, 0, 0, 10, 10, 0);
    EXPECT_FALSE(g.Drag(TopUV(20.0f, 5.0f), flat, limit, kMax256, false, kUnit));
    EXPECT_EQ(flat, Box(0, 0, 0, 10, 10, 0));

    g.Hide();
    EXPECT_FALSE(g.Drag(TopUV(20.0f, 5.0f), box, limit, kMax256, false, kUnit));
}

TEST(BoundGizmo, DivisorCountsWholeRepeats)
{
    QD_BoundGizmo g;
    QD_IntBox box = Box(0, 0, 0, 10, 10, 10);
    PlaceOver(g, TopView(), box);
    g.Pick(TopUV(10.0f + 0.54f * g.m_scale, 5.0f));
    ASSERT_EQ(g.m_pickedKind, 2);
    const int divisor[3] = {4, 1, 1};
    // 9 cells of cursor travel are two whole repeats of 4.
    ASSERT_TRUE(g.Drag(TopUV(10.0f + 0.54f * g.m_scale + 9.5f, 5.0f), box, Box(-50, -50, -50, 50, 50, 50), kMax256,
                       false, divisor));
    EXPECT_EQ(box.max[0], 12);
}

TEST(BoundGizmo, PerspectiveHandlesFollowDepth)
{
    R_View v = TopView();
    v.orthographic = false;
    v.centre = LRV_Vec3f(0, 0, 0);
    v.halfExtent = LRV_Vec3f(0.5f, 0.5f, 1.0f);
    QD_BoundGizmo g;
    PlaceOver(g, v, Box(0, 0, 0, 10, 10, 10));
    // Centre depth 95: 0.5 * 0.5 * 95.
    EXPECT_FLOAT_EQ(g.m_scale, 23.75f);
    v.position = LRV_Vec3f(0, 0, 5.5f);
    PlaceOver(g, v, Box(0, 0, 0, 10, 10, 10));
    EXPECT_FLOAT_EQ(g.m_scale, 0.25f);
}

} // namespace
