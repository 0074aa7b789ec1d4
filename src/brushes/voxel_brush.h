#pragma once

// QD_VoxelBrush: the free-hand brush (shape "vox"). Dragging over the model
// stamps a cube or a ball of the brush size (b_vox_size, 1..64) at the surface
// cells under the cursor into the preview volume; the release blends the
// stamps into the edited layer as one edit. Above size 1 the stamp under the
// cursor is previewed while hovering. A press with CTRL+ALT drags the brush
// size instead; MINUS and PLUS step it.
//
// Placement (b_vox_vol): 0 one cell thick on the face, 1 resting against the
// face (cubes), other values centred; in attach mode the stamp lies in front
// of the hit face, in the other modes it covers the hit cell.

#include "brushes/sculpt_brush.h"

class QD_VoxelBrush : public QD_SculptBrush {
public:
    explicit QD_VoxelBrush(int mode) : QD_SculptBrush(mode) {}

    bool OnMouseEnter(const OS_MouseState& mouse) override;
    bool OnMouseLeave(const OS_MouseState& mouse) override;
    bool OnMouseMove(const OS_MouseState& mouse) override;
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    bool OnKeyDown(const OS_KeyEvent& key) override;
    bool OnKeyUp(const OS_KeyEvent& key) override;
    void Activate(QD_Env* env) override;
    void Deactivate() override;

    // Clamped to 1..64; a new size is written to b_vox_size.
    void SetBrushSize(int size);
    void StampStroke(const LRV_Vec2f& from, const LRV_Vec2f& to);
    // The stamp box of a cell and face for the size, placement and mode.
    static QD_IntBox StampBox(const LRV_Vec3i& cell, int face, int size, int placement, int mode, bool cube);
    // Cells written into the preview volume.
    int Stamp(const LRV_Vec3i& cell, int face, const LRV_Vec3i& mirror, const LRV_Vec3i& span);
    void UpdatePreview();
    void RefreshHoverPreview();

    LRV_Array<LRV_Vec3i> m_cells;
    LRV_Array<uint8_t> m_faces;
    LRV_Vec3i m_lastStamp{-1024, -1024, -1024};
    int m_strokeFace = -1;
    int m_stampCount = 0;
    bool m_resizing = false;
    QD_VoxelHit m_sizeHit;
    float m_sizePlane[4] = {0, 0, 0, 0};

protected:
    // Zeroes the preview volume at the edit size.
    void ResetPreviewVolume();
};

// The cells a fill of the inclusive box may write with the mirror and span
// flags in a volume of size (max exclusive; a superset).
QD_IntBox MirroredCells(const QD_IntBox& box, const LRV_Vec3i& mirror, const LRV_Vec3i& span, const LRV_Vec3i& size);
// The shared mirror and span flags of the settings.
LRV_Vec3i MirrorFlags();
LRV_Vec3i AxisFlags();
