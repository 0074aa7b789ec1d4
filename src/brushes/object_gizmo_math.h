#pragma once

// Small frame helpers of the world-editor manipulators: 3x3 matrices stored
// by rows as plain float[9], applied to vectors directly or transposed.

#include "base/vec.h"

// m v
inline LRV_Vec3f FrameApply(const float m[9], const LRV_Vec3f& v)
{
    return LRV_Vec3f(m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
                     m[6] * v[0] + m[7] * v[1] + m[8] * v[2]);
}

// mᵀ v: the world vector v in the frame whose axes are m's columns.
inline LRV_Vec3f FrameLocal(const float m[9], const LRV_Vec3f& v)
{
    return LRV_Vec3f(m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
                     m[2] * v[0] + m[5] * v[1] + m[8] * v[2]);
}

inline LRV_Vec3f FromFloats(const float p[3]) { return LRV_Vec3f(p[0], p[1], p[2]); }

// Bits 1, 2, 4 for the local axes whose positive side holds the camera: c is
// the camera direction (or offset) in the local frame.
inline int CameraSideBits(const LRV_Vec3f& c)
{
    return (c[0] > -0.001f ? 1 : 0) | (c[1] > -0.001f ? 2 : 0) | (c[2] > -0.001f ? 4 : 0);
}
