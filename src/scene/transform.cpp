/*
 * Computes with signed-permutation transforms in two forms, a full 3x3 matrix and a 7-bit rotation
 * code, and converts between them. The functions that turn about a box first set the matrix and
 * then let KeepCentre derive the translation from it, so that order matters. Packed codes are read
 * through DecodeRotation, which replaces invalid ones before their columns are used as indices.
 * Integer sums are formed in 64 bits and saturated on the way back to 32. Nothing is kept between
 * calls.
 */
#include "scene/transform.h"

#include <climits>

#include "scene/int_box.h"

namespace {

// Halving the extent instead of the sum makes the rounding independent of where the box lies:
// -3..2 gives -3 + 2 = -1 and 7..12 gives 7 + 2 = 9, both 2 above the minimum. The 64-bit
// difference can't overflow.
int64_t Centre(int32_t lo, int32_t hi)
{
    return int64_t(lo) + (int64_t(hi) - int64_t(lo)) / 2;
}

// Translation that brings the centre of the turned box back onto the box's centre.
void KeepCentre(QD_Transform& x, const QD_IntBox& box)
{
    // Reads only x.r, which must be final by now. An empty box stands for its own turned box, so
    // the centres cancel to 0. If a side 0..4 is turned to -4..0, the centres 2 and -2 give a
    // translation of 4.
    QD_IntBox rb = box.IsEmpty() ? box : QD_IntBox::Rotated(x.r, box);
    for (int i = 0; i < 3; ++i)
        x.t[i] = SaturateToInt32(Centre(box.min[i], box.max[i]) - Centre(rb.min[i], rb.max[i]));
}

QD_Transform TurnMatrix(int axis, int cosv, int sinv)
{
    QD_Transform x;
    if (axis < 0 || axis > 2)
        return x;  // no such axis: no turn
    for (int& e : x.r)
        e = 0;
    // Taking the other two axes in cyclic order gives each axis the same sense of turn: about axis
    // 2, u = 0 and w = 1, and a positive quarter turn takes +X to +Y.
    int u = (axis + 1) % 3, w = (axis + 2) % 3;
    x.r[3 * axis + axis] = 1;
    x.r[3 * u + u] = cosv;
    x.r[3 * u + w] = -sinv;
    x.r[3 * w + u] = sinv;
    x.r[3 * w + w] = cosv;
    return x;
}

// Column and sign of each row of a valid code.
struct Rows {
    int col[3];
    int sign[3];
};

Rows DecodeRotation(uint32_t code)
{
    // After this the two stored columns are different and within 0..2, so 3 minus both is the
    // remaining column. The identity code 4 gives columns 0, 1 and 3 - 0 - 1 = 2.
    code = QD_PackedTransform::SanitizeRotation(code);
    Rows rows;
    rows.col[0] = int(code & 3);
    rows.col[1] = int((code >> 2) & 3);
    rows.col[2] = 3 - rows.col[0] - rows.col[1];
    for (int i = 0; i < 3; ++i)
        rows.sign[i] = (code >> (4 + i)) & 1 ? -1 : 1;
    return rows;
}

}  // namespace

// The transpose is the inverse only because the matrix is a signed permutation; a scaled or
// sheared one would come out wrong. The translation is the old one turned back and negated. For a
// positive quarter turn about Z with t = (5, 0, 0), the turned-back vector is (0, -5, 0) and the
// result (0, 5, 0).
QD_Transform QD_Transform::Inverse(const QD_Transform& x)
{
    QD_Transform out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.r[3 * i + j] = x.r[3 * j + i];
    for (int i = 0; i < 3; ++i) {
        int64_t s = 0;
        for (int k = 0; k < 3; ++k)
            s += int64_t(out.r[3 * i + k]) * x.t[k];
        out.t[i] = SaturateToInt32(-s);
    }
    return out;
}

LRV_Vec3f QD_Transform::ApplyToPoint(const QD_Transform& x, const LRV_Vec3f& p)
{
    LRV_Vec3f out;
    for (int i = 0; i < 3; ++i)
        out[i] = float(x.r[3 * i]) * p[0] + float(x.r[3 * i + 1]) * p[1] + float(x.r[3 * i + 2]) * p[2] +
                 float(x.t[i]);
    return out;
}

QD_Transform QD_Transform::Multiply(const QD_Transform& a, const QD_Transform& b)
{
    QD_Transform out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            int64_t s = 0;
            for (int k = 0; k < 3; ++k)
                s += int64_t(a.r[3 * i + k]) * b.r[3 * k + j];
            out.r[3 * i + j] = SaturateToInt32(s);
        }
        // b's translation is turned by a before a's own is added, since b is applied first.
        int64_t s = a.t[i];
        for (int k = 0; k < 3; ++k)
            s += int64_t(a.r[3 * i + k]) * b.t[k];
        out.t[i] = SaturateToInt32(s);
    }
    return out;
}

LRV_Mat4 QD_Transform::ToMatrix4(const QD_Transform& x)
{
    LRV_Mat4 m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m.m[4 * i + j] = float(x.r[3 * i + j]);
        m.m[4 * i + 3] = float(x.t[i]);
    }
    m.m[12] = m.m[13] = m.m[14] = 0.0f;
    m.m[15] = 1.0f;
    return m;
}

