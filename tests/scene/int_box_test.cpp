#include "scene/int_box.h"
#include "scene/volume_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

TEST(IntBox, EmptyBoxValidityAndCentre)
{
    QD_IntBox empty;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(empty.min[i], INT_MAX);
        EXPECT_EQ(empty.max[i], INT_MIN);
    }
    EXPECT_FALSE(empty.IsValid());
    EXPECT_TRUE(Box(0, 0, 0, 1, 1, 1).IsValid());
    EXPECT_FALSE(Box(0, 0, 0, 1, 0, 1).IsValid());  // exclusive: zero height
    EXPECT_EQ(Box(0, -5, 3, 4, 0, 4).GetCenter(), LRV_Vec3i(2, -3, 3));
    EXPECT_EQ(Box(-7, -7, -7, -2, -2, -2).GetCenter(), LRV_Vec3i(-5, -5, -5));
    empty.GetCenter();  // no overflow on the empty box
}

struct IntersectCase {
    QD_IntBox a, b;
    bool meet;
};

TEST(IntBox, IntersectsWhenACellLiesInBoth)
{
    const IntersectCase cases[] = {
        {Box(0, 0, 0, 4, 4, 4), Box(3, 3, 3, 8, 8, 8), true},    // one corner cell
        {Box(0, 0, 0, 4, 4, 4), Box(4, 0, 0, 8, 4, 4), false},   // faces touch: max is exclusive
        {Box(0, 0, 0, 4, 4, 4), Box(1, 1, -9, 2, 2, 9), true},   // passes through
        {Box(0, 0, 0, 4, 4, 4), Box(0, 5, 0, 4, 9, 4), false},   // apart on y only
        {Box(0, 0, 0, 4, 4, 4), Box(2, 2, 2, 2, 3, 3), false},   // no cells, though inside
        {Box(0, 0, 0, 4, 4, 4), Box(3, 1, 1, 1, 3, 3), false},   // inverted
        {Box(0, 0, 0, 4, 4, 4), QD_IntBox(), false},
        {QD_IntBox(), QD_IntBox(), false},
        {Box(INT_MIN, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX), Box(-1, -1, -1, 0, 0, 0), true},
    };
    for (const IntersectCase& c : cases) {
        EXPECT_EQ(c.a.Intersects(c.b), c.meet) << c.a.min[0] << " " << c.b.min[0] << " " << c.b.max[0];
        EXPECT_EQ(c.b.Intersects(c.a), c.meet) << c.a.min[0] << " " << c.b.min[0] << " " << c.b.max[0];
    }
}

TEST(IntBox, FromInclusiveHoldsTheSameCells)
{
    EXPECT_EQ(QD_IntBox::FromInclusive(Box(2, 3, 4, 2, 3, 4)), Box(2, 3, 4, 3, 4, 5));  // one cell
    EXPECT_EQ(QD_IntBox::FromInclusive(Box(-5, 0, 0, -1, 9, 0)), Box(-5, 0, 0, 0, 10, 1));
    // A maximum at the limit stays there instead of wrapping around.
    EXPECT_EQ(QD_IntBox::FromInclusive(Box(0, 0, 0, INT_MAX, 1, 1)), Box(0, 0, 0, INT_MAX, 2, 2));
    // No cells on some axis: the empty box.
    EXPECT_TRUE(Box(3, 0, 0, 2, 9, 9).IsEmptyInclusive());
    EXPECT_FALSE(Box(3, 0, 0, 3, 0, 0).IsEmptyInclusive());
    EXPECT_TRUE(QD_IntBox().IsEmptyInclusive());
    EXPECT_EQ(QD_IntBox::FromInclusive(Box(3, 0, 0, 2, 9, 9)), QD_IntBox());
    EXPECT_EQ(QD_IntBox::FromInclusive(QD_IntBox()), QD_IntBox());
    // The cells of an inclusive box, clipped the inclusive way, are those of
    // the exclusive one clipped to the volume.
    const LRV_Vec3i size(8, 6, 4);
    for (const QD_IntBox& b : {Box(-3, 2, 1, 5, 9, 3), Box(7, 5, 3, 9, 9, 9), Box(9, 0, 0, 12, 1, 1)}) {
        QD_IntBox inclusive = b;
        const bool any = ClipInclusiveBox(size, inclusive);
        EXPECT_EQ(any ? QD_IntBox::FromInclusive(inclusive) : QD_IntBox(),
                  ClipToVolume(QD_IntBox::FromInclusive(b), size));
    }
}

