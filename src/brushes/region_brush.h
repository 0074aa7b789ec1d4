#pragma once

// QD_RegionBrush (operations "remove", "replace", "asel"): one click acts on
// the voxels of the clicked voxel's colour: all of them in the clicked layer,
// or with b_region only those connected to it (6 neighbours with b_rsel_4,
// else 26; only the seed's colour with b_rsel_col). "remove" clears them,
// "replace" gives them the current colour index, "asel" selects them (SHIFT
// adds to the selection, ALT+SHIFT removes from it). One undoable edit.

#include "brushes/sculpt_brush.h"

class QD_RegionBrush : public QD_SculptBrush {
public:
    explicit QD_RegionBrush(int mode) : QD_SculptBrush(mode) { m_blendOnCommit = false; }

    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    void Activate(QD_Env* env) override;
    void Deactivate() override;

    // The click's work at a cursor point.
    void ApplyRegion(const LRV_Vec2f& cursor);

    LRV_Array<QD_RegionCell> m_region;
};
