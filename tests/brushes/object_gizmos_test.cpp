#include <cmath>

#include <gtest/gtest.h>

#include "brushes/object_rotate_gizmo.h"
#include "brushes/translate_gizmo.h"

namespace {

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float kOrigin[3] = {0, 0, 0};

// An orthographic camera 100 cells from the origin looking along -axisZ over
// a 40 x 40 window (view centre on the axis); axisY is kept near world y.
R_View OrthoCamera(LRV_Vec3f axisZ)
{
    R_View v;
    v.orthographic = true;
    v.axisZ = axisZ.Normalized();
    const LRV_Vec3f up = std::fabs(v.axisZ[1]) > 0.9f ? LRV_Vec3f(0, 0, 1) : LRV_Vec3f(0, 1, 0);
    v.axisX = up.Cross(v.axisZ).Normalized();
    v.axisY = v.axisZ.Cross(v.axisX);
    v.position = v.axisZ * 100.0f;
    v.halfExtent = LRV_Vec3f(20, 20, 50);
    return v;
}

// Where the world point p shows in the view (0..1 across the window).
LRV_Vec2f UVOf(const R_View& v, const LRV_Vec3f& p)
{
    const LRV_Vec3f rel = p - v.position;
    return LRV_Vec2f((rel.Dot(v.axisX) + v.halfExtent[0]) / (2 * v.halfExtent[0]),
                     (rel.Dot(v.axisY) + v.halfExtent[1]) / (2 * v.halfExtent[1]));
}

const LRV_Vec3f kDownZ(0, 0, 1);

TEST(TranslateGizmo, HandlesHiddenAlongTheViewDirection)
{
    using G = QD_TranslateGizmo;
    const float c995 = 0.995f, s995 = std::sqrt(1 - c995 * c995);
    struct Case {
        const char* what;
        LRV_Vec3f axisZ;
        uint16_t handles;
    } cases[] = {
        {"down z: z arrows and the x, y squares hidden", kDownZ,
         G::kCentreBit | G::kArrowX | G::kHeadX | G::kArrowY | G::kHeadY | G::kSquareZ},
        {"down x", LRV_Vec3f(1, 0, 0), G::kCentreBit | G::kArrowY | G::kHeadY | G::kArrowZ | G::kHeadZ | G::kSquareX},
        {"oblique in xz: only the y square edge-on", LRV_Vec3f(1, 0, 1), 0x3FF & ~G::kSquareY},
        {"just inside 0.995 of z: z arrows hidden", LRV_Vec3f(s995 * 0.9f, 0, c995 + 0.0005f),
         G::kCentreBit | G::kArrowX | G::kHeadX | G::kArrowY | G::kHeadY | G::kSquareZ | G::kSquareX},
        {"just outside: z arrows back", LRV_Vec3f(0.11f, 0, 0.99f), 0x3FF & ~G::kSquareY},
    };
    for (const Case& c : cases) {
        QD_TranslateGizmo g;
        g.Place(OrthoCamera(c.axisZ), kOrigin, kIdentity);
        EXPECT_EQ(g.m_handles, c.handles) << c.what;
    }
}

TEST(TranslateGizmo, PicksTheHandleUnderTheCursorAndTheCentreWins)
{
    // Down z: scale 0.8 * 20 = 16; arrows reach 9.92, heads start at 7.04,
    // shafts and heads are 0.32 wide either side, squares span 0..1.28.
    const R_View cam = OrthoCamera(kDownZ);
    QD_TranslateGizmo g;
    g.Place(cam, kOrigin, kIdentity);
    ASSERT_FLOAT_EQ(g.m_scale, 16.0f);
    struct Case {
        const char* what;
        LRV_Vec3f at;
        int kind, axis;
    };
    using G = QD_TranslateGizmo;
    const Case cases[] = {
        {"centre, although the arrow boxes start nearer", LRV_Vec3f(0.1f, 0.1f, 0), G::kCentre, -1},
        {"x arrow", LRV_Vec3f(5, 0.2f, 0), G::kArrow, 0},
        {"y arrow tip", LRV_Vec3f(0, 9.8f, 0), G::kArrow, 1},
        {"negative x head", LRV_Vec3f(-8, 0, 0), G::kNegativeHead, 0},
        {"between centre and negative head", LRV_Vec3f(-3, 0, 0), G::kNothing, -1},
        {"z square on the camera side", LRV_Vec3f(1.0f, 0.8f, 0), G::kSquare, 2},
        {"z square's mirror away from the camera side", LRV_Vec3f(-1.0f, -0.8f, 0), G::kNothing, -1},
        {"empty space", LRV_Vec3f(12, 12, 0), G::kNothing, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.Pick(UVOf(cam, c.at)), c.kind != G::kNothing) << c.what;
        EXPECT_EQ(g.m_pickedKind, c.kind) << c.what;
        EXPECT_EQ(g.m_pickedAxis, c.axis) << c.what;
    }
    g.m_visible = false;
    EXPECT_FALSE(g.Pick(UVOf(cam, LRV_Vec3f(0, 0, 0))));
}

TEST(TranslateGizmo, DragsFollowTheHandle)
{
    // Oblique camera so that every drag kind has a solution.
    const R_View cam = OrthoCamera(LRV_Vec3f(0.3f, 0.4f, 1.0f));
    const float at[3] = {10, 20, 5};
    QD_TranslateGizmo g;
    g.Place(cam, at, kIdentity);
    const float s = g.m_scale;
    const LRV_Vec3f p(at[0], at[1], at[2]);
    float off[3];

    // Arrow x: moving the cursor along the arrow's screen direction.
    ASSERT_TRUE(g.Pick(UVOf(cam, p + LRV_Vec3f(0.3f * s, 0, 0)))) << "x arrow";
    ASSERT_EQ(g.m_pickedKind, QD_TranslateGizmo::kArrow);
    ASSERT_TRUE(g.Drag(UVOf(cam, p + LRV_Vec3f(0.3f * s + 7, 0, 0)), off));
    EXPECT_NEAR(off[0], 7.0f, 1e-3f);
    EXPECT_NEAR(off[1], 0.0f, 1e-6f);
    EXPECT_NEAR(off[2], 0.0f, 1e-6f);
    EXPECT_NEAR(g.m_current[0], at[0] + 7.0f, 1e-3f);

    // Square z: the offset never leaves the plane, whatever the cursor does.
    const LRV_Vec3f onSquare = p + LRV_Vec3f(0.05f * s, 0.05f * s, 0);
    ASSERT_TRUE(g.Pick(UVOf(cam, onSquare)));
    ASSERT_EQ(g.m_pickedKind, QD_TranslateGizmo::kSquare);
    ASSERT_EQ(g.m_pickedAxis, 2);
    ASSERT_TRUE(g.Drag(UVOf(cam, onSquare + LRV_Vec3f(-4, 6, 0)), off));
    EXPECT_EQ(off[2], 0.0f);
    EXPECT_NEAR(off[0], -4.0f, 1e-3f);
    EXPECT_NEAR(off[1], 6.0f, 1e-3f);
    ASSERT_TRUE(g.Drag(UVOf(cam, onSquare + LRV_Vec3f(0, 0, 9)), off));
    EXPECT_EQ(off[2], 0.0f);

    // Centre: the offset lies in the plane facing the camera.
    ASSERT_TRUE(g.Pick(UVOf(cam, p)));
    ASSERT_EQ(g.m_pickedKind, QD_TranslateGizmo::kCentre);
    ASSERT_TRUE(g.Drag(UVOf(cam, p + cam.axisX * 3 + cam.axisY * 2), off));
    const LRV_Vec3f moved(off[0], off[1], off[2]);
    EXPECT_NEAR(moved.Dot(cam.axisZ), 0.0f, 1e-3f);
    EXPECT_NEAR(moved.Dot(cam.axisX), 3.0f, 1e-3f);

    // Nothing picked: no drag, zero offset.
    g.Pick(UVOf(cam, p + LRV_Vec3f(-15, -15, 0)));
    EXPECT_FALSE(g.Drag(UVOf(cam, p), off));
    EXPECT_EQ(LRV_Vec3f(off[0], off[1], off[2]), LRV_Vec3f());
}

TEST(TranslateGizmo, PlaneDragWithARayParallelToThePlaneFails)
{
    // Pick the z square from an oblique camera, then swap in a camera looking
    // along the square's plane: the cursor ray never meets it.
    const R_View oblique = OrthoCamera(LRV_Vec3f(0.3f, 0.4f, 1.0f));
    QD_TranslateGizmo g;
    g.Place(oblique, kOrigin, kIdentity);
    ASSERT_TRUE(g.Pick(UVOf(oblique, LRV_Vec3f(0.05f, 0.05f, 0) * g.m_scale)));
    ASSERT_EQ(g.m_pickedKind, QD_TranslateGizmo::kSquare);
    g.m_view = OrthoCamera(LRV_Vec3f(1, 0, 0));
    float off[3] = {1, 1, 1};
    EXPECT_FALSE(g.Drag(LRV_Vec2f(0.6f, 0.6f), off));
    EXPECT_EQ(LRV_Vec3f(off[0], off[1], off[2]), LRV_Vec3f());
}

TEST(TranslateGizmo, SquaresOpenTowardsTheCamera)
{
    QD_TranslateGizmo g;
    const R_View front = OrthoCamera(LRV_Vec3f(1, 1, 1));
    g.Place(front, kOrigin, kIdentity);
    EXPECT_EQ(g.m_cameraSide, 7);
    const R_View back = OrthoCamera(LRV_Vec3f(-1, 1, -1));
    g.Place(back, kOrigin, kIdentity);
    EXPECT_EQ(g.m_cameraSide, 2);
    const LRV_Vec3f negativeSide = LRV_Vec3f(-0.05f, 0.05f, 0) * g.m_scale;
    ASSERT_TRUE(g.Pick(UVOf(back, negativeSide)));
    EXPECT_EQ(g.m_pickedKind, QD_TranslateGizmo::kSquare);
    EXPECT_FALSE(g.Pick(UVOf(back, LRV_Vec3f(0.05f, 0.05f, 0) * g.m_scale)) &&
                 g.m_pickedKind == QD_TranslateGizmo::kSquare);
}

TEST(TranslateGizmo, PlacementDuringADragMovesOnlyTheDrawnCentre)
{
    const R_View cam = OrthoCamera(kDownZ);
    QD_TranslateGizmo g;
    g.Place(cam, kOrigin, kIdentity);
    g.m_dragging = true;
    const float moved[3] = {4, 5, 6};
    const float turned[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    g.Place(OrthoCamera(LRV_Vec3f(1, 0, 0)), moved, turned);
    EXPECT_EQ(LRV_Vec3f(g.m_current[0], g.m_current[1], g.m_current[2]), LRV_Vec3f(4, 5, 6));
    EXPECT_EQ(LRV_Vec3f(g.m_position[0], g.m_position[1], g.m_position[2]), LRV_Vec3f());
    EXPECT_EQ(g.m_rotation[0], 1.0f);
    EXPECT_EQ(g.m_view.axisZ, cam.axisZ);
}

// Rings about the origin seen from the positive octant: radius 0.25 * 20 = 5.
class ObjectRotateGizmoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cam = OrthoCamera(LRV_Vec3f(1, 1, 1));
        m_gizmo.Place(m_cam, kOrigin, kIdentity);
    }
    // The point of ring `ring` at angle degrees measured from its first
    // in-plane axis towards the second (x ring: y then z; y ring: z then x;
    // z ring: x then y).
    LRV_Vec3f RingPoint(int ring, float degrees, float radius) const
    {
        const float a = degrees * 0.017453292f;
        LRV_Vec3f p;
        p[(ring + 1) % 3] = radius * std::cos(a);
        p[(ring + 2) % 3] = radius * std::sin(a);
        return p;
    }

