#pragma once

// QD_XSBrush: the bound brush whose box is filled by the loaded voxel shader
// (one pass over the box into the model editor's preview volume), blended
// with the brush's mode on commit. Filed as shape "code" of attach, erase,
// paint and select; the box always stays until ENTER or a commit. Without a
// loaded shader it previews and commits nothing.

#include "brushes/bound_brush.h"

class QD_XSBrush : public QD_BoundBrush {
public:
    explicit QD_XSBrush(int mode) : QD_BoundBrush(mode, true) {}
    void UpdateRegionPreview() override;
};
