/*
 * Tests integer rotation-plus-translation transforms and their packed form, which keeps the
 * rotation as a seven-bit code. The helpers build matrices, check them by plain arithmetic and
 * list the codes accepted as valid, so that tests can run over all 48. Packed results are checked
 * against the matrix form: a code is unpacked, the matrix is examined or multiplied, and the
 * result is packed again. The later tests cover the matrix form itself, from composition order and
 * inverses to turns about a box.
 */
#include "scene/transform.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "scene/int_box.h"

namespace {

// rows must hold nine entries, row by row, and t three, since the loops store one element per
// value given.
QD_Transform FromRows(std::initializer_list<int> rows, std::initializer_list<int> t = {0, 0, 0})
{
    QD_Transform x;
    int i = 0;
    for (int v : rows)
        x.r[i++] = v;
    i = 0;
    for (int v : t)
        x.t[i++] = v;
    return x;
}

std::vector<int> Rotation(const QD_Transform& x) { return std::vector<int>(x.r, x.r + 9); }

// Expands along the first row. A signed permutation gives 1 for a rotation and -1 for a mirrored
// one.
int Determinant(const QD_Transform& x)
{
    const int* r = x.r;
    return r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
           r[2] * (r[3] * r[7] - r[4] * r[6]);
}

// Row i and column i are counted in the same pass. Rows alone would not do: two rows using the
// same column each hold one entry, but another column is then empty.
bool IsSignedPermutation(const QD_Transform& x)
{
    for (int i = 0; i < 3; ++i) {
        int rowCount = 0, colCount = 0;
        for (int j = 0; j < 3; ++j) {
            if (x.r[3 * i + j] != 0) {
                ++rowCount;
                if (std::abs(x.r[3 * i + j]) != 1)
                    return false;
            }
            if (x.r[3 * j + i] != 0)
                ++colCount;
        }
        if (rowCount != 1 || colCount != 1)
            return false;
    }
    return true;
}

// Bits 0-1 hold the column used by row 0, bits 2-3 that of row 1, and bits 4-6 the signs of the
// three rows. Row 2 takes the column left over, so 6 column orders times 8 sign choices give 48
// valid codes out of 128.
std::vector<uint32_t> ValidCodes()
{
    std::vector<uint32_t> codes;
    for (uint32_t code = 0; code < 128; ++code)
        if (QD_PackedTransform::IsValidRotation(code))
            codes.push_back(code);
    return codes;
}

TEST(PackedTransform, EveryValidCodeRoundTrips)
{
    std::vector<uint32_t> codes = ValidCodes();
    ASSERT_EQ(codes.size(), 48u);
    std::set<std::vector<int>> matrices;
    int rotations = 0;
    for (uint32_t code : codes) {
        QD_PackedTransform p;
        p.rotation = code;
        p.t[0] = -3, p.t[1] = 7, p.t[2] = 1 << 20;
        QD_Transform x = QD_PackedTransform::ToTransform(p);
        ASSERT_TRUE(IsSignedPermutation(x)) << code;
        matrices.insert(Rotation(x));
        // The comparison adds 0 or 1; half of the 48 matrices are rotations, the rest mirrors.
        rotations += Determinant(x) == 1;
        EXPECT_EQ(QD_PackedTransform::FromTransform(x), p) << code;
    }
    EXPECT_EQ(matrices.size(), 48u);
    EXPECT_EQ(rotations, 24);
}

// The 24 rotations built from quarter turns (not from codes) all pack and unpack.
TEST(PackedTransform, AllQuarterTurnRotationsRoundTrip)
{
    QD_IntBox box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(2, 2, 2));
    std::set<std::vector<int>> seen;
    std::vector<QD_Transform> frontier = {QD_Transform()};
    while (!frontier.empty()) {
        QD_Transform x = frontier.back();
        frontier.pop_back();
        // Without its translation, x depends on the rotation alone, which is also the key in seen.
        // The search ends because a rotation already seen adds nothing to the frontier.
        x.t[0] = x.t[1] = x.t[2] = 0;
        if (!seen.insert(Rotation(x)).second)
            continue;
        QD_PackedTransform p = QD_PackedTransform::FromTransform(x);
        EXPECT_TRUE(QD_PackedTransform::IsValidRotation(p.rotation));
        EXPECT_EQ(QD_PackedTransform::ToTransform(p), x);
        for (int axis = 0; axis < 3; ++axis)
            frontier.push_back(QD_Transform::Multiply(QD_Transform::TurnsAboutBox(axis, 1, box), x));
    }
    EXPECT_EQ(seen.size(), 24u);
}

