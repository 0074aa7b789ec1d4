// Ray tests of LRV_Ray and the 3x3 matrix product. None of the ray tests
// normalises the direction: t values are parameters along dir.

#include "base/vec.h"

#include <algorithm>
#include <cmath>

// Element (i, j) is row i of a times column j of b, with the matrices stored row by row. The
// result is written while both factors are still being read, so out must be a different object
// from a and b.
void LRV_Mat3::Multiply(const LRV_Mat3& a, LRV_Mat3& out, const LRV_Mat3& b)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[3 * i + j] = a.m[3 * i] * b.m[j] + a.m[3 * i + 1] * b.m[3 + j] + a.m[3 * i + 2] * b.m[6 + j];
}

// Solves n.(origin + t * dir) + d = 0 for t. A near-parallel ray or a plane behind the origin
// gives -1 and leaves hit untouched.
float LRV_Ray::IntersectPlane(const float plane[4], LRV_Vec3f& hit) const
{
    LRV_Vec3f n(plane[0], plane[1], plane[2]);
    float denom = n.Dot(dir);
    // Written as a negated comparison so that a NaN is rejected too.
    if (!(std::fabs(denom) > 1e-6f))
        return -1.0f;
    float t = -(n.Dot(origin) + plane[3]) / denom;
    if (!(t >= 0.0f))
        return -1.0f;
    hit = origin + dir * t;
    return t;
}

// Intersects the three slab intervals, starting at t = 0. A miss leaves tNear >= tFar, so only
// tNear < tFar means a stretch inside the box. For the x slab 0..1, origin x -1 and dir (2, 0, 0)
// give 0.5 and 1, provided y and z lie inside.
void LRV_Ray::IntersectBox(const float box[6], float& tNear, float& tFar) const
{
    float nearT = 0.0f;
    float farT = 0.0f;
    bool anyAxis = false;
    for (int i = 0; i < 3; ++i) {
        if (dir[i] == 0.0f) {
            if (origin[i] < box[i] || origin[i] > box[3 + i]) {
                tNear = 0.0f;
                tFar = 0.0f;
                return;
            }
            continue;
        }
        float a = (box[i] - origin[i]) / dir[i];
        float b = (box[3 + i] - origin[i]) / dir[i];
        if (a > b)
            std::swap(a, b);
        nearT = std::max(nearT, a);
        // The first crossed axis seeds farT; taking the minimum with its initial 0 would lose
        // every box ahead.
        farT = anyAxis ? std::min(farT, b) : b;
        anyAxis = true;
    }
    tNear = nearT;
    tFar = anyAxis ? farT : -1.0f;
}

bool LRV_Ray::IntersectSphere(const LRV_Vec3f& centre, float radius, float& t0, float& t1) const
{
    LRV_Vec3f o = origin - centre;
    float a = dir.Dot(dir);
    if (!(a > 0.0f))  // no direction: nothing to intersect
        return false;
    float b = o.Dot(dir);
    // Quarter discriminant of a*t*t + 2*b*t + c. With origin (0, 0, -5), dir (0, 0, 2) and radius
    // 1 around zero, a = 4, b = -10 and disc = 4, so t0 = 2 and t1 = 3. Negative roots are
    // returned as they are.
    float disc = b * b - (o.Dot(o) - radius * radius) * a;
    if (!(disc >= 0.0f))
        return false;
    float root = std::sqrt(disc);
    t0 = (-b - root) / a;
    t1 = (root - b) / a;
    return true;
}

// Takes the nearest positive crossing of the far planes. A non-negative tMax on entry is a limit
// the crossing must beat; a negative one means no limit. The outputs change only on success.
bool LRV_Ray::ExitIntBox(const int box[6], float& tMax, LRV_Vec3i& cell, int& face) const
{
    float t = tMax;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (dir[i] == 0.0f)
            continue;
        float bound = float(dir[i] > 0.0f ? box[3 + i] : box[i]);
        float te = (bound - origin[i]) * invDir[i];
        if (te > 0.0f && (t < 0.0f || te < t)) {
            t = te;
            axis = i;
        }
    }
    if (axis < 0)
        return false;

    LRV_Vec3i c;
    for (int i = 0; i < 3; ++i) {
        if (i == axis)
            continue;
        // Compare as floats first so that far-away points never overflow an int.
        float f = std::floor(origin[i] + t * dir[i]);
        if (!(f >= float(box[i]) && f < float(box[3 + i])))
            return false;
        c[i] = int(f);
    }
    bool positive = dir[axis] > 0.0f;
    // The cell lies just outside the box: for x in 0..8, leaving towards +x gives 8 and towards -x
    // gives -1.
    c[axis] = positive ? box[3 + axis] : box[axis] - 1;
    cell = c;
    tMax = t;
    face = axis * 2 + (positive ? 0 : 1);
    return true;
}

// Takes the latest positive crossing of the near planes, which must exceed t unless t is negative
// on entry. The outputs change only on success.
bool LRV_Ray::EnterBox(const float box[6], float& t, LRV_Vec3f& point, int& face) const
{
    float b = t;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (dir[i] == 0.0f)
            continue;
        float bound = dir[i] > 0.0f ? box[i] : box[3 + i];
        float te = (bound - origin[i]) * invDir[i];
        if (te > 0.0f && (b < 0.0f || te > b)) {
            b = te;
            axis = i;
        }
    }
    if (axis < 0)
        return false;

    LRV_Vec3f p = origin + dir * b;
    for (int i = 0; i < 3; ++i) {
        if (i == axis)
            continue;
        if (!(p[i] >= box[i] && p[i] <= box[3 + i]))
            return false;
    }
    bool positive = dir[axis] > 0.0f;
    // Snaps to the exact plane, removing the rounding of origin + dir * b.
    p[axis] = positive ? box[axis] : box[3 + axis];
    point = p;
    t = b;
    // The face number follows the travel direction: entering through the low x side while moving
    // towards +x gives 0.
    face = axis * 2 + (positive ? 0 : 1);
    return true;
}

bool LRV_Ray::ClosestOnAxis(bool useRayDir, const LRV_Vec3f& point, const LRV_Vec3f& axis, float& t) const
{
    LRV_Vec3f v = useRayDir ? dir : (point - origin).Normalized();
    LRV_Vec3f c = v.Cross(axis);
    if (!(c.Length() > 1e-6f))
        return false;
    // m is perpendicular to the axis and points against v, so the plane through point with normal
    // m contains the axis. The ray meets that plane at s, and t is the meeting point's offset
    // projected on the axis.
    LRV_Vec3f m = c.Normalized().Cross(axis).Normalized();
    LRV_Vec3f k = origin - point;
    float s = k.Dot(m) / std::max(-dir.Dot(m), 1e-6f);
    t = k.Dot(axis) + s * dir.Dot(axis);
    return true;
}