    R_View m_cam;
    QD_ObjectRotateGizmo m_gizmo;
};

TEST_F(ObjectRotateGizmoTest, PicksOnlyTheQuarterFacingTheCamera)
{
    ASSERT_FLOAT_EQ(m_gizmo.m_scale, 5.0f);
    ASSERT_EQ(m_gizmo.m_cameraSide, 7);
    ASSERT_EQ(m_gizmo.m_rings, 7);
    struct Case {
        int ring;
        float degrees;
        int picked;
    } cases[] = {
        {2, 45, 2}, {0, 30, 0}, {1, 60, 1},        // visible quarters
        {2, 135, -1}, {2, 225, -1}, {0, 180, -1},  // hidden three quarters
    };
    for (const Case& c : cases) {
        const LRV_Vec3f p = RingPoint(c.ring, c.degrees, 5.0f);
        EXPECT_EQ(m_gizmo.Pick(UVOf(m_cam, p)), c.picked >= 0) << c.ring << " at " << c.degrees;
        EXPECT_EQ(m_gizmo.m_pickedAxis, c.picked) << c.ring << " at " << c.degrees;
    }
    // Alone, a ring picks all round.
    m_gizmo.m_requestedRings = 4;
    m_gizmo.Place(m_cam, kOrigin, kIdentity);
    EXPECT_TRUE(m_gizmo.Pick(UVOf(m_cam, RingPoint(2, 225, 5.0f))));
    EXPECT_EQ(m_gizmo.m_pickedAxis, 2);
}

