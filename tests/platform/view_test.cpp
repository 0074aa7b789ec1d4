#include "platform/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

LRV_Vec<4, float> Transform(const LRV_Mat4& m, const LRV_Vec<4, float>& p)
{
    LRV_Vec<4, float> out;
    for (int r = 0; r < 4; ++r)
        out[r] = m.m[4 * r] * p[0] + m.m[4 * r + 1] * p[1] + m.m[4 * r + 2] * p[2] + m.m[4 * r + 3] * p[3];
    return out;
}

// World point to normalised device coordinates through both matrices.
LRV_Vec3f ToNdc(const R_View& view, const LRV_Vec3f& p)
{
    LRV_Mat4 v, proj;
    view.GetViewMatrix(v);
    view.GetProjectionMatrix(proj);
    LRV_Vec<4, float> clip = Transform(proj, Transform(v, LRV_Vec<4, float>(p[0], p[1], p[2], 1.0f)));
    return LRV_Vec3f(clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]);
}

// A turned basis: yaw 30 degrees, pitch -20 degrees.
void TurnBasis(R_View& view)
{
    float a = 0.5235988f, b = -0.34906585f;
    LRV_Vec3f x(std::cos(a), 0, -std::sin(a));
    LRV_Vec3f z0(std::sin(a), 0, std::cos(a));
    LRV_Vec3f y(0, 1, 0);
    view.axisX = x;
    view.axisY = y * std::cos(b) + z0 * std::sin(b);
    view.axisZ = z0 * std::cos(b) - y * std::sin(b);
}

R_View PerspectiveView()
{
    R_View view;
    view.orthographic = false;
    TurnBasis(view);
    view.position = LRV_Vec3f(3, -2, 10);
    view.centre = LRV_Vec3f(0.1f, -0.05f, 50.5f);
    view.halfExtent = LRV_Vec3f(0.6f, 0.4f, 49.5f);  // near 1, far 100
    return view;
}

R_View OrthographicView()
{
    R_View view = PerspectiveView();
    view.orthographic = true;
    view.centre = LRV_Vec3f(1.5f, -2.0f, 20.0f);
    view.halfExtent = LRV_Vec3f(8.0f, 5.0f, 20.0f);
    return view;
}

TEST(View, InitFromRectMapsTheRectangleOntoClipSpace)
{
    R_View view;
    view.InitFromRect(LRV_Rect{0, 0, 800, 600});
    EXPECT_TRUE(view.orthographic);
    EXPECT_EQ(view.centre, LRV_Vec3f(400, 300, 0));
    EXPECT_EQ(view.halfExtent, LRV_Vec3f(400, 300, 1));
    LRV_Vec3f lo = ToNdc(view, LRV_Vec3f(0, 0, 0)), hi = ToNdc(view, LRV_Vec3f(800, 600, 0));
    EXPECT_FLOAT_EQ(lo[0], -1);
    EXPECT_FLOAT_EQ(lo[1], -1);
    EXPECT_FLOAT_EQ(hi[0], 1);
    EXPECT_FLOAT_EQ(hi[1], 1);
}

// A screen point's ray, followed to any depth and projected again, lands on the
// same screen point.
TEST(View, ScreenPointToRayAndBackThroughTheProjection)
{
    for (bool ortho : {false, true}) {
        R_View view = ortho ? OrthographicView() : PerspectiveView();
        for (float u : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
            for (float v : {0.0f, 0.4f, 1.0f}) {
                LRV_Ray ray;
                view.GetRay(ray, LRV_Vec2f(u, v));
                for (float t : {2.0f, 10.0f, 35.0f}) {
                    LRV_Vec3f ndc = ToNdc(view, ray.origin + ray.dir * t);
                    EXPECT_NEAR(ndc[0] * 0.5f + 0.5f, u, 1e-4f) << ortho << " " << u << " " << v << " " << t;
                    EXPECT_NEAR(ndc[1] * 0.5f + 0.5f, v, 1e-4f) << ortho << " " << u << " " << v << " " << t;
                }
                EXPECT_FLOAT_EQ(ray.invDir[0], 1.0f / ray.dir[0]);
                if (ortho) {
                    EXPECT_EQ(ray.dir, -view.axisZ);
                } else {
                    EXPECT_EQ(ray.origin, view.position);
                    // Not normalised: one unit of t is one unit of view depth.
                    EXPECT_NEAR(ray.dir.Dot(-view.axisZ), 1.0f, 1e-6f);
                }
            }
        }
    }
}