TEST(PackedTransform, CodesAndTheirMatrices)
{
    EXPECT_EQ(QD_PackedTransform::FromTransform(QD_Transform()).rotation, 4u);
    EXPECT_EQ(QD_PackedTransform::ToTransform(QD_PackedTransform()), QD_Transform());

    QD_PackedTransform p;
    // 0x11 has column 1 for row 0, column 0 for row 1 and the sign bit of row 0, so the rows start
    // with (0, -1, 0).
    p.rotation = 0x11;
    EXPECT_EQ(QD_PackedTransform::ToTransform(p), FromRows({0, -1, 0, 1, 0, 0, 0, 0, 1}));
    p.rotation = 0x54;
    EXPECT_EQ(QD_PackedTransform::ToTransform(p), FromRows({-1, 0, 0, 0, 1, 0, 0, 0, -1}));

    // An all-zero matrix packs to column 0 twice: not a valid code.
    QD_Transform zero = FromRows({0, 0, 0, 0, 0, 0, 0, 0, 0});
    uint32_t code = QD_PackedTransform::FromTransform(zero).rotation;
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(QD_PackedTransform::IsValidRotation(code));

    EXPECT_EQ(QD_PackedTransform::SanitizeRotation(0x0f), 4u);  // c0 = 3
    EXPECT_EQ(QD_PackedTransform::SanitizeRotation(0x05), 4u);  // c0 = c1
    // Bits above the low seven are dropped: 0x91 is 0x80 + 0x11.
    EXPECT_EQ(QD_PackedTransform::SanitizeRotation(0x91), 0x11u);
    EXPECT_EQ(QD_PackedTransform::SanitizeRotation(0xffffff11u), 0x11u);
}

TEST(PackedTransform, InvalidCodesReadAsIdentity)
{
    // 0x05 and 0x0a name the same column twice; the others name column 3, which does not exist.
    // The translation must survive even though the rotation is replaced.
    for (uint32_t code : {0x0fu, 0x05u, 0x0au, 0x3fu, 0x7fu}) {
        QD_PackedTransform p;
        p.rotation = code;
        p.t[1] = 5;
        QD_Transform x = QD_PackedTransform::ToTransform(p);
        EXPECT_TRUE(IsSignedPermutation(x)) << code;
        EXPECT_EQ(x.t[1], 5);
        QD_PackedTransform q = QD_PackedTransform::Multiply(p, p);
        EXPECT_TRUE(QD_PackedTransform::IsValidRotation(q.rotation)) << code;
    }
}

TEST(PackedTransform, MultiplyAgreesWithMatrixProduct)
{
    std::vector<uint32_t> codes = ValidCodes();
    for (uint32_t ca : codes) {
        for (uint32_t cb : codes) {
            QD_PackedTransform a, b;
            a.rotation = ca;
            b.rotation = cb;
            // Every component has its own magnitude, so a swapped axis or a lost sign shows in the
            // sum.
            a.t[0] = 1, a.t[1] = -20, a.t[2] = 300;
            b.t[0] = -4000, b.t[1] = 50000, b.t[2] = 6;
            QD_Transform product = QD_Transform::Multiply(QD_PackedTransform::ToTransform(a),
                                                          QD_PackedTransform::ToTransform(b));
            ASSERT_EQ(QD_PackedTransform::Multiply(a, b), QD_PackedTransform::FromTransform(product))
                << ca << " " << cb;
        }
    }
}

