#pragma once

// QD_LoopBrush (operation "move"; also the temporary brush while CTRL is held
// in the model editor): the user grabs a voxel and drags; the grabbed layer
// (the base voxels, or the selection when a selected voxel was grabbed) is
// shown shifted while dragging and on release shifted cyclically through
// "loop" (QD_CMD_Loop). Without modifiers the drag stays in the plane of the
// grabbed face and, after a one-cell dead zone, on its dominant in-plane axis;
// SHIFT frees both in-plane axes; ALT+SHIFT moves along the face normal.
// The command bar shows "x.%-5d y.%-5d z.%-5d".

#include "brushes/model_editor_brush.h"

class QD_LoopBrush : public QD_ModelEditorBrush {
public:
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;

    void ShowOffset() const;

    LRV_Vec3i m_offset{0, 0, 0};
    LRV_Vec3i m_startCell{-1, -1, -1};
    LRV_Vec3f m_grabPoint;
    int m_layer = 0; // 1 base, 2 selection, 0 no drag
    int m_face = -1;
    int m_axis = -1;
    int m_lockedAxis = -1; // 0..2 held at zero (or the face axis), 3 free in the plane
    float m_facePlane[4] = {0, 0, 0, 0};
};