TEST(View, CentreRayOfASymmetricPerspectiveIsTheViewDirection)
{
    R_View view = PerspectiveView();
    view.centre[0] = view.centre[1] = 0;
    LRV_Ray ray;
    view.GetRay(ray, LRV_Vec2f(0.5f, 0.5f));
    EXPECT_EQ(ray.dir, -view.axisZ);
}

TEST(View, PerspectiveDepthRangeMapsToMinusOneAndOne)
{
    R_View view = PerspectiveView();
    float n = view.centre[2] - view.halfExtent[2], f = view.centre[2] + view.halfExtent[2];
    LRV_Ray ray;
    view.GetRay(ray, LRV_Vec2f(0.3f, 0.7f));
    EXPECT_NEAR(ToNdc(view, ray.origin + ray.dir * n)[2], -1.0f, 1e-5f);
    EXPECT_NEAR(ToNdc(view, ray.origin + ray.dir * f)[2], 1.0f, 1e-4f);

    R_View ortho = OrthographicView();
    ortho.GetRay(ray, LRV_Vec2f(0.3f, 0.7f));
    EXPECT_NEAR(ToNdc(ortho, ray.origin + ray.dir * 0.0f)[2], -1.0f, 1e-5f);
    EXPECT_NEAR(ToNdc(ortho, ray.origin + ray.dir * 40.0f)[2], 1.0f, 1e-5f);
}

TEST(View, FitDepthToBox)
{
    R_View view;
    view.orthographic = false;
    view.position = LRV_Vec3f(0, 0, 0);
    const float behind[6] = {-1, -1, 5, 1, 1, 7};  // the view looks along -z
    view.FitDepthToBox(behind);
    EXPECT_NEAR(view.centre[2] - view.halfExtent[2], 0.1f, 1e-5f);
    EXPECT_NEAR(view.centre[2] + view.halfExtent[2], 10.1f, 1e-5f);

    const float ahead[6] = {-1, -1, -60, 1, 1, -20};
    view.FitDepthToBox(ahead);
    EXPECT_FLOAT_EQ(view.centre[2] - view.halfExtent[2], 20.0f);
    EXPECT_FLOAT_EQ(view.centre[2] + view.halfExtent[2], 60.0f);

    view.orthographic = true;
    view.FitDepthToBox(behind);
    EXPECT_FLOAT_EQ(view.centre[2], -6.0f);
    EXPECT_FLOAT_EQ(view.halfExtent[2], 1.0f);
}

TEST(View, ZoomToRect)
{
    R_View view = PerspectiveView();
    R_View same = view;
    LRV_Rect whole{0, 0, 1, 1};
    same.ZoomToRect(whole);
    EXPECT_EQ(same.centre, view.centre);
    EXPECT_EQ(same.halfExtent, view.halfExtent);
    EXPECT_NEAR(whole.x0, 0.1f - 0.6f, 1e-6f);
    EXPECT_NEAR(whole.y1, -0.05f + 0.4f, 1e-6f);

    // The zoomed view's corners are the rays through the sub-rectangle's corners.
    R_View zoomed = view;
    LRV_Rect part{0.25f, 0.5f, 0.75f, 0.9f};
    zoomed.ZoomToRect(part);
    EXPECT_EQ(zoomed.centre[2], view.centre[2]);
    EXPECT_EQ(zoomed.halfExtent[2], view.halfExtent[2]);
    LRV_Ray a, b;
    zoomed.GetRay(a, LRV_Vec2f(0, 0));
    view.GetRay(b, LRV_Vec2f(0.25f, 0.5f));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a.dir[i], b.dir[i], 1e-6f);
    zoomed.GetRay(a, LRV_Vec2f(1, 1));
    view.GetRay(b, LRV_Vec2f(0.75f, 0.9f));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a.dir[i], b.dir[i], 1e-6f);
}

