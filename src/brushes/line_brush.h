#pragma once

// QD_LineBrush (shape "line"): a line of voxels from the pressed cell to the
// cell under the cursor, applied at the release: straight through space, or
// with b_line_proj along the model's surface. Its press, drag and release
// also drive the pattern brush.

#include "brushes/sculpt_brush.h"

class QD_LineBrush : public QD_SculptBrush {
public:
    explicit QD_LineBrush(int mode) : QD_SculptBrush(mode) {}

    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    void Activate(QD_Env* env) override;
    void Deactivate() override;

    void UpdatePreview();

    LRV_Array<LRV_Vec3i> m_cells;
    LRV_Array<uint8_t> m_faces;
};

// The value a shape brush writes in a mode: the colour index for attach and
// paint, 255 otherwise.
int StampValue(int mode);
