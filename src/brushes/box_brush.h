#pragma once

// QD_BoxBrush: the bound brush whose box acts through the model editor's
// plane masks (mirrored and axis-locked like the other plane-mask brushes),
// blended with the brush's mode on commit. Filed as shape "box" of attach,
// erase, paint and select (box kept only with b_gizmo) and as operation
// "msel_box" (select, box always kept).

#include "brushes/bound_brush.h"

class QD_BoxBrush : public QD_BoundBrush {
public:
    QD_BoxBrush(int mode, bool keepBox) : QD_BoundBrush(mode, keepBox) {}
    void UpdateRegionPreview() override;
};
