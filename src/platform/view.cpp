/*
 * Turns a position, a basis and a view-space volume into what drawing and picking consume: a
 * projection matrix, a view matrix, rays and frustum test data. InitFromRect sets up a complete 2D
 * view, while FitDepthToBox and ZoomToRect adjust an existing one, so position and basis have to
 * be in place before the depth is fitted. The getters leave the view unchanged, and GetFrustum
 * takes its centre and corners from GetRay, so both agree on where the window edges lie.
 */
#include "platform/view.h"

#include <algorithm>
#include <cmath>

namespace {

// 1 / h, or 0 when h is zero or either of them is not finite.
float SafeReciprocal(float h)
{
    if (h == 0.0f || !std::isfinite(h))
        return 0.0f;
    // A tiny nonzero h such as 1e-40 overflows the division to infinity, hence the second test.
    float r = 1.0f / h;
    return std::isfinite(r) ? r : 0.0f;
}

// How a set of values is signed: 0 all zero, -1 none positive, 1 none
// negative, 2 both signs.
float SignClass(const float* values, int count)
{
    bool positive = false, negative = false;
    for (int i = 0; i < count; ++i) {
        positive = positive || values[i] > 0.0f;
        negative = negative || values[i] < 0.0f;
    }
    if (positive && negative)
        return 2.0f;
    if (positive)
        return 1.0f;
    if (negative)
        return -1.0f;
    return 0.0f;
}

void SetRow(LRV_Mat4& m, int row, float a, float b, float c, float d)
{
    m.m[4 * row] = a;
    m.m[4 * row + 1] = b;
    m.m[4 * row + 2] = c;
    m.m[4 * row + 3] = d;
}

}  // namespace

void R_View::InitFromRect(const LRV_Rect& r)
{
    orthographic = true;
    position = LRV_Vec3f();
    axisX = LRV_Vec3f(1.0f, 0.0f, 0.0f);
    axisY = LRV_Vec3f(0.0f, 1.0f, 0.0f);
    axisZ = LRV_Vec3f(0.0f, 0.0f, 1.0f);
    // A rectangle from (0, 0) to (800, 600) gives centre (400, 300) and half extent (400, 300), so
    // the projection takes x = 800 to (800 - 400) / 400 = 1.
    centre = LRV_Vec3f((r.x0 + r.x1) / 2.0f, (r.y0 + r.y1) / 2.0f, 0.0f);
    halfExtent = LRV_Vec3f((r.x1 - r.x0) / 2.0f, (r.y1 - r.y0) / 2.0f, 1.0f);
}

void R_View::FitDepthToBox(const float box[6])
{
    LRV_Vec3f c, h;
    for (int i = 0; i < 3; ++i) {
        c[i] = (box[i] + box[3 + i]) / 2.0f;
        h[i] = (box[3 + i] - box[i]) / 2.0f;
    }
    float d = (c - position).Dot(-axisZ);
    // Half the length of the box's shadow on the view axis: the absolute values pick the farthest
    // corner without visiting all eight.
    float r = std::fabs(h[0] * axisZ[0]) + std::fabs(h[1] * axisZ[1]) + std::fabs(h[2] * axisZ[2]);
    if (orthographic) {
        centre[2] = d;
        halfExtent[2] = r;
        return;
    }
    // With d = 5 and r = 2, near is 3 and far is max(13, 7) = 13, stored as centre 8 and half
    // extent 5. A box wholly behind the position ends up with the range 0.1 to 10.1.
    float nearZ = std::max(0.1f, d - r);
    float farZ = std::max(nearZ + 10.0f, d + r);
    centre[2] = (nearZ + farZ) / 2.0f;
    halfExtent[2] = (farZ - nearZ) / 2.0f;
}

