#pragma once

// Where the scene view's camera may go so that the scene stays in sight,
// whatever moved it (the wheel, keys, a drag, a typed "cam" line, a camera
// read from a file): its distance (the orbit radius, or the height of an
// orthographic view) is at most ten times the scene's size, so the scene
// never shrinks to nothing; and the point it looks at (the focus) stays on
// the scene's box, or beside it by at most half the view's height there, so
// the scene never leaves the view (and a cell seen beside it, which a focus
// click takes, may be looked at). An empty scene counts as the
// cube from -20 to 20, and a scene as at least 40 across.

#include "base/vec.h"
#include "platform/orbit_camera.h"

struct QD_IntBox;
class QD_SceneDocument;

struct QD_CameraReach {
    // The box of the document's scene (the size box of its root's content).
    explicit QD_CameraReach(const QD_SceneDocument& doc);
    explicit QD_CameraReach(const QD_IntBox& sceneBox);

    // The farthest the camera's distance goes: the orbit radius of a
    // perspective or free camera, twice the half height of an orthographic
    // view.
    float Reach() const { return m_reach; }
    // How far the focus may lie beside the scene's box on each axis: half
    // the view's height at the focus (the camera's distance as it stands).
    float Room(const R_OrbitCamera& c) const;
    // The least and most a focus coordinate may be (axis 0..2).
    float FocusLeast(const R_OrbitCamera& c, int axis) const { return m_lo[axis] - Room(c); }
    float FocusMost(const R_OrbitCamera& c, int axis) const { return m_hi[axis] + Room(c); }
    // The share (0 to 1) of a move d of the focus that keeps it where it may
    // lie (or no farther out than it is already).
    float ShareOfMove(const R_OrbitCamera& c, const LRV_Vec3f& d) const;
    // The camera held within: its distance first, then its focus (the eye
    // follows, keeping its distance and direction). True when it changed.
    bool Hold(R_OrbitCamera& c) const;

private:
    LRV_Vec3f m_lo, m_hi;
    float m_reach = 0;
};
