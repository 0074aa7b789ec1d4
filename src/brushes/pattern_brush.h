#pragma once

// QD_PatternBrush (shape "pattern"): stamps the current pattern of the
// environment's pattern list onto the face under the cursor. The pattern
// follows the cursor as a preview; keys turn it (9: about x, 0: about y,
// MINUS / PLUS: about z) and nudge it (arrows, PAGEUP / PAGEDOWN, HOME back
// to no nudge). Press, drag and release are the line brush's: the release
// stamps where the cursor is then, as one edit.
//
// Placement: centred on the hit cell across the face; along the face's axis
// in front of the face in attach mode, else behind it with the hit cell on
// the pattern's outer layer.

#include "base/dg_node.h"
#include "brushes/line_brush.h"
#include "scene/model.h"

class QD_PatternBrush : public QD_LineBrush {
public:
    explicit QD_PatternBrush(int mode);

    bool OnMouseEnter(const OS_MouseState& mouse) override;
    bool OnMouseLeave(const OS_MouseState& mouse) override;
    bool OnMouseMove(const OS_MouseState& mouse) override;
    bool OnKeyDown(const OS_KeyEvent& key) override;
    bool OnKeyUp(const OS_KeyEvent& key) override;
    void Activate(QD_Env* env) override;
    void Deactivate() override;

    // A trimmed copy of the current pattern (emptied without one); the
    // nudge back to zero.
    void CopyPattern();
    // The preview builder: the pattern placed at the cursor's hit.
    void UpdatePatternPreview();
    // Preview record zeroed (cleared flag included), preview node marked.
    void RefreshPreview();
    // The cell of the pattern's voxel (0, 0, 0) for a hit cell and face.
    LRV_Vec3i PatternOrigin(const LRV_Vec3i& cell, int face) const;

    QD_Model m_pattern;
    LRV_Vec3i m_offset{0, 0, 0};
    LRV_DGNode m_patternNode;
};