TEST_F(ObjectRotateGizmoTest, QuarterStepSnapsAndSigns)
{
    // Grab the z ring at 10 degrees, then drag round it.
    ASSERT_TRUE(m_gizmo.Pick(UVOf(m_cam, RingPoint(2, 10, 5.0f))));
    ASSERT_EQ(m_gizmo.m_pickedAxis, 2);
    m_gizmo.m_dragging = true;
    struct Case {
        float cursorDegrees;
        float angle;
        bool changed;
    } cases[] = {
        {40, 0, false},    {56, 90, true},     {100, 90, false}, {-44, -90, true},
        {-30, 0, true},    {195, -180, true},  {-160, -180, false},
        {170, 180, false}, // the same half turn as -180
    };
    for (const Case& c : cases) {
        float axis[3], turn[9], angle = -1;
        const bool changed = m_gizmo.Drag(UVOf(m_cam, RingPoint(2, c.cursorDegrees, 5.0f)), axis, angle, turn, 90);
        EXPECT_FLOAT_EQ(angle, c.angle) << c.cursorDegrees;
        EXPECT_EQ(changed, c.changed) << c.cursorDegrees;
        EXPECT_EQ(LRV_Vec3f(axis[0], axis[1], axis[2]), LRV_Vec3f(0, 0, 1));
    }
}