TEST(View, ZeroSizeViewKeepsAFiniteProjection)
{
    for (bool ortho : {true, false}) {
        R_View view;
        view.InitFromRect(LRV_Rect{100, 50, 100, 50});  // a minimised window
        view.orthographic = ortho;
        view.halfExtent[2] = 0;
        EXPECT_TRUE(view.IsEmpty());
        LRV_Mat4 m;
        view.GetProjectionMatrix(m);
        for (float e : m.m)
            EXPECT_TRUE(std::isfinite(e)) << ortho;
        LRV_Frustum f;
        view.GetFrustum(f);
        EXPECT_TRUE(std::isfinite(f.planes[0][0]));
    }
    // Vanishingly small and huge extents do not overflow either.
    R_View tiny;
    tiny.orthographic = false;
    tiny.halfExtent = LRV_Vec3f(1e-40f, 1e-40f, 1e-40f);
    tiny.centre = LRV_Vec3f(1e30f, -1e30f, 1e38f);
    for (bool ortho : {false, true}) {
        tiny.orthographic = ortho;
        LRV_Mat4 m;
        tiny.GetProjectionMatrix(m);
        for (float e : m.m)
            EXPECT_TRUE(std::isfinite(e)) << ortho;
    }
    R_View normal;
    normal.InitFromRect(LRV_Rect{0, 0, 2, 2});
    EXPECT_FALSE(normal.IsEmpty());
}

struct FrustumCase {
    LRV_Vec3f centre, half;  // in view space: x right, y up, depth along -z
    bool overlaps;
};

LRV_Vec3f ViewToWorld(const R_View& view, const LRV_Vec3f& p)
{
    return view.position + view.axisX * p[0] + view.axisY * p[1] + view.axisZ * p[2];
}

TEST(Frustum, PerspectiveBoxTests)
{
    R_View view = PerspectiveView();
    view.centre[0] = view.centre[1] = 0;  // window x in +-0.6 t, y in +-0.4 t
    LRV_Frustum f;
    view.GetFrustum(f);
    ASSERT_FALSE(f.orthographic);
    // Boxes given in view space; half extents kept small so that turning them
    // into world boxes (axis-aligned) only grows them a little.
    const FrustumCase cases[] = {
        {{0, 0, -10}, {0.5f, 0.5f, 0.5f}, true},
        {{5.5f, 0, -10}, {0.3f, 0.3f, 0.3f}, true},    // near the right side, inside
        {{8.0f, 0, -10}, {0.3f, 0.3f, 0.3f}, false},   // right of it
        {{-8.0f, 0, -10}, {0.3f, 0.3f, 0.3f}, false},  // left
        {{0, 5.5f, -10}, {0.3f, 0.3f, 0.3f}, false},   // above
        {{0, -5.5f, -10}, {0.3f, 0.3f, 0.3f}, false},  // below
        {{6.2f, 0, -10}, {0.5f, 0.5f, 0.5f}, true},    // straddles the right side
        {{0, 0, 10}, {0.5f, 0.5f, 0.5f}, false},       // behind the eye
        {{0, 0, -5000}, {1, 1, 1}, true},              // beyond far: depth is not tested
    };
    for (const auto& c : cases) {
        LRV_Vec3f centre = ViewToWorld(view, c.centre);
        EXPECT_EQ(f.OverlapsBoxPerspective(centre, c.half), c.overlaps)
            << c.centre[0] << " " << c.centre[1] << " " << c.centre[2];
        EXPECT_EQ(f.OverlapsBox(centre, c.half), c.overlaps);
    }
}

