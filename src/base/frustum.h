#pragma once

// The selection and culling volume of a view, filled by R_View::GetFrustum.
// Its layout is 97 floats followed by the orthographic flag.

#include "base/vec.h"

struct LRV_Frustum {
    // The centre ray of the view.
    LRV_Vec3f origin;
    LRV_Vec3f dir;
    // The view basis rows X, Y, Z.
    LRV_Vec3f basis[3];
    // Orthographic: {dot(basis i, origin), half extent i} per view axis.
    // Perspective: {eye coordinate i, class i} per world axis, where the class
    // says how component i of the four corner directions is signed:
    // 0 all zero, -1 none positive, 1 none negative, 2 both signs.
    float axisPairs[3][2];
    // Side planes {nx, ny, nz, d} with unit normals; n.p + d > 0 is outside.
    // In order bottom, right, top, left.
    float planes[4][4];
    // Cross-axis normals and their {offset, half width}; the orthographic test
    // reads the first three (world axis x view direction).
    LRV_Vec3f crossAxes[12];
    float crossPairs[12][2];
    bool orthographic = false;

    LRV_Frustum();

    // Both take the box as centre and half extents. Depth is not tested.
    bool OverlapsBoxOrtho(const LRV_Vec3f& centre, const LRV_Vec3f& half) const;
    bool OverlapsBoxPerspective(const LRV_Vec3f& centre, const LRV_Vec3f& half) const;
    // Picks the test by the orthographic flag.
    bool OverlapsBox(const LRV_Vec3f& centre, const LRV_Vec3f& half) const
    {
        return orthographic ? OverlapsBoxOrtho(centre, half) : OverlapsBoxPerspective(centre, half);
    }
};
