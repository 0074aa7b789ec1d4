/*
 * Builds boxes from corners or six plain ints, and writes, reads and counts volume cells by
 * coordinate, with 0 as the empty cell.
 */
#pragma once

// Small set-up shared by the volume, brush, box and scene-graph tests.

#include <cstdint>

#include "base/vec.h"
#include "scene/int_box.h"
#include "scene/volume.h"

inline QD_IntBox Box(LRV_Vec3i lo, LRV_Vec3i hi)
{
    return QD_IntBox(lo, hi);
}

inline QD_IntBox Box(int x0, int y0, int z0, int x1, int y1, int z1)
{
    return QD_IntBox(LRV_Vec3i(x0, y0, z0), LRV_Vec3i(x1, y1, z1));
}

inline int CountFilled(const QD_Volume& v)
{
    int n = 0;
    for (uint8_t c : v.cells)
        n += c != 0;
    return n;
}

// c is narrowed to eight bits, so 256 would be passed on as 0.
inline void Put(QD_Volume& v, int x, int y, int z, int c)
{
    v.Set(LRV_Vec3i(x, y, z), uint8_t(c));
}

inline uint8_t Cell(const QD_Volume& v, int x, int y, int z)
{
    return v.Get(LRV_Vec3i(x, y, z));
}
