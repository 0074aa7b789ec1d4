#pragma once

// The slice table of a shape model's render cache (sliceRects): for each
// face direction k (-X, +X, -Y, +Y, -Z, +Z) in turn, one entry per slice
// along the direction's normal, 2 * (x + y + z) entries in all, so that a
// small model's table is as small as the model.

#include "base/vec.h"

inline int SliceCount(const LRV_Vec3i& size)
{
    return 2 * (size[0] + size[1] + size[2]);
}

// Where slice c of direction k sits in the table.
inline int SliceIndex(const LRV_Vec3i& size, int k, int c)
{
    int at = c;
    for (int j = 0; j < k; ++j)
        at += size[j >> 1];
    return at;
}
