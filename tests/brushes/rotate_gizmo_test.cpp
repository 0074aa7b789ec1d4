/*
 * Works the rotate gizmo through cursor positions alone. Each test starts from the same placed top
 * view; Pick then chooses a handle and stores a unit grab direction, and Drag turns a matrix so
 * that this direction follows the cursor. Drag depends on the last Pick, so the tests that drag
 * assert the picked handle first. The matrix goes in as the current rotation and comes out as the
 * new one.
 */
#include "brushes/rotate_gizmo.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr float kPi = 3.14159265f;

// Looking straight down -z from z = 100 over [-20, 20]^2; the rings about the
// origin get radius 20 * 0.7 = 14, the view ring 16.8, the pick sphere 14.7.
class RotateGizmoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        R_View v;
        v.position = LRV_Vec3f(0, 0, 100);
        v.halfExtent = LRV_Vec3f(20, 20, 50);
        v.centre = LRV_Vec3f(0, 0, 100);
        v.orthographic = true;
        m_gizmo.Place(v, LRV_Mat3(), LRV_Vec3f(0, 0, 0));
    }
    // Maps world x, y in -20..20 to 0..1 across the view: (0, 7) gives (0.5, 0.675). The view is
    // orthographic, so a cursor keeps its x and y at whatever depth it hits.
    static LRV_Vec2f UV(float x, float y) { return LRV_Vec2f((x + 20.0f) / 40.0f, (y + 20.0f) / 40.0f); }
    static LRV_Vec2f Polar(float radius, float degrees)
    {
        const float a = degrees * kPi / 180.0f;
        return UV(radius * std::cos(a), radius * std::sin(a));
    }

    QD_RotateGizmo m_gizmo;
};

TEST_F(RotateGizmoTest, PicksRingsViewRingAndFreeRotation)
{
    ASSERT_FLOAT_EQ(m_gizmo.m_radius, 14.0f);
    struct Case {
        const char* what;
        LRV_Vec2f uv;
        int picked;
    };
    const Case cases[] = {
        {"z ring face-on", Polar(14.0f, 45.0f), QD_RotateGizmo::kRingZ},
        // The x and y rings are seen edge-on from above: the sphere's entry
        // point lies on their planes.
        {"x ring edge-on", UV(0.0f, 7.0f), QD_RotateGizmo::kRingX},
        {"y ring edge-on", UV(-7.0f, 0.0f), QD_RotateGizmo::kRingY},
        {"view ring", Polar(16.8f, 30.0f), QD_RotateGizmo::kViewRing},
        {"inside the sphere off the rings", UV(4.0f, 5.0f), QD_RotateGizmo::kFree},
        {"between the sphere and the view ring", Polar(15.5f, 30.0f), QD_RotateGizmo::kNone},
        {"outside everything", UV(18.0f, 18.0f), QD_RotateGizmo::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One gizmo serves all cases, so each Pick must replace the last result; kNone after kFree
        // shows the grab direction going back to zero.
        m_gizmo.Pick(c.uv);
        EXPECT_EQ(m_gizmo.m_picked, c.picked);
        const LRV_Vec3f dir(m_gizmo.m_pickDir[0], m_gizmo.m_pickDir[1], m_gizmo.m_pickDir[2]);
        EXPECT_NEAR(dir.Length(), c.picked == QD_RotateGizmo::kNone ? 0.0f : 1.0f, 1e-5f);
        // A ring's grab direction lies in the ring's plane.
        if (c.picked >= 0 && c.picked <= 2) {
            EXPECT_NEAR(dir[c.picked], 0.0f, 1e-6f);
        }
    }
}

TEST_F(RotateGizmoTest, StepSnapsTheSweptAngle)
{
    m_gizmo.Pick(Polar(14.0f, 30.0f));
    ASSERT_EQ(m_gizmo.m_picked, QD_RotateGizmo::kRingZ);

    // Every cursor position round the ring gives a multiple of 15 in 0..180
    // (straight opposite the grab the turn axis is undefined).
    for (int a = 1; a < 360; ++a) {
        if (a == 180)
            continue;
        LRV_Mat3 r;
        int angle = -1;
        // Radius 10 is off the ring's 14: once a ring is held, only the cursor's direction from
        // the centre counts.
        ASSERT_TRUE(m_gizmo.Drag(r, angle, Polar(10.0f, 30.0f + float(a)), 15)) << a;
        EXPECT_EQ(angle % 15, 0) << a;
        EXPECT_GE(angle, 0) << a;
        EXPECT_LE(angle, 180) << a;
    }

    struct Case {
        float sweep;
        int angle;
        float turn; // signed turn about +z, degrees
    };
    // The angle is cut down to a multiple of 15, not rounded, and goes the shorter way round: 44
    // gives 30, and 200 is 160 backwards, hence 150 with a turn of -150.
    const Case cases[] = {{7, 0, 0}, {16, 15, 15}, {44, 30, 30}, {97, 90, 90}, {200, 150, -150}, {-50, 45, -45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sweep);
        LRV_Mat3 r;
        int angle = -1;
        ASSERT_TRUE(m_gizmo.Drag(r, angle, Polar(10.0f, 30.0f + c.sweep), 15));
        EXPECT_EQ(angle, c.angle);
        const float t = c.turn * kPi / 180.0f;
        // Column 0 is the turned x axis.
        EXPECT_NEAR(r(0, 0), std::cos(t), 1e-5f);
        EXPECT_NEAR(r(1, 0), std::sin(t), 1e-5f);
        EXPECT_NEAR(r(2, 2), 1.0f, 1e-5f);
    }
}

TEST_F(RotateGizmoTest, BackAtTheGrabPointKeepsTheStartRotation)
{
    m_gizmo.Pick(Polar(14.0f, 30.0f));
    ASSERT_EQ(m_gizmo.m_picked, QD_RotateGizmo::kRingZ);
    LRV_Mat3 start;
    start.FromAxisAngle(LRV_Vec3f(0, 0, 1), 0.3f);
    LRV_Mat3 r = start;
    int angle = -1;
    // The start rotation has carried the grab from 30 to about 47.2 degrees (0.3 radians is 17.2),
    // and Drag measures from there. Nothing is swept, so it returns false, yet still writes the
    // angle.
    EXPECT_FALSE(m_gizmo.Drag(r, angle, Polar(14.0f, 30.0f + 0.3f * 180.0f / kPi), 1));
    EXPECT_EQ(angle, 0);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(r.m[i], start.m[i]) << i;
    }
}

