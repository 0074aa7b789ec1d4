#pragma once

// The move manipulator of the world-editor brushes: at a point with an
// orientation, an arrow along each local axis (shaft and head on the positive
// side, a lone head on the negative side), a small square in each axis plane
// on the camera's side and a sphere at the centre. It keeps a constant size
// on screen, hides handles seen edge-on, picks the handle under the cursor and
// turns a drag into a world offset along an axis, within an axis plane or
// within the view plane. Lengths of the handles are in units of m_scale world
// cells.

#include <cstdint>

#include "base/vec.h"
#include "platform/vertex_batch.h"
#include "platform/view.h"

class QD_TranslateGizmo {
public:
    // What m_pickedKind holds.
    enum { kNothing = 0, kCentre = 1, kArrow = 2, kNegativeHead = 3, kSquare = 4 };
    // m_handles bits: positive arrows, negative heads, squares (by normal), centre.
    enum : uint16_t {
        kArrowX = 0x1, kArrowY = 0x2, kArrowZ = 0x4,
        kHeadX = 0x8, kHeadY = 0x10, kHeadZ = 0x20,
        kSquareZ = 0x40, kSquareX = 0x80, kSquareY = 0x100,
        kCentreBit = 0x200,
    };

    QD_TranslateGizmo();
    ~QD_TranslateGizmo();
    QD_TranslateGizmo(const QD_TranslateGizmo&) = delete;
    QD_TranslateGizmo& operator=(const QD_TranslateGizmo&) = delete;

    // rotation: 3x3 by rows; a local point q is drawn at rotation q + position.
    void Place(const R_View& camera, const float position[3], const float rotation[9]);
    // uv: 0..1 across the owning view's frame. True when a handle is picked.
    bool Pick(const LRV_Vec2f& uv);
    // The world offset from the grab point to where the cursor points now,
    // for the picked handle; false when nothing is picked or no solution.
    bool Drag(const LRV_Vec2f& uv, float offset[3]);
    // box {min x, y, z, max x, y, z}: the region the depth range must cover.
    void Draw(const float box[6]);
    // The handles in local handle space under the current matrices.
    void DrawGeometry();

    float m_position[3] = {0, 0, 0};
    float m_current[3] = {0, 0, 0};
    float m_rotation[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    float m_headStart = 0.44f;
    float m_tipLength = 0.62f;
    float m_halfWidth = 0.02f;
    float m_planeHalf = 0.04f;
    float m_screenFraction = 0.8f;
    float m_scale = 1.0f;
    int m_pickedAxis = -1;
    int m_pickedKind = kNothing;
    float m_grabPoint[3] = {0, 0, 0};
    uint16_t m_handles = 0xFFFF;
    R_View m_view;
    R_VertexBatch m_planeBatch;
    R_VertexBatch m_sphereBatch;
    bool m_visible = true;
    bool m_dragging = false;
    int m_cameraSide = 0;

private:
    float ScaleAt(const float p[3]) const;
    // The ray at uv in the local frame about centre.
    void LocalRay(const LRV_Vec2f& uv, const float centre[3], LRV_Vec3f& o, LRV_Vec3f& d) const;
    uint16_t HighlightBit() const;
};
