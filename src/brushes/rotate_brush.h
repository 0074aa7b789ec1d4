#pragma once

// QD_RotateBrush ("rotate"): turns the content of the edited layer (the
// selection when it holds voxels, else the base) about the centre of its
// bounds with the rings of QD_RotateGizmo. The turned layer is previewed on
// the GPU and committed as one model edit on ENTER, a brush change or before
// any document snapshot; until then rotation changes have the brush's own
// undo and redo. ESC goes back to no rotation (itself undoable).

#include "brushes/brush_history.h"
#include "brushes/rotate_gizmo.h"
#include "brushes/sculpt_brush.h"

#include "platform/gl_entry.h"

class QD_RotateBrush : public QD_SculptBrush {
public:
    QD_RotateBrush();
    ~QD_RotateBrush() override;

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
    bool HasPendingEdit() const override { return Changed(); }

    void ResetRotation();
    void PushRotationUndo(const LRV_Mat3& before, const LRV_Mat3& after);
    void ClearHistory();
    // "angle:%d" with the running drag's degrees.
    void ShowAngle() const;
    void UpdateGizmo(bool pick);
    // The turned layer into the model editor's preview.
    void UpdateRegionPreview();
    // Element by element within 1e-6.
    static bool SameRotation(const LRV_Mat3& a, const LRV_Mat3& b);

    QD_RotateGizmo m_gizmo;
    QD_IntBox m_box; // content bounds, edit-volume cells, exclusive max
    LRV_Mat3 m_rotation;
    LRV_Mat3 m_dragStartRotation;
    int m_angle = 0;
    LRV_DGNode m_sourceNode;
    LRV_DGNode m_rotationNode;
    LRV_DGNode m_commitNode;
    int m_angleStep = 1;
    GLuint m_program = 0;
    QD_BrushHistory<LRV_Mat3> m_history;

private:
    void UpdateSourceBox();
    void RefreshPreview();
    void CommitRotation();
    bool Changed() const { return !m_box.IsEmpty() && !SameRotation(m_rotation, LRV_Mat3()); }
    void SetRotation(LRV_Mat3 r);
    bool m_linked = false;
};
