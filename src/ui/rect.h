#pragma once

// Rectangle helpers of the toolkit. UI rectangles are in points with y
// growing upward; {x0, y0, x1, y1} has its top edge at y1.

#include <algorithm>

#include "base/vec.h"

// Empty when it has no width or no height.
inline bool UI_RectIsEmpty(const LRV_Rect& r)
{
    return !(r.x0 < r.x1) || !(r.y0 < r.y1);
}

// The common part of two rectangles; may come out empty (x0 >= x1 or y0 >= y1).
inline LRV_Rect UI_IntersectRect(const LRV_Rect& a, const LRV_Rect& b)
{
    return LRV_Rect{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Edges included.
inline bool UI_RectContains(const LRV_Rect& r, const LRV_Vec2f& p)
{
    return r.x0 <= p.x() && p.x() <= r.x1 && r.y0 <= p.y() && p.y() <= r.y1;
}