void R_View::ZoomToRect(LRV_Rect& r)
{
    // The view coordinates of r are taken from the old centre and extents, so this has to precede
    // the updates below.
    float loX = centre[0] - halfExtent[0], loY = centre[1] - halfExtent[1];
    float sizeX = 2.0f * halfExtent[0], sizeY = 2.0f * halfExtent[1];
    LRV_Rect v;
    v.x0 = loX + r.x0 * sizeX;
    v.y0 = loY + r.y0 * sizeY;
    v.x1 = loX + r.x1 * sizeX;
    v.y1 = loY + r.y1 * sizeY;
    // The same centre and size as v's, written so that the whole window
    // {0, 0, 1, 1} leaves the view exactly as it was.
    centre[0] += halfExtent[0] * (r.x0 + r.x1 - 1.0f);
    centre[1] += halfExtent[1] * (r.y0 + r.y1 - 1.0f);
    // The extents shrink after the centre has moved, because the shift is measured in the old
    // extents. With centre 0 and half extent 1, the span 0.5..1 moves the centre to 0.5 and halves
    // the extent, which covers 0..1.
    halfExtent[0] *= r.x1 - r.x0;
    halfExtent[1] *= r.y1 - r.y0;
    r = v;
}

void R_View::GetProjectionMatrix(LRV_Mat4& out) const
{
    float cx = centre[0], cy = centre[1], cz = centre[2];
    float ix = SafeReciprocal(halfExtent[0]);
    float iy = SafeReciprocal(halfExtent[1]);
    float iz = SafeReciprocal(halfExtent[2]);
    if (orthographic) {
        SetRow(out, 0, ix, 0.0f, 0.0f, -cx * ix);
        SetRow(out, 1, 0.0f, iy, 0.0f, -cy * iy);
        // View z is minus the depth, so this row yields (depth - cz) / halfExtent.z: -1 at the
        // near plane and 1 at the far plane.
        SetRow(out, 2, 0.0f, 0.0f, -iz, -cz * iz);
        SetRow(out, 3, 0.0f, 0.0f, 0.0f, 1.0f);
    } else {
        float n = cz - halfExtent[2];
        SetRow(out, 0, ix, 0.0f, cx * ix, 0.0f);
        SetRow(out, 1, 0.0f, iy, cy * iy, 0.0f);
        // The last row makes w the depth, and this row gives -n at the near plane and the far
        // distance at the far plane, so the division yields -1 and 1. For near 3 and far 13, cz *
        // iz is 1.6: depth 3 gives 4.8 - 7.8 = -3 and depth 13 gives 20.8 - 7.8 = 13.
        SetRow(out, 2, 0.0f, 0.0f, -cz * iz, -n * (cz * iz + 1.0f));
        SetRow(out, 3, 0.0f, 0.0f, -1.0f, 0.0f);
    }
    // Degenerate volumes (a zero or vanishing half extent, overflowing
    // products) must not hand infinities or NaNs to the GL.
    for (float& e : out.m)
        if (!std::isfinite(e))
            e = 0.0f;
}

void R_View::GetViewMatrix(LRV_Mat4& out) const
{
    // The basis vectors as rows invert the camera's rotation, which holds only while the basis is
    // orthonormal.
    SetRow(out, 0, axisX[0], axisX[1], axisX[2], -axisX.Dot(position));
    SetRow(out, 1, axisY[0], axisY[1], axisY[2], -axisY.Dot(position));
    SetRow(out, 2, axisZ[0], axisZ[1], axisZ[2], -axisZ.Dot(position));
    SetRow(out, 3, 0.0f, 0.0f, 0.0f, 1.0f);
}

void R_View::GetRay(LRV_Ray& out, const LRV_Vec2f& uv) const
{
    float vx = centre[0] - halfExtent[0] + 2.0f * halfExtent[0] * uv[0];
    float vy = centre[1] - halfExtent[1] + 2.0f * halfExtent[1] * uv[1];
    LRV_Vec3f offset = axisX * vx + axisY * vy;
    if (orthographic) {
        // Parallel rays start in the plane through position, at depth 0, not on the near plane.
        out.origin = position + offset;
        out.dir = -axisZ;
    } else {
        out.origin = position;
        out.dir = offset - axisZ;
    }
    out.UpdateInverse();
}

