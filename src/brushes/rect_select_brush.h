#pragma once

// QD_RectSelectBrush (operation "msel_rect"): a rectangle dragged over the
// view selects every voxel whose cell overlaps the rectangle's view frustum:
// a plain rectangle replaces the selection, SHIFT adds to it (when there is
// one), ALT+SHIFT removes from it. One undoable edit per rectangle.

#include "brushes/rubber_band.h"
#include "brushes/sculpt_brush.h"

class QD_RectSelectBrush : public QD_SculptBrush {
public:
    QD_RectSelectBrush() : QD_SculptBrush(4) { m_blendOnCommit = false; }

    void OnDraw(const LRV_Rect& rect, const R_View& view) override;
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    void Activate(QD_Env* env) override;
    void Deactivate() override;

    // The selection mask of the current rectangle into the scratch volume,
    // and the preview armed; an empty rectangle, target layer or miss clears
    // the preview.
    void SelectInRectangle();

    QD_RubberBand m_band;
};
