#pragma once

// QD_BoundBrush: the sculpt brushes that edit through a box of whole cells.
// The user drags a box out over the open model; the brush previews what the
// box does (UpdateRegionPreview of the concrete class) and commits it as one
// model edit. When the box is kept (m_keepBox, or the b_gizmo setting) it
// stays after the release with the handles of QD_BoundGizmo; handle drags,
// undone and redone through the brush's own history, change it until ENTER,
// a new box, a brush change or any document snapshot commits it (the commit
// node is an input of the model editor's m_brushNode). ESC drops it.
//
// Boxes are QD_IntBox in world cells with an exclusive max.

#include "brushes/bound_gizmo.h"
#include "brushes/brush_history.h"
#include "brushes/sculpt_brush.h"

class QD_BoundBrush : public QD_SculptBrush {
public:
    QD_BoundBrush(int mode, bool keepBox);
    ~QD_BoundBrush() override;

    void OnBeforeDraw() override;
    void OnDraw(const LRV_Rect& rect, const R_View& view) override;
    bool OnMouseMove(const OS_MouseState& mouse) override;
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    bool OnKeyDown(const OS_KeyEvent& key) override;
    void Activate(QD_Env* env) override;
    void Deactivate() override;
    void UndoStep() override;
    void RedoStep() override;
    int UndoCount() override { return m_history.UndoCount(); }
    int RedoCount() override { return m_history.RedoCount(); }

    // Stores a different box: box node marked, size shown, redraw.
    void SetBox(const QD_IntBox& box);
    // The box spanned by the cells under two cursor points (window points).
    void SetBoxFromStroke(const LRV_Vec2f& press, const LRV_Vec2f& current);
    void PushBoxUndo(const QD_IntBox& before, const QD_IntBox& after);
    void ClearBoxHistory();
    // "x.%-3d y.%-3d z.%-3d" with the box's extent.
    void ShowBoxSize() const;
    // Places (or hides) the gizmo over the box; pick: hover test at the mouse.
    void UpdateGizmo(bool pick);
    // The box is kept after the release.
    bool KeepsBox() const;

    // Fills the model editor's preview for the current box.
    virtual void UpdateRegionPreview() = 0;

    int m_dragMode = 0; // 0 idle, 1 a handle drag, 2 a new box
    QD_BoundGizmo m_gizmo;
    QD_IntBox m_volumeBox;
    QD_IntBox m_emptyBox;
    QD_IntBox m_box;
    QD_IntBox m_dragStartBox;
    QD_IntBox m_limitBox;
    int m_maxSize[3] = {0, 0, 0};
    LRV_DGNode m_volumeNode;
    LRV_DGNode m_boxNode;
    LRV_DGNode m_commitNode;
    bool m_keepBox = false;
    bool m_symmetric = false;
    QD_BrushHistory<QD_IntBox> m_history;

protected:
    // The box minus the volume box's minimum corner (edit-volume cells).
    QD_IntBox LocalBox() const;
    // Empty box: preview record zeroed and marked cleared; true when so.
    bool ClearForEmptyBox();

private:
    void UpdateVolumeBox();
    void RefreshPreview();
    void CommitBox();
    bool Navigating() const;
    // Cursor window point to 0..1 across the view's frame.
    bool ViewPoint(const LRV_Vec2f& cursor, LRV_Vec2f& uv) const;
    void ApplyHistoryBox(const QD_IntBox& box);
};

// An edit-volume box carried into world cells by the model transform.
QD_IntBox CarryToWorld(const QD_Transform& model, const QD_IntBox& box);
// "x.%-3d y.%-3d z.%-3d" of a box's extent (0 0 0 when empty).
std::string BoxSizeHint(const QD_IntBox& box);
