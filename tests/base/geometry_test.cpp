/*
 * Pins down matrix multiplication and the ray queries against planes, boxes, spheres and axes with
 * hand-computed values. The ray tests build their rays through one helper and compare the outputs,
 * several of them looping over tables of cases. Outputs are often seeded with values that no case
 * expects, so a result that was never written shows up, and some tests also check that a miss
 * leaves them alone. Distances are parameters along an unnormalised direction, so doubling the
 * direction halves them.
 */
#include "base/vec.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// UpdateInverse comes last so that it sees the final direction; a query run before it could work
// from stale values.
LRV_Ray MakeRay(LRV_Vec3f origin, LRV_Vec3f dir)
{
    LRV_Ray r;
    r.origin = origin;
    r.dir = dir;
    r.UpdateInverse();
    return r;
}

TEST(Mat3, MultiplyIsRowByColumn)
{
    LRV_Mat3 a, b, ab, ba;
    const float av[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float bv[9] = {0, 1, 0, -1, 0, 0, 0, 0, 2};
    for (int i = 0; i < 9; ++i) {
        a.m[i] = av[i];
        b.m[i] = bv[i];
    }
    // The result is the middle argument. The first entry of ab is 1*0 + 2*(-1) + 3*0 = -2.
    // Multiplying in both orders catches swapped operands, and small whole numbers allow exact
    // comparison.
    LRV_Mat3::Multiply(a, ab, b);
    LRV_Mat3::Multiply(b, ba, a);
    const float abv[9] = {-2, 1, 6, -5, 4, 12, -8, 7, 18};
    const float bav[9] = {4, 5, 6, -1, -2, -3, 14, 16, 18};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(ab.m[i], abv[i]) << i;
        EXPECT_EQ(ba.m[i], bav[i]) << i;
    }
}

TEST(Ray, IntersectPlane)
{
    const float ground[4] = {0, 0, 1, 0};
    // A plane is a normal plus an offset, zero where normal.p + offset = 0, hence -2 for height 2.
    // From z = 5 with dz = -2 that gives t = (5 - 2) / 2 = 1.5.
    const float raised[4] = {0, 0, 1, -2};  // z = 2
    LRV_Vec3f hit(9, 9, 9);

    EXPECT_FLOAT_EQ(MakeRay({1, 2, 5}, {0, 0, -1}).IntersectPlane(ground, hit), 5.0f);
    EXPECT_EQ(hit, LRV_Vec3f(1, 2, 0));
    // The direction is not normalised: t is a parameter along it.
    EXPECT_FLOAT_EQ(MakeRay({0, 0, 5}, {1, 0, -2}).IntersectPlane(raised, hit), 1.5f);
    EXPECT_EQ(hit, LRV_Vec3f(1.5f, 0, 2));

    // Both misses return -1 and must leave the hit point as it was, so it is reseeded here and
    // checked after them.
    hit = LRV_Vec3f(7, 7, 7);
    EXPECT_EQ(MakeRay({0, 0, 5}, {1, 0, 0}).IntersectPlane(ground, hit), -1.0f);  // parallel
    EXPECT_EQ(MakeRay({0, 0, 5}, {0, 0, 1}).IntersectPlane(ground, hit), -1.0f);  // behind
    EXPECT_EQ(hit, LRV_Vec3f(7, 7, 7));
}

// A hit has tFar above tNear. The misses below report tFar at or below tNear, since the query
// gives no separate verdict.
struct BoxCase {
    LRV_Vec3f origin, dir;
    float tNear, tFar;
};

