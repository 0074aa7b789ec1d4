#pragma once

// Segment clipping and line rasterising on the integer grid.

#include "base/array.h"
#include "base/vec.h"

// Clips the segment a-b to the rectangle {x0, y0, x1, y1}: first on x, then on
// y, moving an endpoint that lies outside onto the rectangle's edge (its
// truncated coordinate; the other coordinate floored). False, with a and b
// unchanged, when both endpoints lie beyond the same edge.
bool ClipSegment2D(const float rect[4], LRV_Vec2i& a, LRV_Vec2i& b);

// Appends the points from a to b, both included: one per step of the major
// axis (x on a tie), the minor coordinate rounded to nearest.
void RasterizeLine2D(LRV_Vec2i a, LRV_Vec2i b, LRV_Array<LRV_Vec2i>& out);

// Appends the cells from a to b, both included, one per step of the major
// axis, starting from the end with the smaller major coordinate.
void RasterizeLine3D(LRV_Vec3i a, LRV_Vec3i b, LRV_Array<LRV_Vec3i>& out);