TEST_F(RotateGizmoTest, EdgeOnRingDragsThroughTheSphere)
{
    m_gizmo.Pick(UV(0.0f, 7.0f));
    ASSERT_EQ(m_gizmo.m_picked, QD_RotateGizmo::kRingX);
    LRV_Mat3 r;
    int angle = -1;
    ASSERT_TRUE(m_gizmo.Drag(r, angle, UV(0.0f, -7.0f), 1));
    // Between the sphere's entry points (0, +-7, z), whole degrees.
    const float zz = 14.7f * 14.7f - 49.0f;
    // zz is the squared z of both entry points, 216.09 - 49 = 167.09. The cosine is 118.09 /
    // 216.09, about 56.9 degrees, which is cut to 56.
    EXPECT_EQ(angle, int(std::acos((zz - 49.0f) / (zz + 49.0f)) * 180.0f / kPi));
    // A turn about x keeps the x axis.
    EXPECT_NEAR(r(0, 0), 1.0f, 1e-5f);
    EXPECT_NEAR(r(1, 0), 0.0f, 1e-5f);
    EXPECT_NEAR(r(2, 0), 0.0f, 1e-5f);
}

TEST_F(RotateGizmoTest, FreeRotationTurnsTheGrabTowardsTheCursor)
{
    m_gizmo.Pick(UV(4.0f, 5.0f));
    ASSERT_EQ(m_gizmo.m_picked, QD_RotateGizmo::kFree);
    const LRV_Vec3f grab(m_gizmo.m_pickDir[0], m_gizmo.m_pickDir[1], m_gizmo.m_pickDir[2]);
    LRV_Mat3 r;
    int angle = -1;
    ASSERT_TRUE(m_gizmo.Drag(r, angle, UV(9.0f, -2.0f), 1));
    EXPECT_GT(angle, 0);
    // Where the cursor now meets the sphere.
    const float z = std::sqrt(14.7f * 14.7f - 81.0f - 4.0f);
    const LRV_Vec3f target = LRV_Vec3f(9.0f, -2.0f, z).Normalized();
    const LRV_Vec3f turned(r.Row(0).Dot(grab), r.Row(1).Dot(grab), r.Row(2).Dot(grab));
    EXPECT_GT(turned.Dot(target), grab.Dot(target));
    // Whole degrees can leave the grab up to one degree short of the target; a cosine within 0.001
    // of 1 allows about 2.5 degrees.
    EXPECT_NEAR(turned.Dot(target), 1.0f, 0.001f);
}

TEST_F(RotateGizmoTest, HiddenGizmoPicksAndDragsNothing)
{
    m_gizmo.Pick(Polar(14.0f, 45.0f));
    ASSERT_EQ(m_gizmo.m_picked, QD_RotateGizmo::kRingZ);
    m_gizmo.m_placed = false;
    LRV_Mat3 r;
    int angle = -1;
    EXPECT_FALSE(m_gizmo.Drag(r, angle, Polar(14.0f, 90.0f), 1));
    // The ring is still held from the first Pick, so a Pick on a hidden gizmo has to clear it.
    m_gizmo.Pick(Polar(14.0f, 45.0f));
    EXPECT_EQ(m_gizmo.m_picked, QD_RotateGizmo::kNone);
}

} // namespace