TEST(IntBox, RotatedAndTransformed)
{
    const int32_t flipX[9] = {-1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(QD_IntBox::Rotated(flipX, Box(0, 0, 0, 4, 2, 1)), Box(-4, 0, 0, 0, 2, 1));
    const int32_t cycle[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};  // (x, y, z) -> (z, x, y)
    EXPECT_EQ(QD_IntBox::Rotated(cycle, Box(1, 2, 3, 4, 5, 6)), Box(3, 1, 2, 6, 4, 5));

    QD_Transform x;
    for (int i = 0; i < 9; ++i)
        x.r[i] = flipX[i];
    x.t[0] = 10, x.t[1] = -1, x.t[2] = 2;
    EXPECT_EQ(QD_IntBox::Transformed(x, Box(0, 0, 0, 4, 2, 1)), Box(6, -1, 2, 10, 1, 3));

    // The empty box (and any box empty on one axis) comes back as it was.
    QD_IntBox empty;
    EXPECT_EQ(QD_IntBox::Transformed(x, empty), empty);
    EXPECT_EQ(QD_IntBox::Rotated(flipX, empty), empty);
    EXPECT_EQ(QD_IntBox::Transformed(x, Box(0, 0, 5, 4, 2, 5)), Box(0, 0, 5, 4, 2, 5));
}

TEST(IntBox, RotatedAboutPoint)
{
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Inclusive corners in, exclusive max out.
    EXPECT_EQ(QD_IntBox::RotatedAboutPoint(identity, LRV_Vec3f(7, 7, 7), Box(1, 2, 3, 4, 5, 6)),
              Box(1, 2, 3, 5, 6, 7));

    // A 4 x 2 block turned a quarter about z around its centre stands 2 x 4.
    const float quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(QD_IntBox::RotatedAboutPoint(quarter, LRV_Vec3f(1.5f, 0.5f, 0), Box(0, 0, 0, 3, 1, 0)),
              Box(1, -1, 0, 3, 3, 1));

    // Huge and NaN results do not overflow.
    const float blowUp[9] = {1e30f, 0, 0, 0, NAN, 0, 0, 0, -1e30f};
    QD_IntBox big = QD_IntBox::RotatedAboutPoint(blowUp, LRV_Vec3f(0, 0, 0), Box(-1, 0, 1, 1, 0, 2));
    EXPECT_EQ(big.min[0], INT_MIN);
    EXPECT_EQ(big.max[0], INT_MAX);
    EXPECT_EQ(big.min[1], 0);

    QD_IntBox inverted = Box(3, 0, 0, 1, 5, 5);  // nothing in it
    EXPECT_EQ(QD_IntBox::RotatedAboutPoint(identity, LRV_Vec3f(0, 0, 0), inverted), inverted);
}

TEST(IntBox, MirrorPoints)
{
    LRV_Vec3i out[8];
    int n = MirrorPoints(LRV_Vec3i(10, 10, 10), LRV_Vec3i(1, 0, 1), LRV_Vec3i(1, 2, 3), out);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(out[0], LRV_Vec3i(1, 2, 3));
    EXPECT_EQ(out[1], LRV_Vec3i(8, 2, 3));
    EXPECT_EQ(out[2], LRV_Vec3i(1, 2, 6));
    EXPECT_EQ(out[3], LRV_Vec3i(8, 2, 6));

    EXPECT_EQ(MirrorPoints(LRV_Vec3i(4, 5, 6), LRV_Vec3i(0, 0, 0), LRV_Vec3i(1, 1, 1), out), 1);
    EXPECT_EQ(out[0], LRV_Vec3i(1, 1, 1));
    // Flags other than 0 and 1 still give at most eight points.
    ASSERT_EQ(MirrorPoints(LRV_Vec3i(4, 5, 6), LRV_Vec3i(7, -1, 2), LRV_Vec3i(0, 0, 0), out), 8);
    EXPECT_EQ(out[7], LRV_Vec3i(3, 4, 5));
}

TEST(IntBox, MirrorBoxes)
{
    QD_IntBox out[8];
    // An axis whose mirror overlaps the box merges into one range and drops its flag.
    LRV_Vec3i flags(1, 0, 0);
    ASSERT_EQ(MirrorBoxes(LRV_Vec3i(10, 10, 10), flags, Box(3, 0, 0, 6, 1, 1), out), 1);
    EXPECT_EQ(flags, LRV_Vec3i(0, 0, 0));
    EXPECT_EQ(out[0], Box(3, 0, 0, 6, 1, 1));

    flags = LRV_Vec3i(1, 0, 0);
    ASSERT_EQ(MirrorBoxes(LRV_Vec3i(10, 10, 10), flags, Box(2, 0, 0, 5, 1, 1), out), 1);
    EXPECT_EQ(out[0], Box(2, 0, 0, 7, 1, 1));

    // Separate mirrors: the box's own range first, x fastest.
    flags = LRV_Vec3i(1, 1, 0);
    ASSERT_EQ(MirrorBoxes(LRV_Vec3i(10, 8, 10), flags, Box(0, 1, 4, 2, 2, 5), out), 4);
    EXPECT_EQ(flags, LRV_Vec3i(1, 1, 0));
    EXPECT_EQ(out[0], Box(0, 1, 4, 2, 2, 5));
    EXPECT_EQ(out[1], Box(7, 1, 4, 9, 2, 5));
    EXPECT_EQ(out[2], Box(0, 5, 4, 2, 6, 5));
    EXPECT_EQ(out[3], Box(7, 5, 4, 9, 6, 5));
}

struct AnchorCase {
    int face, mode;
    QD_IntBox expected;
};

TEST(IntBox, AnchorBoxOfSize)
{
    const LRV_Vec3i size(4, 5, 3);
    // Centred: x [-2, 1], y [-2, 2], z [-1, 1].
    const AnchorCase cases[] = {
        {1, 1, Box(1, -2, -1, 4, 2, 1)},    {0, 1, Box(-4, -2, -1, -1, 2, 1)},
        {1, 0, Box(-3, -2, -1, 0, 2, 1)},   {0, 0, Box(0, -2, -1, 3, 2, 1)},
        {3, 1, Box(-2, 1, -1, 1, 5, 1)},    {4, 2, Box(-2, -2, 0, 1, 2, 2)},
        {5, 1, Box(-2, -2, 1, 1, 2, 3)},    {6, 1, Box(-2, -2, -1, 1, 2, 1)},
        {-1, 0, Box(-2, -2, -1, 1, 2, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnchorBoxOfSize(size, c.face, c.mode), c.expected) << c.face << " " << c.mode;
}

TEST(IntBox, FitSizeInBox)
{
    LRV_Vec3i newSize(4, 20, 5), enclosing;
    QD_IntBox placed;
    // x: centred on [2, 7]; y: larger than the model, starts at 0; z: pushed down from the top.
    FitSizeInBox(LRV_Vec3i(10, 10, 10), Box(2, 2, 8, 7, 7, 9), newSize, enclosing, placed);
    EXPECT_EQ(newSize, LRV_Vec3i(4, 20, 5));
    EXPECT_EQ(enclosing, LRV_Vec3i(10, 20, 10));
    EXPECT_EQ(placed, Box(3, 0, 5, 6, 19, 9));

    newSize = LRV_Vec3i(0, 300, -4);
    FitSizeInBox(LRV_Vec3i(10, 10, 10), Box(0, 0, 0, 9, 9, 9), newSize, enclosing, placed);
    EXPECT_EQ(newSize, LRV_Vec3i(1, 256, 1));
    EXPECT_EQ(enclosing, LRV_Vec3i(10, 256, 10));
    EXPECT_EQ(placed, Box(4, 0, 4, 4, 255, 4));

    // Nonsense boxes do not overflow.
    newSize = LRV_Vec3i(3, 3, 3);
    FitSizeInBox(LRV_Vec3i(10, 10, 10), QD_IntBox(), newSize, enclosing, placed);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(placed.max[i] - placed.min[i], 2);
}

}  // namespace
