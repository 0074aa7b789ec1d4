#pragma once

// The box manipulator: an axis-aligned box drawn as its twelve edges with, on
// each face, a move arrow (kind 1, moves the whole box along the face normal)
// and a resize cube (kind 2, moves that face only). The owner places it over
// its integer box before drawing, picks while hovering and turns drags into
// new integer boxes; handles keep a fixed share of the view height.
//
// Face codes: 0 -X, 1 +X, 2 -Y, 3 +Y, 4 -Z, 5 +Z (axis = code / 2, odd codes
// are the maximum side). Boxes handed to Drag have an exclusive max.

#include "base/vec.h"
#include "platform/vertex_batch.h"
#include "platform/view.h"
#include "scene/int_box.h"

class QD_BoundGizmo {
public:
    QD_BoundGizmo();
    ~QD_BoundGizmo();
    QD_BoundGizmo(const QD_BoundGizmo&) = delete;
    QD_BoundGizmo& operator=(const QD_BoundGizmo&) = delete;

    // Copies the camera and the box {min x, y, z, max x, y, z}, sets the handle
    // scale and fits the copy's depth range round the box and its handles.
    void Place(const R_View& view, const float box[6]);
    // Hover test at view coordinates uv (0..1 across the view window).
    void Pick(const LRV_Vec2f& uv);
    // Writes the box the picked handle gives at uv, starting from box; false
    // when nothing is picked, the box is empty or the cursor has no solution.
    bool Drag(const LRV_Vec2f& uv, QD_IntBox& box, const QD_IntBox& limit, const int maxSize[3], bool symmetric,
              const int divisor[3]) const;
    // Draws over the scene; hideHandles leaves only the box edges.
    void Draw(bool hideHandles);

    // The world-space pick boxes {min, max} of face f's arrow and cube.
    void ArrowPickBox(int face, float out[6]) const;
    void CubePickBox(int face, float out[6]) const;
    // Forgets the placement and the pick, which hides the gizmo.
    void Hide();

    float m_min[3];
    float m_max[3];
    float m_stemLength = 0.3f;
    float m_arrowLength = 0.5f;
    float m_handleHalfSize = 0.04f;
    float m_screenFraction = 0.5f;
    float m_scale = 1.0f;
    int m_pickedFace = -1;
    int m_pickedKind = 0;
    float m_pickPoint[3] = {0, 0, 0};
    R_View m_view;
    R_VertexBatch m_batch;
    bool m_placed = false;

private:
    // Handle pick box along the face axis from dist0 to dist1 handle units.
    void HandleBox(int face, float dist0, float dist1, float out[6]) const;
    void DrawGeometry(bool hideHandles);
};