TEST(Frustum, OrthographicBoxTests)
{
    R_View view = OrthographicView();  // window x in 1.5 +- 8, y in -2 +- 5
    LRV_Frustum f;
    view.GetFrustum(f);
    ASSERT_TRUE(f.orthographic);
    const FrustumCase cases[] = {
        {{1.5f, -2, -10}, {0.5f, 0.5f, 0.5f}, true},
        {{9.0f, -2, -10}, {0.3f, 0.3f, 0.3f}, true},
        {{10.5f, -2, -10}, {0.3f, 0.3f, 0.3f}, false},
        {{-7.5f, -2, -10}, {0.3f, 0.3f, 0.3f}, false},
        {{1.5f, 3.5f, -10}, {0.3f, 0.3f, 0.3f}, false},
        {{1.5f, -7.5f, -10}, {0.3f, 0.3f, 0.3f}, false},
        {{9.4f, 2.9f, -10}, {0.5f, 0.5f, 0.5f}, true},  // over the top right corner
        // Beside a corner: inside both slabs, yet the box's outline misses the window.
        {{10.0f, 3.65f, -10}, {0.5f, 0.5f, 0.5f}, false},
        {{-7.05f, 3.6f, -10}, {0.5f, 0.5f, 0.5f}, false},
        {{1.5f, -2, 300}, {0.5f, 0.5f, 0.5f}, true},    // behind the view plane: depth is not tested
    };
    for (const auto& c : cases) {
        LRV_Vec3f centre = ViewToWorld(view, c.centre);
        EXPECT_EQ(f.OverlapsBoxOrtho(centre, c.half), c.overlaps)
            << c.centre[0] << " " << c.centre[1] << " " << c.centre[2];
        EXPECT_EQ(f.OverlapsBox(centre, c.half), c.overlaps);
    }
}

// Large boxes that straddle the side planes behind the eye lie where the view
// does not extend.
TEST(Frustum, PerspectiveRejectsBoxesBehindTheEye)
{
    R_View view;
    view.orthographic = false;
    view.position = LRV_Vec3f(1, 2, 3);
    view.centre = LRV_Vec3f(0, 0, 50.5f);
    view.halfExtent = LRV_Vec3f(0.6f, 0.4f, 49.5f);
    LRV_Frustum f;
    view.GetFrustum(f);
    const LRV_Vec3f half(9, 9, 9);
    EXPECT_FALSE(f.OverlapsBoxPerspective(view.position + LRV_Vec3f(0, 0, 10), half));
    EXPECT_TRUE(f.OverlapsBoxPerspective(view.position + LRV_Vec3f(0, 0, -10), half));
    EXPECT_TRUE(f.OverlapsBoxPerspective(view.position + LRV_Vec3f(0, 0, 8), half));  // holds the eye
}

// Whatever box holds a point of the view volume must be reported as overlapping.
TEST(Frustum, NoBoxWithAVisiblePointIsRejected)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> uv(0.02f, 0.98f), depth(1.0f, 60.0f), size(0.05f, 3.0f),
        shift(-1.0f, 1.0f);
    for (bool ortho : {false, true}) {
        R_View view = ortho ? OrthographicView() : PerspectiveView();
        LRV_Frustum f;
        view.GetFrustum(f);
        for (int i = 0; i < 2000; ++i) {
            LRV_Ray ray;
            view.GetRay(ray, LRV_Vec2f(uv(rng), uv(rng)));
            LRV_Vec3f p = ray.origin + ray.dir * depth(rng);
            LRV_Vec3f half(size(rng), size(rng), size(rng));
            LRV_Vec3f centre = p + LRV_Vec3f(half[0] * shift(rng), half[1] * shift(rng), half[2] * shift(rng));
            ASSERT_TRUE(f.OverlapsBox(centre, half)) << ortho << " " << i;
        }
    }
}

}  // namespace
