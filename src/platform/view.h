#pragma once

// The camera record of every 3D and 2D pass: a position, an orthonormal basis
// and a view volume given as a centre and half extents in view space.
//
// The view looks along -axisZ; axisX points right and axisY up on screen.
// centre.z is the distance along -axisZ of the middle of the depth range and
// halfExtent.z half that range (near = centre.z - halfExtent.z).
// Orthographic: centre.xy and halfExtent.xy are lengths in the view plane.
// Perspective: they are slopes at unit distance; a symmetric view has
// centre.xy = 0 and halfExtent.y = tan(fov / 2).
// No GL state is held here: passes upload the two matrices themselves.

#include "base/frustum.h"
#include "base/vec.h"

struct R_View {
    LRV_Vec3f position;
    LRV_Vec3f axisX{1.0f, 0.0f, 0.0f};
    LRV_Vec3f axisY{0.0f, 1.0f, 0.0f};
    LRV_Vec3f axisZ{0.0f, 0.0f, 1.0f};
    LRV_Vec3f centre;
    LRV_Vec3f halfExtent{1.0f, 1.0f, 1.0f};
    bool orthographic = true;

    // A view with no width or height (a minimised window, an empty layout
    // rectangle) shows nothing; callers skip drawing and picking through it.
    bool IsEmpty() const { return !(halfExtent[0] > 0.0f && halfExtent[1] > 0.0f); }

    // Orthographic view of a 2D rectangle, identity basis, depth [-1, 1].
    void InitFromRect(const LRV_Rect& r);
    // Fits the depth range to the world box {min x, y, z, max x, y, z}.
    // Perspective keeps near >= 0.1 and a range of at least 10.
    void FitDepthToBox(const float box[6]);
    // Narrows the view to r, given in 0..1 of the view window (0, 0 at the left
    // bottom); r is overwritten with the same rectangle in view coordinates.
    void ZoomToRect(LRV_Rect& r);

    // Row-major matrices. A zero (or vanishingly small) half extent gives zero
    // scale on that axis and any element that would overflow is 0, so the
    // projection stays finite even for an empty or degenerate view.
    void GetProjectionMatrix(LRV_Mat4& out) const;
    void GetViewMatrix(LRV_Mat4& out) const;
    // Ray through the view point uv (0..1 across the view window). The
    // perspective direction is not normalised: its component along -axisZ is 1,
    // so t along it is view depth.
    void GetRay(LRV_Ray& out, const LRV_Vec2f& uv) const;
    void GetFrustum(LRV_Frustum& out) const;
};
