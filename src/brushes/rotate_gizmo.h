#pragma once

// The rotation manipulator: rings about the local x, y and z axes of the
// current rotation, a larger ring facing the camera and, inside them, a
// trackball (free rotation). A drag becomes a whole-degree angle snapped to a
// step and a new rotation matrix. The owner writes the placement (rotation,
// centre, radius and camera copy) directly and hides the gizmo by clearing
// m_placed and setting m_picked to -1.

#include "base/vec.h"
#include "platform/vertex_batch.h"
#include "platform/view.h"

class QD_RotateGizmo {
public:
    // What a press grabbed.
    enum { kNone = -1, kRingX = 0, kRingY = 1, kRingZ = 2, kViewRing = 3, kFree = 4 };

    QD_RotateGizmo();
    ~QD_RotateGizmo();
    QD_RotateGizmo(const QD_RotateGizmo&) = delete;
    QD_RotateGizmo& operator=(const QD_RotateGizmo&) = delete;

    // Placement over the camera: the radius keeps a fixed share of the view
    // height at the centre's depth; the copy's depth range is fitted round it.
    void Place(const R_View& view, const LRV_Mat3& rotation, const LRV_Vec3f& centre);
    // Hover test at view coordinates uv (0..1 across the view window).
    void Pick(const LRV_Vec2f& uv);
    // rotation holds the rotation at the press on entry and the new rotation
    // on success; angle gets the swept whole degrees, a multiple of step.
    // False when nothing is picked, the cursor has no solution or the turn
    // axis degenerates (the cursor back on the grab point).
    bool Drag(LRV_Mat3& rotation, int& angle, const LRV_Vec2f& uv, int step) const;
    void Draw(const LRV_Mat3& startRotation, bool dragging);

    LRV_Mat3 m_rotation;
    float m_centre[3] = {0, 0, 0};
    float m_radius = 0.0f;
    float m_screenFraction = 0.7f;
    float m_viewRingRatio = 1.2f;
    float m_tolerance = 0.05f;
    int m_picked = kNone;
    float m_pickDir[3] = {0, 0, 0};
    bool m_placed = true;
    R_View m_view;
    R_VertexBatch m_batch;
    float m_cosSin[361][2];

private:
    // The camera ray at uv in the frame of rotation m about the centre; v is
    // the camera's axisZ in that frame.
    void LocalRay(const LRV_Mat3& m, const LRV_Vec2f& uv, LRV_Vec3f& origin, LRV_Vec3f& dir, LRV_Vec3f& v) const;
    void DrawGeometry(const LRV_Mat3& startRotation, bool spokes);
};
