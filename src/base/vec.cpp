/*
 * Builds and repairs 3x3 rotation matrices and prepares a ray's direction and its inverse.
 */
#include "base/vec.h"

void LRV_Mat3::FromAxisAngle(const LRV_Vec3f& axis, float angle)
{
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    float x = axis[0], y = axis[1], z = axis[2];
    m[0] = t * x * x + c;     m[1] = t * x * y - s * z; m[2] = t * x * z + s * y;
    m[3] = t * x * y + s * z; m[4] = t * y * y + c;     m[5] = t * y * z - s * x;
    m[6] = t * x * z - s * y; m[7] = t * y * z + s * x; m[8] = t * z * z + c;
}

void LRV_Mat3::Orthonormalize()
{
    LRV_Vec3f r0 = Row(0).Normalized();
    LRV_Vec3f r = r0.Cross(Row(1));
    float d = r.Dot(Row(2));
    // Negative when row 2 points against row 0 x row 1. Applying it to both products keeps a
    // left-handed matrix left-handed.
    float sgn = d > 0 ? 1.0f : (d < 0 ? -1.0f : 0.0f);
    LRV_Vec3f r2 = (r * sgn).Normalized();
    LRV_Vec3f r1 = (r2.Cross(r0) * sgn).Normalized();
    SetRow(0, r0);
    SetRow(1, r1);
    SetRow(2, r2);
}

void LRV_Ray::Normalize()
{
    float len = dir.Length();
    // Tested first, because dividing by a zero length would fill dir with NaN.
    if (len == 0.0f) {
        dir = LRV_Vec3f();
        invDir = LRV_Vec3f();
        return;
    }
    dir /= len;
    UpdateInverse();
}