TEST_F(ObjectRotateGizmoTest, HalfStepsRoundUp)
{
    // Looking down z, the grab at 0 degrees: exactly 45 goes to 90, -45 to 0.
    const R_View down = OrthoCamera(kDownZ);
    m_gizmo.m_requestedRings = 4;
    m_gizmo.Place(down, kOrigin, kIdentity);
    ASSERT_TRUE(m_gizmo.Pick(UVOf(down, LRV_Vec3f(5, 0, 0))));
    m_gizmo.m_dragging = true;
    const struct {
        float degrees, angle;
    } cases[] = {{45, 90}, {-45, 0}, {136, 180}, {-134, -90}};
    for (const auto& c : cases) {
        float axis[3], turn[9], angle = -1;
        m_gizmo.Drag(UVOf(down, RingPoint(2, c.degrees, 5.0f)), axis, angle, turn, 90);
        EXPECT_FLOAT_EQ(angle, c.angle) << c.degrees;
    }
    // The turn of 90 about z takes x to y.
    float axis[3], turn[9], angle = 0;
    m_gizmo.Drag(UVOf(down, RingPoint(2, 80, 5.0f)), axis, angle, turn, 90);
    EXPECT_NEAR(turn[3], 1.0f, 1e-6f);
    EXPECT_NEAR(turn[0], 0.0f, 1e-6f);
}

TEST_F(ObjectRotateGizmoTest, EdgeOnRingDragsThroughTheSphereOrFails)
{
    // Looking down z, the x ring is edge-on: its plane x = 0 is met only
    // through the pick sphere.
    const R_View down = OrthoCamera(kDownZ);
    m_gizmo.m_requestedRings = 1;
    m_gizmo.Place(down, kOrigin, kIdentity);
    ASSERT_TRUE(m_gizmo.Pick(UVOf(down, LRV_Vec3f(0, 4.8f, 0))));
    ASSERT_EQ(m_gizmo.m_pickedAxis, 0);
    m_gizmo.m_dragging = true;
    float axis[3], turn[9], angle = 7;
    EXPECT_FALSE(m_gizmo.Drag(UVOf(down, LRV_Vec3f(0, 12, 0)), axis, angle, turn, 90)) << "off the sphere";
    EXPECT_EQ(angle, 7.0f);
    // The sphere entry opposite the grab: 130 degrees round, snapped to 90.
    EXPECT_TRUE(m_gizmo.Drag(UVOf(down, LRV_Vec3f(0, -4.8f, 0)), axis, angle, turn, 90));
    EXPECT_FLOAT_EQ(angle, 90.0f);
    m_gizmo.m_visible = false;
    EXPECT_FALSE(m_gizmo.Pick(UVOf(down, LRV_Vec3f(0, 4.8f, 0))));
}

} // namespace
