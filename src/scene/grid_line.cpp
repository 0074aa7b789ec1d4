/*
 * Cuts 2D segments to a float rectangle and turns 2D and 3D segments into runs of grid points.
 * Clipping works in double, x before y, and the y cut starts from the endpoints the x cut has
 * moved. Both rasterisers step one cell at a time along the axis with the largest difference and
 * compute the other coordinates afresh from the start point in int64_t, so no error builds up
 * along a line. They append to the caller's array without clearing it.
 */
#include "scene/grid_line.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <utility>

namespace {

// floor(num / den) for den > 0.
int64_t FloorDiv(int64_t num, int64_t den)
{
    // Integer division truncates toward zero, so a negative inexact quotient needs one less: -7 /
    // 2 gives -3 and becomes -4.
    int64_t q = num / den;
    return (num % den != 0 && num < 0) ? q - 1 : q;
}

// Nearest grid coordinate of start + delta * step / steps (steps > 0), halves rounded up.
int Interpolate(int64_t start, int64_t delta, int64_t step, int64_t steps)
{
    return int(FloorDiv(2 * start * steps + 2 * delta * step + steps, 2 * steps));
}

// A float coordinate made an int: truncated toward zero (floored when asked),
// clamped to the int range, NaN as 0.
int ToInt(double v, bool floorIt)
{
    if (std::isnan(v))
        return 0;
    v = floorIt ? std::floor(v) : std::trunc(v);
    if (v <= double(INT_MIN))
        return INT_MIN;
    if (v >= double(INT_MAX))
        return INT_MAX;
    return int(v);
}

// Moves whichever endpoint lies beyond the edge at `edge` on `axis` onto it.
// Returns false when both lie beyond it.
bool ClipAxis(int axis, double lo, double hi, LRV_Vec2i& a, LRV_Vec2i& b)
{
    const int other = 1 - axis;
    for (int pass = 0; pass < 2; ++pass) {
        const double edge = pass == 0 ? lo : hi;
        auto beyond = [&](const LRV_Vec2i& p) { return pass == 0 ? double(p[axis]) < lo : double(p[axis]) > hi; };
        bool aOut = beyond(a), bOut = beyond(b);
        if (aOut && bOut)
            return false;
        if (!aOut && !bOut)
            continue;
        int e = ToInt(edge, false);
        // Exactly one endpoint is beyond the edge here, so the two differ on this axis and the
        // divisor is not zero.
        double t = (double(e) - a[axis]) / (double(b[axis]) - a[axis]);
        int o = ToInt(t * (double(b[other]) - a[other]) + a[other], true);
        LRV_Vec2i& p = aOut ? a : b;
        p[axis] = e;
        p[other] = o;
    }
    return true;
}

}  // namespace

bool ClipSegment2D(const float rect[4], LRV_Vec2i& a, LRV_Vec2i& b)
{
    // Work on copies, because the y cut can still fail after the x cut has moved a point. With the
    // rectangle 0..10 on both axes, (-4, 1)-(4, -7) passes the first test, becomes (0, -3)-(4, -7)
    // and is then rejected.
    LRV_Vec2i ca = a, cb = b;
    // Both beyond one edge: reject before anything moves.
    for (int axis = 0; axis < 2; ++axis) {
        double lo = rect[axis], hi = rect[2 + axis];
        if ((ca[axis] < lo && cb[axis] < lo) || (ca[axis] > hi && cb[axis] > hi))
            return false;
    }
    if (!ClipAxis(0, rect[0], rect[2], ca, cb) || !ClipAxis(1, rect[1], rect[3], ca, cb))
        return false;
    a = ca;
    b = cb;
    return true;
}

void RasterizeLine2D(LRV_Vec2i a, LRV_Vec2i b, LRV_Array<LRV_Vec2i>& out)
{
    int64_t dx = int64_t(b[0]) - a[0], dy = int64_t(b[1]) - a[1];
    const int major = std::llabs(dx) >= std::llabs(dy) ? 0 : 1;
    const int minor = 1 - major;
    const int64_t n = major == 0 ? dx : dy;
    const int64_t minorDelta = major == 0 ? dy : dx;
    const int64_t steps = std::llabs(n);
    const int64_t dir = n < 0 ? -1 : 1;
    // No steps on the major axis means a equals b; leave before Interpolate would divide by zero.
    if (steps == 0) {
        out.Push(a);
        return;
    }
    out.Reserve(int(std::min<int64_t>(int64_t(out.count) + steps + 1, INT_MAX)));
    // From (0, 0) to (4, 2), y is floor((4 * i + 4) / 8), which gives 0, 1, 1, 2, 2.
    for (int64_t i = 0; i <= steps; ++i) {
        LRV_Vec2i p;
        p[major] = int(a[major] + dir * i);
        p[minor] = Interpolate(a[minor], minorDelta, i, steps);
        out.Push(p);
    }
}

void RasterizeLine3D(LRV_Vec3i a, LRV_Vec3i b, LRV_Array<LRV_Vec3i>& out)
{
    int64_t d[3] = {int64_t(b[0]) - a[0], int64_t(b[1]) - a[1], int64_t(b[2]) - a[2]};
    // Ties go to z first, then x; y is major only when strictly longer than both. Differences (3,
    // 3, 1) pick x and (2, 3, 3) pick z.
    const int64_t g = std::llabs(d[2]) < std::llabs(d[0]) ? d[0] : d[2];
    int major;
    if (std::llabs(g) < std::llabs(d[1]))
        major = 1;
    else if (std::llabs(d[2]) < std::llabs(d[0]))
        major = 0;
    else
        major = 2;
    // Walk upward on the major axis: a line from x = 5 to x = 2 is listed as 2, 3, 4, 5, so
    // callers can't rely on a coming first.
    if (d[major] < 0) {
        std::swap(a, b);
        for (int64_t& v : d)
            v = -v;
    }
    const int m1 = (major + 1) % 3, m2 = (major + 2) % 3;
    const int64_t steps = d[major];
    if (steps == 0) {
        out.Push(a);
        return;
    }
    out.Reserve(int(std::min<int64_t>(int64_t(out.count) + steps + 1, INT_MAX)));
    for (int64_t i = 0; i <= steps; ++i) {
        LRV_Vec3i p;
        p[major] = int(a[major] + i);
        p[m1] = Interpolate(a[m1], d[m1], i, steps);
        p[m2] = Interpolate(a[m2], d[m2], i, steps);
        out.Push(p);
    }
}