TEST(Ray, IntersectBox)
{
    const float box[6] = {0, 0, 0, 1, 1, 1};
    const BoxCase cases[] = {
        {{-1, 0.5f, 0.5f}, {1, 0, 0}, 1, 2},
        {{-1, 0.5f, 0.5f}, {2, 0, 0}, 0.5f, 1},
        {{2, 0.5f, 0.5f}, {-1, 0, 0}, 1, 2},
        {{0.5f, 0.5f, 0.5f}, {1, 0, 0}, 0, 0.5f},   // inside: tNear stays 0
        {{-1, -1, -1}, {1, 1, 1}, 1, 2},
        {{5, 0, -1}, {0, 0, 1}, 0, 0},              // outside on a still axis: miss
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, 0, -1},     // no direction, inside
        {{-1, 0.5f, 0.5f}, {-1, 0, 0}, 0, -1},      // pointing away
        {{-1, 3, 0.5f}, {1, 1, 0}, 1, -2},          // passes beside the box
    };
    // tNear is the latest slab entry, not below 0, and tFar the earliest exit. For the ray beside
    // the box, x gives 1..2 and y gives -3..-2, so the result is 1 and -2.
    for (const auto& c : cases) {
        float tn = 99, tf = 99;
        MakeRay(c.origin, c.dir).IntersectBox(box, tn, tf);
        EXPECT_FLOAT_EQ(tn, c.tNear) << c.origin[0] << " " << c.origin[1] << " " << c.origin[2];
        EXPECT_FLOAT_EQ(tf, c.tFar) << c.origin[0] << " " << c.origin[1] << " " << c.origin[2];
    }
}

TEST(Ray, IntersectSphere)
{
    float t0 = 0, t1 = 0;
    ASSERT_TRUE(MakeRay({-5, 0, 0}, {2, 0, 0}).IntersectSphere({0, 0, 0}, 1, t0, t1));
    EXPECT_FLOAT_EQ(t0, 2.0f);
    EXPECT_FLOAT_EQ(t1, 3.0f);
    // Unlike the box query, the near root is not clamped: a start inside the sphere yields a
    // negative t0.
    ASSERT_TRUE(MakeRay({0, 0, 0}, {0, 1, 0}).IntersectSphere({0, 0, 0}, 2, t0, t1));  // from inside
    EXPECT_FLOAT_EQ(t0, -2.0f);
    EXPECT_FLOAT_EQ(t1, 2.0f);
    EXPECT_FALSE(MakeRay({-5, 2, 0}, {1, 0, 0}).IntersectSphere({0, 0, 0}, 1, t0, t1));
    // A zero direction must be reported as a miss even though the quadratic has no leading term.
    EXPECT_FALSE(MakeRay({-5, 0, 0}, {0, 0, 0}).IntersectSphere({0, 0, 0}, 1, t0, t1));
}

// tMax is passed in as the limit, with -1 meaning no limit, and the same variable returns the exit
// parameter. The cell is the one just beyond the box, so leaving through x = 4 gives 4 and leaving
// through y = 0 gives -1.
struct ExitCase {
    LRV_Vec3f origin, dir;
    float tMax;
    bool found;
    LRV_Vec3i cell;
    int face;
    float t;
};

TEST(Ray, ExitIntBox)
{
    const int box[6] = {0, 0, 0, 4, 4, 4};
    const ExitCase cases[] = {
        {{0.5f, 0.5f, 0.5f}, {1, 0, 0}, -1, true, {4, 0, 0}, 0, 3.5f},
        {{2.5f, 1.5f, 0.5f}, {0, -1, 0}, -1, true, {2, -1, 0}, 3, 1.5f},
        {{2.5f, 1.5f, 0.5f}, {0, 0, 2}, -1, true, {2, 1, 4}, 4, 1.75f},
        {{0.5f, 0.5f, 0.5f}, {1, 0.5f, 0}, -1, true, {4, 2, 0}, 0, 3.5f},
        {{0.5f, 0.5f, 0.5f}, {1, 0, 0}, 2.0f, false, {}, 0, 0},     // exit beyond the limit
        {{0.5f, 0.5f, 0.5f}, {1, 1, 0}, -1, false, {}, 0, 0},       // leaves through an edge
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, -1, false, {}, 0, 0},       // no direction
        {{0.5f, 9.5f, 0.5f}, {1, 0, 0}, -1, false, {}, 0, 0},       // exit point beside the box
        {{0.5f, 1e30f, 0.5f}, {1, 0, 0}, -1, false, {}, 0, 0},      // far away, no int overflow
    };
    // In the slanted case x reaches 4 at t = 3.5, where y is 0.5 + 0.5 * 3.5 = 2.25, hence cell 2.
    // Leaving through an edge has no single face and so counts as not found.
    for (const auto& c : cases) {
        float t = c.tMax;
        LRV_Vec3i cell(-7, -7, -7);
        int face = -7;
        bool found = MakeRay(c.origin, c.dir).ExitIntBox(box, t, cell, face);
        ASSERT_EQ(found, c.found) << c.dir[0] << " " << c.dir[1] << " " << c.dir[2];
        if (!found) {
            // On failure the caller's limit must survive unchanged.
            EXPECT_EQ(t, c.tMax);
            continue;
        }
        EXPECT_EQ(cell, c.cell);
        EXPECT_EQ(face, c.face);
        EXPECT_FLOAT_EQ(t, c.t);
    }
}

