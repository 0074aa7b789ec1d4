#pragma once

// The rotation manipulator of the world-editor brushes: three rings about the
// local x, y and z axes of an orientation, centred on a point, with a radius
// that keeps a fixed share of the view height. A ring not under drag shows the
// quarter facing the camera; the ring under drag shows whole. A drag around
// the picked ring becomes a signed angle (degrees) snapped to a step, the
// ring's world axis and the matching turn. All lengths are world cells; the
// ring radius is m_scale.

#include "base/vec.h"
#include "platform/vertex_batch.h"
#include "platform/view.h"

class QD_ObjectRotateGizmo {
public:
    QD_ObjectRotateGizmo();
    QD_ObjectRotateGizmo(const QD_ObjectRotateGizmo&) = delete;
    QD_ObjectRotateGizmo& operator=(const QD_ObjectRotateGizmo&) = delete;

    // rotation: 3x3 by rows. Changes nothing while a drag runs.
    void Place(const R_View& camera, const float position[3], const float rotation[9]);
    // uv: 0..1 across the owning view's frame. True when a ring is picked.
    bool Pick(const LRV_Vec2f& uv);
    // True when the cursor gives a point on the picked ring and the
    // orientation changed; angle in degrees (a multiple of step when step > 0),
    // axisOut the ring's world axis, matrixOut the turn alone.
    bool Drag(const LRV_Vec2f& uv, float axisOut[3], float& angle, float matrixOut[9], float step);
    // The rings under the model-view matrix the owner set up (translated to
    // the centre and scaled by m_scale).
    void Draw();

    float m_position[3] = {0, 0, 0};
    float m_rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float m_baseRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int m_pickedAxis = -1;
    bool m_visible = true;
    bool m_dragging = false;
    float m_grabDirection[3] = {0, 0, 0};
    int m_cameraSide = 0;
    int m_rings = -1;
    int m_requestedRings = -1;
    R_View m_view;
    float m_scale = 0.0f;
    float m_screenFraction = 0.25f;
    float m_sphereMargin = 0.06f;
    float m_tolerance = 0.04f;
    R_VertexBatch m_batch; // its storage is freed by the owner

private:
    void LocalRay(const LRV_Vec2f& uv, LRV_Vec3f& o, LRV_Vec3f& d) const;
    // The point lies on (or within the tolerance of) the camera-facing
    // quarter of ring i.
    bool FacesCamera(int ring, const LRV_Vec3f& p) const;
};
