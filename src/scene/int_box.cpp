/*
 * Does the arithmetic on integer boxes: joining, clipping, turning, mirroring, anchoring and
 * resizing. The functions share no state but differ in whether max belongs to the box, so a result
 * must go to one that reads max the same way; FromInclusive converts from inclusive to exclusive.
 * Translated and mirrored coordinates are formed in int64_t and then saturated to 32 bits. The
 * default box, with min above max, serves both as the empty result and as the start value for
 * growing a box corner by corner.
 */
#include "scene/int_box.h"

#include <algorithm>
#include <cmath>

namespace {

// Truncation toward zero of a float that may be out of range or NaN.
int64_t TruncateToInt(float v)
{
    if (std::isnan(v))
        return 0;
    // Clamp before the cast, which is undefined for values out of range. The int64_t result lets
    // the caller add 1 at INT32_MAX without overflow.
    double d = std::trunc(double(v));
    return int64_t(std::clamp(d, double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

void ExtendBox(QD_IntBox& box, const QD_IntBox& other)
{
    for (int i = 0; i < 3; ++i) {
        box.min[i] = std::min(box.min[i], other.min[i]);
        box.max[i] = std::max(box.max[i], other.max[i]);
    }
}

QD_IntBox ClipToVolume(const QD_IntBox& box, const LRV_Vec3i& size)
{
    QD_IntBox out;
    for (int i = 0; i < 3; ++i) {
        out.min[i] = std::max(box.min[i], 0);
        out.max[i] = std::min(box.max[i], size[i]);
    }
    // Leftovers without cells are replaced by the default box: 5..8 clipped to size 4 leaves min 5
    // and max 4, which would still stretch another box in ExtendBox.
    return out.IsValid() ? out : QD_IntBox();
}

bool QD_IntBox::IsValid() const
{
    return min[0] < max[0] && min[1] < max[1] && min[2] < max[2];
}

bool QD_IntBox::IsEmptyInclusive() const
{
    return min[0] > max[0] || min[1] > max[1] || min[2] > max[2];
}

bool QD_IntBox::Intersects(const QD_IntBox& other) const
{
    // The overlap runs from the larger min to the smaller max, so boxes that only touch, [0, 4)
    // and [4, 8), don't intersect.
    for (int i = 0; i < 3; ++i)
        if (std::max(min[i], other.min[i]) >= std::min(max[i], other.max[i]))
            return false;
    return true;
}

QD_IntBox QD_IntBox::FromInclusive(const QD_IntBox& box)
{
    if (box.IsEmptyInclusive())
        return QD_IntBox();
    QD_IntBox out = box;
    for (int i = 0; i < 3; ++i)
        out.max[i] = box.max[i] == INT_MAX ? INT_MAX : box.max[i] + 1;
    return out;
}

LRV_Vec3i QD_IntBox::GetCenter() const
{
    LRV_Vec3i c;
    // The difference needs 64 bits, since max - min can exceed the int32 range. [0, 5) gives 2,
    // and the default empty box gives 0.
    for (int i = 0; i < 3; ++i)
        c[i] = SaturateToInt32((int64_t(max[i]) - min[i]) / 2 + min[i]);
    return c;
}

QD_IntBox QD_IntBox::Rotated(const int32_t r[9], const QD_IntBox& box)
{
    if (box.IsEmpty())
        return box;
    QD_IntBox out;
    for (int i = 0; i < 3; ++i) {
        int64_t lo = 0, hi = 0;
        // Two opposite corners suffice only while each row of r has a single non-zero entry, as in
        // quarter turns; with mixed signs in a row the extremes can lie at other corners.
        for (int k = 0; k < 3; ++k) {
            lo += int64_t(r[3 * i + k]) * box.min[k];
            hi += int64_t(r[3 * i + k]) * box.max[k];
        }
        if (hi < lo)
            std::swap(lo, hi);
        out.min[i] = SaturateToInt32(lo);
        out.max[i] = SaturateToInt32(hi);
    }
    return out;
}

QD_IntBox QD_IntBox::Transformed(const QD_Transform& x, const QD_IntBox& box)
{
    if (box.IsEmpty())
        return box;
    QD_IntBox out = Rotated(x.r, box);
    // The translation comes after the rotation, so x.t is in the rotated frame.
    for (int i = 0; i < 3; ++i) {
        out.min[i] = SaturateToInt32(int64_t(out.min[i]) + x.t[i]);
        out.max[i] = SaturateToInt32(int64_t(out.max[i]) + x.t[i]);
    }
    return out;
}

QD_IntBox QD_IntBox::RotatedAboutPoint(const float m[9], const LRV_Vec3f& c, const QD_IntBox& box)
{
    if (box.IsEmptyInclusive())
        return box;
    QD_IntBox out;
    for (int corner = 0; corner < 8; ++corner) {
        LRV_Vec3f d;
        // Bit k of corner picks max or min on axis k: corner 5 (binary 101) takes max x, min y and
        // max z.
        for (int k = 0; k < 3; ++k)
            d[k] = float((corner >> k) & 1 ? box.max[k] : box.min[k]) - c[k];
        for (int i = 0; i < 3; ++i) {
            float p = c[i] + (m[3 * i] * d[0] + m[3 * i + 1] * d[1] + m[3 * i + 2] * d[2]);
            int64_t q = TruncateToInt(p);
            out.min[i] = SaturateToInt32(std::min<int64_t>(out.min[i], q));
            // The turned corner is itself a cell of the box, so the exclusive max lies one past
            // it.
            out.max[i] = SaturateToInt32(std::max<int64_t>(out.max[i], q + 1));
        }
    }
    return out;
}

bool ClipInclusiveBox(const LRV_Vec3i& size, QD_IntBox& box)
{
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        box.min[i] = std::max(box.min[i], 0);
        box.max[i] = std::min(box.max[i], size[i] - 1);
        // The loop carries on after a failure, so the remaining axes are clipped and written back
        // even when the result is false.
        if (box.min[i] > box.max[i])
            ok = false;
    }
    return ok;
}

int MirrorPoints(const LRV_Vec3i& size, const LRV_Vec3i& flags, const LRV_Vec3i& point, LRV_Vec3i out[8])
{
    int32_t choice[3][2];
    int n[3];
    for (int i = 0; i < 3; ++i) {
        choice[i][0] = point[i];
        // In size 10, 3 maps to 6. In size 5, 2 maps to itself, and the same point is then listed
        // twice.
        choice[i][1] = SaturateToInt32(int64_t(size[i]) - 1 - point[i]);
        n[i] = flags[i] != 0 ? 2 : 1;
    }
    int count = 0;
    for (int z = 0; z < n[2]; ++z)
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x)
                out[count++] = LRV_Vec3i(choice[0][x], choice[1][y], choice[2][z]);
    return count;
}

int MirrorBoxes(const LRV_Vec3i& size, LRV_Vec3i& flags, const QD_IntBox& box, QD_IntBox out[8])
{
    int32_t lo[3][2], hi[3][2];
    int n[3];
    for (int i = 0; i < 3; ++i) {
        // Mirroring reverses the order, so the box's max yields the mirror's low end and its min
        // the high end.
        int32_t mirrorLo = SaturateToInt32(int64_t(size[i]) - 1 - box.max[i]);
        int32_t mirrorHi = SaturateToInt32(int64_t(size[i]) - 1 - box.min[i]);
        lo[i][0] = box.min[i];
        hi[i][0] = box.max[i];
        lo[i][1] = mirrorLo;
        hi[i][1] = mirrorHi;
        n[i] = 1;
        if (flags[i] == 0)
            continue;
        // In size 10, 3..5 mirrors to 4..6, so one range 3..6 replaces both and the cleared flag
        // tells the caller that this axis is already covered. 2..4 mirrors to 5..7, which only
        // adjoins it, and stays two ranges.
        if (box.max[i] >= mirrorLo && mirrorHi >= box.min[i]) {
            flags[i] = 0;
            lo[i][0] = std::min(mirrorLo, box.min[i]);
            hi[i][0] = std::max(box.max[i], mirrorHi);
        } else {
            n[i] = 2;
        }
    }
    int count = 0;
    for (int z = 0; z < n[2]; ++z)
        for (int y = 0; y < n[1]; ++y)
            for (int x = 0; x < n[0]; ++x) {
                QD_IntBox& b = out[count++];
                const int pick[3] = {x, y, z};
                for (int i = 0; i < 3; ++i) {
                    b.min[i] = lo[i][pick[i]];
                    b.max[i] = hi[i][pick[i]];
                }
            }
    return count;
}

QD_IntBox AnchorBoxOfSize(const LRV_Vec3i& size, int face, int mode)
{
    QD_IntBox box;
    for (int i = 0; i < 3; ++i) {
        // Even sizes reach one cell further on the negative side: 4 gives -2..1, while 5 gives
        // -2..2.
        int64_t s = size[i];
        box.min[i] = SaturateToInt32(-(s / 2));
        box.max[i] = SaturateToInt32(s - s / 2 - 1);
    }
    if (face < 0 || face > 5)
        return box;
    int k = face >> 1;
    bool positive = (face & 1) != 0;
    int64_t s = size[k];
    int64_t lo, hi;
    // For size 4 on a positive face, mode 1 gives 1..4 and other modes give -3..0; a negative face
    // gives -4..-1 and 0..3.
    if (mode == 1) {
        lo = positive ? 1 : -s;
        hi = positive ? s : -1;
    } else {
        lo = positive ? -(s - 1) : 0;
        hi = positive ? 0 : s - 1;
    }
    box.min[k] = SaturateToInt32(lo);
    box.max[k] = SaturateToInt32(hi);
    return box;
}

void FitSizeInBox(const LRV_Vec3i& oldSize, const QD_IntBox& oldBox, LRV_Vec3i& newSize, LRV_Vec3i& enclosingSize,
                  QD_IntBox& newBox)
{
    for (int i = 0; i < 3; ++i) {
        int64_t n = std::clamp(newSize[i], 1, 256);
        newSize[i] = int(n);
        int64_t enclosing = std::max<int64_t>(oldSize[i], n);
        enclosingSize[i] = SaturateToInt32(enclosing);
        int64_t m = oldBox.min[i], M = oldBox.max[i];
        // Centre first, then push back from the far end. With old size 10, old box 6..9 and new
        // size 6, c is 7 and the block 5..10; over is 1, which moves it to 4..9.
        int64_t c = m + (M - m) / 2;
        int64_t lo = c - (n - 1) / 2;
        int64_t hi = lo + n - 1;
        int64_t over = std::max<int64_t>(0, hi - enclosing + 1);
        lo -= over;
        hi -= over;
        // The low end is corrected last. This can't break the upper limit, because enclosing is at
        // least n: old box 0..1 with n = 4 gives -1..2, then 0..3.
        if (lo <= 0) {
            lo = 0;
            hi = n - 1;
        }
        newBox.min[i] = SaturateToInt32(lo);
        newBox.max[i] = SaturateToInt32(hi);
    }
}