// The face follows the direction of travel, as in the exit test: 0 for moving along +x, 1 for -x,
// 4 for +z. Entering through x = 0 is therefore face 0.
struct EnterCase {
    LRV_Vec3f origin, dir;
    bool found;
    LRV_Vec3f point;
    int face;
    float t;
};

TEST(Ray, EnterBox)
{
    const float box[6] = {0, 0, 0, 1, 1, 1};
    const EnterCase cases[] = {
        {{-2, 0.5f, 0.5f}, {1, 0, 0}, true, {0, 0.5f, 0.5f}, 0, 2},
        {{3, 0.5f, 0.5f}, {-1, 0, 0}, true, {1, 0.5f, 0.5f}, 1, 2},
        {{0.5f, 0.25f, -4}, {0, 0, 2}, true, {0.5f, 0.25f, 0}, 4, 2},
        {{-1, -1, 0.5f}, {1, 2, 0}, true, {0, 1, 0.5f}, 0, 1},  // the latest entry plane wins
        {{-1, 5, 0.5f}, {1, 0, 0}, false, {}, 0, 0},
        {{2, 0.5f, 0.5f}, {1, 0, 0}, false, {}, 0, 0},  // moving away
    };
    // For the slanted ray, y is entered at 0.5 and x at 1, so x decides, and the point lands
    // exactly on the box edge at y = 1, which still counts as a hit.
    for (const auto& c : cases) {
        float t = -1;
        LRV_Vec3f point(-7, -7, -7);
        int face = -7;
        bool found = MakeRay(c.origin, c.dir).EnterBox(box, t, point, face);
        ASSERT_EQ(found, c.found) << c.origin[0] << " " << c.origin[1] << " " << c.origin[2];
        if (!found)
            continue;
        EXPECT_EQ(point, c.point);
        EXPECT_EQ(face, c.face);
        EXPECT_FLOAT_EQ(t, c.t);
    }
}

// The flag selects orthographic handling, and the result is a distance along the axis from the
// given point. The tilted ray reaches y = 0 and z = 0 together at parameter 10, where x = 0.2 * 10
// = 2; measured from x = 5 that is -3.
TEST(Ray, ClosestOnAxis)
{
    const LRV_Vec3f xAxis(1, 0, 0);
    float t = -99;
    // Looking straight down at the axis from above its origin.
    ASSERT_TRUE(MakeRay({0, 0, 10}, {0, 0, -1}).ClosestOnAxis(false, {0, 0, 0}, xAxis, t));
    EXPECT_NEAR(t, 0.0f, 1e-5f);
    // An orthographic ray above x = 3.
    ASSERT_TRUE(MakeRay({3, 0, 10}, {0, 0, -1}).ClosestOnAxis(true, {0, 0, 0}, xAxis, t));
    EXPECT_NEAR(t, 3.0f, 1e-5f);
    // A tilted ray that crosses the axis at x = 2.
    ASSERT_TRUE(MakeRay({0, 5, 10}, {0.2f, -0.5f, -1}).ClosestOnAxis(true, {0, 0, 0}, xAxis, t));
    EXPECT_NEAR(t, 2.0f, 1e-4f);
    // Measured from a point on the axis: t is relative to it.
    ASSERT_TRUE(MakeRay({0, 5, 10}, {0.2f, -0.5f, -1}).ClosestOnAxis(true, {5, 0, 0}, xAxis, t));
    EXPECT_NEAR(t, -3.0f, 1e-4f);
    // Looking along the axis: no answer.
    t = -99;
    EXPECT_FALSE(MakeRay({-10, 0, 0}, {1, 0, 0}).ClosestOnAxis(true, {0, 0, 0}, xAxis, t));
    EXPECT_FALSE(MakeRay({-10, 0, 0}, {1, 0, 0}).ClosestOnAxis(false, {0, 0, 0}, xAxis, t));
    EXPECT_EQ(t, -99);
}

}  // namespace