void R_View::GetFrustum(LRV_Frustum& out) const
{
    LRV_Ray centreRay;
    GetRay(centreRay, LRV_Vec2f(0.5f, 0.5f));
    out.origin = centreRay.origin;
    out.dir = centreRay.dir;
    out.basis[0] = axisX;
    out.basis[1] = axisY;
    out.basis[2] = axisZ;
    out.orthographic = orthographic;

    // Corners in the order left bottom, right bottom, right top, left top.
    static const float kCornerUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    LRV_Ray corner[4];
    for (int k = 0; k < 4; ++k)
        GetRay(corner[k], LRV_Vec2f(kCornerUV[k][0], kCornerUV[k][1]));

    // Bottom, right, top, left; outside is the positive side.
    const LRV_Vec3f edge[4] = {axisX, axisY, -axisX, -axisY};
    for (int k = 0; k < 4; ++k) {
        // With a right-handed basis this points out of the volume: at the bottom left corner of an
        // orthographic view, -axisZ x axisX = -axisY, which is downwards.
        LRV_Vec3f n = corner[k].dir.Cross(edge[k]).Normalized();
        out.planes[k][0] = n[0];
        out.planes[k][1] = n[1];
        out.planes[k][2] = n[2];
        out.planes[k][3] = -n.Dot(corner[k].origin);
    }

    static const LRV_Vec3f kWorldAxes[3] = {LRV_Vec3f(1, 0, 0), LRV_Vec3f(0, 1, 0), LRV_Vec3f(0, 0, 1)};
    if (orthographic) {
        const LRV_Vec3f axes[3] = {axisX, axisY, axisZ};
        for (int i = 0; i < 3; ++i) {
            // Orthographic pairs are an interval on the axis, as middle and half length; the
            // perspective branch below stores an apex and a sign class instead.
            out.axisPairs[i][0] = axes[i].Dot(centreRay.origin);
            out.axisPairs[i][1] = halfExtent[i];
        }
        for (int i = 0; i < 3; ++i) {
            LRV_Vec3f n = kWorldAxes[i].Cross(centreRay.dir);
            float offset = n.Dot(centreRay.origin);
            // Two corners are enough, as the other two mirror them about the centre and lie
            // equally far from offset.
            float half = std::max(std::fabs(n.Dot(corner[0].origin) - offset),
                                  std::fabs(n.Dot(corner[1].origin) - offset));
            out.crossAxes[i] = n;
            out.crossPairs[i][0] = offset;
            out.crossPairs[i][1] = half;
        }
        // Parallel rays share one direction, so three cross products cover them; the nine slots
        // that only perspective fills are zeroed.
        for (int i = 3; i < 12; ++i) {
            out.crossAxes[i] = LRV_Vec3f();
            out.crossPairs[i][0] = out.crossPairs[i][1] = 0.0f;
        }
        return;
    }

    for (int i = 0; i < 3; ++i) {
        float comps[4];
        for (int k = 0; k < 4; ++k)
            comps[k] = corner[k].dir[i];
        out.axisPairs[i][0] = position[i];
        // The volume spreads from position along its corner rays, so the signs tell which way it
        // reaches on world axis i: 1 upwards, -1 downwards, 2 both ways, 0 not at all.
        out.axisPairs[i][1] = SignClass(comps, 4);
    }
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 4; ++k) {
            LRV_Vec3f n = kWorldAxes[i].Cross(corner[k].dir);
            float dots[4];
            for (int j = 0; j < 4; ++j)
                dots[j] = n.Dot(corner[j].dir);
            out.crossAxes[4 * i + k] = n;
            // The corner rays leave from position, so this is the apex's projection on n, and the
            // sign class beside it says to which side the volume extends.
            out.crossPairs[4 * i + k][0] = n.Dot(corner[k].origin);
            out.crossPairs[4 * i + k][1] = SignClass(dots, 4);
        }
    }
}
