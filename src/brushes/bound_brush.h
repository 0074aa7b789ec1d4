#pragma once

// QD_BoundBrush: the sculpt brushes that edit through a box of whole cells
// the user drags out over the open model. The brush previews what the box
// does (UpdateRegionPreview of the concrete class) and commits it as one
// model edit. When the box is kept (m_keepBox, or the b_gizmo setting) it
// stays after the release with the gizmo's handles until ENTER, a new box, a
// brush change or any document snapshot commits it; ESC drops it.

#include "brushes/box_edit_brush.h"

class QD_BoundBrush : public QD_BoxEditBrush {
public:
    QD_BoundBrush(int mode, bool keepBox);

    void OnDraw(const LRV_Rect& rect, const R_View& view) override;
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    bool OnKeyDown(const OS_KeyEvent& key) override;
    void Activate(QD_Env* env) override;
    void Deactivate() override;
    bool GizmoShown() const override { return KeepsBox() && !m_box.IsEmpty(); }

    // The box spanned by the cells under two cursor points (window points).
    void SetBoxFromStroke(const LRV_Vec2f& press, const LRV_Vec2f& current);
    // The box is kept after the release.
    bool KeepsBox() const;
    // A box whose edit waits for its commit.
    bool HasPendingEdit() const override { return m_pendingEdit && !m_box.IsEmpty(); }

    // Fills the model editor's preview for the current box.
    virtual void UpdateRegionPreview() = 0;

    int m_dragMode = 0; // 0 idle, 1 a handle drag, 2 a new box
    QD_IntBox m_emptyBox;
    bool m_keepBox = false;

protected:
    void OnVolumeChanged() override;
    void OnBoxChanged() override;
    void OnCommit() override;
    // Empty box: preview record zeroed and marked cleared; true when so.
    bool ClearForEmptyBox();
};