QD_AxisSigns QD_Transform::GetAxisSigns(const QD_Transform& x)
{
    QD_AxisSigns s;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (x.r[3 * i + j] != 0) {
                s.axis[i] = j;
                s.sign[i] = x.r[3 * i + j];
                break;
            }
        }
        s.t[i] = x.t[i];
    }
    return s;
}

LRV_Ray QD_Transform::ApplyToRay(const QD_Transform& x, const LRV_Ray& ray)
{
    LRV_Ray out;
    out.origin = ApplyToPoint(x, ray.origin);
    for (int i = 0; i < 3; ++i)
        out.dir[i] = float(x.r[3 * i]) * ray.dir[0] + float(x.r[3 * i + 1]) * ray.dir[1] +
                     float(x.r[3 * i + 2]) * ray.dir[2];
    out.UpdateInverse();
    return out;
}

QD_Transform QD_Transform::TurnsAboutBox(int axis, int turns, const QD_IntBox& box)
{
    static const int kCos[4] = {1, 0, -1, 0};
    static const int kSin[4] = {0, 1, 0, -1};
    // The remainder of a negative number is negative in C++, so 4 is added: -1 becomes 3, whose
    // table entries 0 and -1 are a quarter turn backwards.
    int n = ((turns % 4) + 4) % 4;
    QD_Transform x = TurnMatrix(axis, kCos[n], kSin[n]);
    KeepCentre(x, box);
    return x;
}

QD_Transform QD_Transform::QuarterTurnAboutBox(int axis, int sign, const QD_IntBox& box)
{
    QD_Transform x = TurnMatrix(axis, 0, sign < 0 ? -1 : 1);
    KeepCentre(x, box);
    return x;
}

QD_Transform QD_Transform::RecenterOnBox(const QD_Transform& x, const QD_IntBox& box)
{
    QD_Transform out;
    // Only the matrix is copied, as KeepCentre overwrites all of t.
    for (int i = 0; i < 9; ++i)
        out.r[i] = x.r[i];
    KeepCentre(out, box);
    return out;
}

bool QD_PackedTransform::IsValidRotation(uint32_t code)
{
    uint32_t c0 = code & 3, c1 = (code >> 2) & 3;
    return c0 <= 2 && c1 <= 2 && c0 != c1;
}

uint32_t QD_PackedTransform::SanitizeRotation(uint32_t stored)
{
    // 0x86 is masked to 6, columns 2 and 1, and kept; 0x85 is masked to 5, column 1 twice, and
    // becomes the identity.
    uint32_t code = stored & 0x7f;
    return IsValidRotation(code) ? code : kIdentityRotation;
}

QD_PackedTransform QD_PackedTransform::FromTransform(const QD_Transform& x)
{
    QD_PackedTransform p;
    for (int i = 0; i < 3; ++i)
        p.t[i] = x.t[i];
    // Keeps just the column and sign of each row's first non-zero entry, so the matrix must be a
    // signed permutation to survive the round trip. A positive quarter turn about Z has columns 1,
    // 0, 2 and a negative row 0, which gives 1 + 16 = 17. An all-zero matrix gives code 0, which
    // is read back as the identity.
    uint32_t col[3] = {0, 0, 0};
    uint32_t neg[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            int32_t e = x.r[3 * i + j];
            if (e != 0) {
                col[i] = uint32_t(j);
                neg[i] = e < 0 ? 1 : 0;
                break;
            }
        }
    }
    p.rotation = col[0] | col[1] << 2 | neg[0] << 4 | neg[1] << 5 | neg[2] << 6;
    return p;
}

QD_Transform QD_PackedTransform::ToTransform(const QD_PackedTransform& p)
{
    Rows rows = DecodeRotation(p.rotation);
    QD_Transform x;
    for (int& e : x.r)
        e = 0;
    for (int i = 0; i < 3; ++i) {
        x.r[3 * i + rows.col[i]] = rows.sign[i];
        x.t[i] = p.t[i];
    }
    return x;
}

QD_PackedTransform QD_PackedTransform::Multiply(const QD_PackedTransform& a, const QD_PackedTransform& b)
{
    Rows ra = DecodeRotation(a.rotation);
    Rows rb = DecodeRotation(b.rotation);
    QD_PackedTransform out;
    // Code 17 times itself: row 0 picks row 1 of b, column 0 with sign -1, and row 1 picks row 0,
    // column 1 with sign -1. The result is 4 + 16 + 32 = 52, the half turn about Z.
    uint32_t col[3], neg[3];
    for (int i = 0; i < 3; ++i) {
        int k = ra.col[i];  // row i of a picks row k of b
        col[i] = uint32_t(rb.col[k]);
        neg[i] = ra.sign[i] * rb.sign[k] < 0 ? 1 : 0;
        out.t[i] = SaturateToInt32(int64_t(ra.sign[i]) * b.t[k] + a.t[i]);
    }
    out.rotation = col[0] | col[1] << 2 | neg[0] << 4 | neg[1] << 5 | neg[2] << 6;
    return out;
}