TEST(Transform, InverseUndoesEverySignedPermutation)
{
    for (uint32_t code : ValidCodes()) {
        QD_PackedTransform p;
        p.rotation = code;
        p.t[0] = 5, p.t[1] = -6, p.t[2] = 7;
        QD_Transform x = QD_PackedTransform::ToTransform(p);
        QD_Transform inv = QD_Transform::Inverse(x);
        EXPECT_EQ(QD_Transform::Multiply(x, inv), QD_Transform()) << code;
        EXPECT_EQ(QD_Transform::Multiply(inv, x), QD_Transform()) << code;
        LRV_Vec3f q = QD_Transform::ApplyToPoint(inv, QD_Transform::ApplyToPoint(x, LRV_Vec3f(1.5f, -2, 9)));
        EXPECT_EQ(q, LRV_Vec3f(1.5f, -2, 9));
    }
}

TEST(Transform, MultiplyAppliesTheRightOperandFirst)
{
    QD_Transform turn = FromRows({0, -1, 0, 1, 0, 0, 0, 0, 1});
    QD_Transform move = FromRows({1, 0, 0, 0, 1, 0, 0, 0, 1}, {10, 0, 0});
    // Move, then turn: (1,0,0) -> (11,0,0) -> (0,11,0).
    EXPECT_EQ(QD_Transform::ApplyToPoint(QD_Transform::Multiply(turn, move), LRV_Vec3f(1, 0, 0)),
              LRV_Vec3f(0, 11, 0));
    // Turn, then move: (1,0,0) -> (0,1,0) -> (10,1,0).
    EXPECT_EQ(QD_Transform::ApplyToPoint(QD_Transform::Multiply(move, turn), LRV_Vec3f(1, 0, 0)),
              LRV_Vec3f(10, 1, 0));
}

TEST(Transform, TranslationsSaturateInsteadOfOverflowing)
{
    QD_Transform far = FromRows({1, 0, 0, 0, 1, 0, 0, 0, 1}, {INT_MIN, INT_MAX, 0});
    QD_Transform inv = QD_Transform::Inverse(far);
    EXPECT_EQ(inv.t[0], INT_MAX);  // -INT_MIN does not fit
    EXPECT_EQ(inv.t[1], -INT_MAX);
    // The x sum is INT_MIN + INT_MIN and the y sum INT_MAX + INT_MAX; each stops at its own limit
    // instead of wrapping to the other sign.
    QD_Transform twice = QD_Transform::Multiply(far, far);
    EXPECT_EQ(twice.t[0], INT_MIN);
    EXPECT_EQ(twice.t[1], INT_MAX);
    QD_PackedTransform p = QD_PackedTransform::FromTransform(far);
    QD_PackedTransform q = QD_PackedTransform::Multiply(p, p);
    EXPECT_EQ(q.t[0], INT_MIN);
    EXPECT_EQ(q.t[1], INT_MAX);
}

TEST(Transform, MatrixAxisSignsAndRay)
{
    QD_Transform x = FromRows({0, 0, -1, 1, 0, 0, 0, 1, 0}, {4, 5, 6});
    LRV_Mat4 m = QD_Transform::ToMatrix4(x);
    const float expected[16] = {0, 0, -1, 4, 1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], expected[i]) << i;

    QD_AxisSigns s = QD_Transform::GetAxisSigns(x);
    // axis[i] is the column of the nonzero entry in row i, and sign[i] is that entry.
    EXPECT_EQ(s.axis[0], 2);
    EXPECT_EQ(s.sign[0], -1);
    EXPECT_EQ(s.axis[1], 0);
    EXPECT_EQ(s.sign[1], 1);
    EXPECT_EQ(s.axis[2], 1);
    EXPECT_EQ(s.t[2], 6);
    // A row of zeros falls back to axis 0 with sign 1, and an entry of 3 is passed on as it is,
    // not reduced to 1.
    QD_AxisSigns z = QD_Transform::GetAxisSigns(FromRows({0, 0, 0, 0, 3, 0, 0, 0, 0}));
    EXPECT_EQ(z.axis[0], 0);
    EXPECT_EQ(z.sign[0], 1);
    EXPECT_EQ(z.axis[1], 1);
    EXPECT_EQ(z.sign[1], 3);

    LRV_Ray ray;
    ray.origin = LRV_Vec3f(1, 2, 3);
    ray.dir = LRV_Vec3f(0, 0, 2);
    ray.UpdateInverse();
    LRV_Ray out = QD_Transform::ApplyToRay(x, ray);
    // The origin is turned and moved: (-3 + 4, 1 + 5, 2 + 6). The direction is only turned.
    EXPECT_EQ(out.origin, LRV_Vec3f(1, 6, 8));
    EXPECT_EQ(out.dir, LRV_Vec3f(-2, 0, 0));  // turned, not renormalised
    EXPECT_EQ(out.invDir[0], -0.5f);
    EXPECT_TRUE(std::isinf(out.invDir[1]));
    EXPECT_TRUE(std::isinf(out.invDir[2]));
}

