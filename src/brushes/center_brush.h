#pragma once

// QD_CenterBrush (shapes "circle" and "square"): a flat disc or square in the
// plane of the pressed face, centred on the pressed cell (the cell in front
// of it when attaching), whose radius follows the cursor; the command bar
// shows "radius:%d" (radius + 1). b_center_fill fills the centre, and
// b_center_even centres the shape on a 2 x 2 block.

#include "brushes/sculpt_brush.h"

class QD_CenterBrush : public QD_SculptBrush {
public:
    QD_CenterBrush(int mode, bool circle) : QD_SculptBrush(mode), m_circle(circle) {}

    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    void Activate(QD_Env* env) override;
    void Deactivate() override;

    void ShowRadius(int r) const;
    void UpdatePreview();

    bool m_circle = true;
    LRV_Vec3i m_center{0, 0, 0};
    int m_axis = -1;
    float m_plane[4] = {0, 0, 0, 0};
    int m_radius = -1;
};
