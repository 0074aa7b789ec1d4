#pragma once

// Rigid integer transforms: a signed-permutation 3x3 matrix (the 24 rotations
// and 24 reflections of the cube) plus an integer translation, in full form and
// in the packed form that nodes and the scene file store.

#include <cstdint>

#include "base/vec.h"

struct QD_IntBox;

// Per row of a matrix: the column of its first non-zero entry (0 for a zero
// row), that entry's value (1 for a zero row), and the translation.
struct QD_AxisSigns {
    int axis[3] = {0, 0, 0};
    int sign[3] = {1, 1, 1};
    int t[3] = {0, 0, 0};
};

struct QD_Transform {
    int32_t r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major: r[3 * row + col]
    int32_t t[3] = {0, 0, 0};

    friend bool operator==(const QD_Transform&, const QD_Transform&) = default;

    // Integer results are saturated to the int32 range instead of overflowing.
    static QD_Transform Inverse(const QD_Transform& x);
    static LRV_Vec3f ApplyToPoint(const QD_Transform& x, const LRV_Vec3f& p);
    // a * b: b is applied first.
    static QD_Transform Multiply(const QD_Transform& a, const QD_Transform& b);
    // Rows 0..2 are (r row | t component), row 3 is (0, 0, 0, 1).
    static LRV_Mat4 ToMatrix4(const QD_Transform& x);
    static QD_AxisSigns GetAxisSigns(const QD_Transform& x);
    // Direction turned without translation and not renormalised.
    static LRV_Ray ApplyToRay(const QD_Transform& x, const LRV_Ray& ray);

    // Quarter turns about an axis (0..2) through the box's centre, so that the
    // turned box keeps its centre (exclusive maximum; an empty box gives no
    // translation). Turns are taken modulo 4, negative ones too.
    static QD_Transform TurnsAboutBox(int axis, int turns, const QD_IntBox& box);
    // One quarter turn with sign +1 or -1 (any other sign counts as +1).
    static QD_Transform QuarterTurnAboutBox(int axis, int sign, const QD_IntBox& box);
    // Keeps x's matrix; the translation keeps the box's centre under it.
    static QD_Transform RecenterOnBox(const QD_Transform& x, const QD_IntBox& box);
};

// 16 bytes: translation and a 7-bit rotation code.
//   bits 0-1 column of row 0's non-zero entry (c0), bits 2-3 that of row 1 (c1),
//   bits 4, 5, 6 set when the entry of row 0, 1, 2 is -1.
// Row 2's column is 3 - c0 - c1. A code is valid when c0 <= 2, c1 <= 2 and c0 != c1.
struct QD_PackedTransform {
    static constexpr uint32_t kIdentityRotation = 4;

    int32_t t[3] = {0, 0, 0};
    uint32_t rotation = kIdentityRotation;

    friend bool operator==(const QD_PackedTransform&, const QD_PackedTransform&) = default;

    // Looks only at bits 0-3.
    static bool IsValidRotation(uint32_t code);
    // What a reader keeps of a stored code: masked to 7 bits, an invalid code
    // replaced by the identity.
    static uint32_t SanitizeRotation(uint32_t stored);

    static QD_PackedTransform FromTransform(const QD_Transform& x);
    // An invalid code is read as the identity.
    static QD_Transform ToTransform(const QD_PackedTransform& p);
    // a * b without building matrices; invalid codes are read as the identity.
    static QD_PackedTransform Multiply(const QD_PackedTransform& a, const QD_PackedTransform& b);
};

static_assert(sizeof(QD_PackedTransform) == 16);
