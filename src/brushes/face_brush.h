#pragma once

// QD_FaceBrush (shape "face"): works on a whole face region at once. The
// press picks a voxel face and collects the connected exposed faces around it
// (b_face_4: 4 neighbours, else 8; b_face_col: only the seed's colour), or on
// the edit box's floor or wall (attach only) the connected empty cells there.
// Dragging along the face normal sets the depth: attach extrudes the region
// by that many layers, erase, paint and select act on that many layers from
// the surface inward. The command bar shows "layer:%d". The preview is
// projected: the plane masks hold the footprint and the extrusion's extent.

#include "brushes/sculpt_brush.h"

#include <climits>

class QD_FaceBrush : public QD_SculptBrush {
public:
    explicit QD_FaceBrush(int mode) : QD_SculptBrush(mode) {}

    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    void Activate(QD_Env* env) override;
    void Deactivate() override;

    bool PickFaceRegion(const LRV_Vec2f& cursor);
    void ProjectRegion();
    // The inclusive box of the operation for a layer count and axis flags;
    // empty when it misses the volume.
    QD_IntBox ComputeBox(int layers, const LRV_Vec3i& axisFlags) const;
    void SetLayers(int layers);
    void ShowLayer(int layers) const;
    void UpdatePreview();

    LRV_Array<QD_RegionCell> m_region;
    bool m_axisLocked = false;
    bool m_inPlaneSpan = false;
    LRV_Vec3i m_regionMin{INT_MAX, INT_MAX, INT_MAX};
    LRV_Vec3i m_regionMax{INT_MIN, INT_MIN, INT_MIN};
    QD_IntBox m_applied;
    int m_face = -1;
    int m_axis = -1;
    LRV_Vec3f m_pressPoint;
};

// Writes value into channel c of the plane masks over the box's rectangle in
// that plane (axes (c + 1) % 3 and (c + 2) % 3).
void FillPlaneMaskRect(std::vector<uint32_t>& masks, int c, const QD_IntBox& box, int value);