TEST(Transform, TurnsAboutBox)
{
    QD_IntBox box(LRV_Vec3i(0, 0, 0), LRV_Vec3i(4, 2, 1));
    QD_Transform one = QD_Transform::TurnsAboutBox(2, 1, box);
    // The box's midpoint (2, 1) turns to (-1, 2), so the translation (3, -1) brings it back.
    EXPECT_EQ(one, FromRows({0, -1, 0, 1, 0, 0, 0, 0, 1}, {3, -1, 0}));
    EXPECT_EQ(QD_IntBox::Rotated(one.r, box), QD_IntBox(LRV_Vec3i(-2, 0, 0), LRV_Vec3i(0, 4, 1)));
    EXPECT_EQ(QD_IntBox::Transformed(one, box).GetCenter(), box.GetCenter());

    QD_Transform minusOne = QD_Transform::TurnsAboutBox(1, -1, box);
    // Turns count modulo 4, also below zero: 3, 7 and -5 all equal -1.
    EXPECT_EQ(QD_Transform::TurnsAboutBox(1, 3, box), minusOne);
    EXPECT_EQ(QD_Transform::TurnsAboutBox(1, 7, box), minusOne);
    EXPECT_EQ(QD_Transform::TurnsAboutBox(1, -5, box), minusOne);
    EXPECT_EQ(QD_Transform::TurnsAboutBox(0, 0, box), QD_Transform());
    EXPECT_EQ(QD_Transform::TurnsAboutBox(0, 4, box), QD_Transform());

    // Two quarter turns make a half turn; four make none.
    QD_Transform half = QD_Transform::Multiply(QD_Transform::QuarterTurnAboutBox(0, 1, box),
                                               QD_Transform::QuarterTurnAboutBox(0, 1, box));
    // Only rotations are compared. The box's midpoint is (1, 0.5) in y and z, so keeping it
    // through a quarter turn about x would take offsets ending in .5, which integer translations
    // cannot hold.
    EXPECT_EQ(Rotation(half), Rotation(QD_Transform::TurnsAboutBox(0, 2, box)));
    EXPECT_EQ(QD_Transform::QuarterTurnAboutBox(2, 1, box), one);
    EXPECT_EQ(QD_Transform::QuarterTurnAboutBox(1, -1, box), minusOne);

    // An empty box gives no translation; a bad axis no turn.
    QD_Transform empty = QD_Transform::TurnsAboutBox(2, 1, QD_IntBox());
    EXPECT_EQ(empty.t[0], 0);
    EXPECT_EQ(empty.t[1], 0);
    EXPECT_EQ(empty.t[2], 0);
    EXPECT_EQ(QD_Transform::TurnsAboutBox(3, 1, box), QD_Transform());
}

TEST(Transform, RecenterOnBoxKeepsTheCentre)
{
    // The sides 7, 3 and 1 are all odd, so each midpoint coordinate ends in .5. Whichever way the
    // axes are swapped or negated, a whole-number translation can restore the midpoint exactly;
    // with mixed odd and even sides it could not.
    QD_IntBox box(LRV_Vec3i(2, 3, 4), LRV_Vec3i(9, 6, 5));
    for (uint32_t code : ValidCodes()) {
        QD_PackedTransform p;
        p.rotation = code;
        p.t[0] = 100;
        QD_Transform x = QD_Transform::RecenterOnBox(QD_PackedTransform::ToTransform(p), box);
        EXPECT_EQ(Rotation(x), Rotation(QD_PackedTransform::ToTransform(p)));
        EXPECT_EQ(QD_IntBox::Transformed(x, box).GetCenter(), box.GetCenter()) << code;
    }
}

}  // namespace
