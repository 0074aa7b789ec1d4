#pragma once

// What the scene renderer reads from the GL matrices, viewport and depth
// state in force: the way from window coordinates back into an instance's
// cells (for rays cast per sample), and the eye (its place or direction, its
// near plane, and whether the depth test keeps what lies nearer) for drawing
// nearest first and leaving out the face directions that turn away.

#include <array>

#include "base/vec.h"
#include "render/scene_instance.h"

// From window coordinates (x, y in pixels, z as the normalised device depth)
// to world units. Column-major, in doubles until handed over.
struct QD_WindowToWorld {
    double m[16];

    // c = a * b, column-major 4 x 4.
    static void Multiply(const double* a, const double* b, double* c);
    // The inverse by Gauss-Jordan elimination with partial pivoting;
    // false for a singular matrix.
    static bool Invert(const double* in, double* out);
    // On into the cells of the instance (column-major, as GL takes it).
    std::array<float, 16> ToCells(const QD_SceneInstance& in) const;
};

// For the matrices and viewport in force; all zero when they cannot be
// inverted.
QD_WindowToWorld CurrentWindowToWorld();

struct QD_ViewEye {
    float mv[16];
    bool orthographic = false;
    float eye[3] = {0, 0, 0}; // the place, or the direction looked along
    float nearDepth = 0;
    bool nearerWins = false;

    // The depth of a world point in front of the eye.
    float Depth(const float p[3]) const { return -(mv[2] * p[0] + mv[6] * p[1] + mv[10] * p[2] + mv[14]); }
    // The corner c (bit i: max on axis i) of the instance's box.
    static void Corner(const QD_SceneInstance& in, const LRV_Vec3i& size, int c, float out[3]);
    // The squared distance from the eye to the centre of the instance's box;
    // for an orthographic projection its depth.
    float Distance(const QD_SceneInstance& in, const LRV_Vec3i& size) const;
    // Bit k set for the face directions of the instance that may face the
    // eye; a direction whose every face turns away is left out, but only
    // while the whole box lies beyond the near plane and the depth test
    // keeps what lies nearer (else its inside may show); otherwise all six.
    int FacingDirections(const QD_SceneInstance& in, const LRV_Vec3i& size) const;
};

// The eye of the matrices and depth state in force.
QD_ViewEye CurrentViewEye();
