#pragma once

// QD_BoxEditBrush: what the sculpt brushes that work through an integer box
// with QD_BoundGizmo handles share. The box (world cells, exclusive max) has
// three dependency nodes: the volume node follows the scene and both voxel
// layers (its callback derives the volume and resets the box when the edit
// volume or a layer changed; a scene change that leaves both as they were,
// such as the model editor's commit before a save or a backup, leaves the
// box and its pending change alone), the box node
// follows box changes, and the commit node, an input of the model editor's
// m_brushNode, applies the pending change when brought up to date (ENTER, a
// brush change, or any document snapshot). Handle drags, ESC and their
// undo and redo go through the brush's own history until the commit.

#include "brushes/bound_gizmo.h"
#include "brushes/brush_history.h"
#include "brushes/sculpt_brush.h"

#include <cstdint>
#include <string>

class QD_BoxEditBrush : public QD_SculptBrush {
public:
    // pushCommit: box changes mark the commit node (else it only pulls the
    // box node up to date when it is updated).
    QD_BoxEditBrush(int mode, bool pushCommit);
    ~QD_BoxEditBrush() override;

    void OnBeforeDraw() override;
    bool OnMouseMove(const OS_MouseState& mouse) override;
    void UndoStep() override;
    void RedoStep() override;
    int UndoCount() override { return m_history.UndoCount(); }
    int RedoCount() override { return m_history.RedoCount(); }

    // Stores a different box: box node marked, size shown, redraw.
    void SetBox(const QD_IntBox& box);
    void PushBoxUndo(const QD_IntBox& before, const QD_IntBox& after);
    void ClearBoxHistory();
    // "x.%-3d y.%-3d z.%-3d" with the box's extent.
    void ShowBoxSize() const;
    // Places the gizmo over the box when it is shown (else hides it); pick:
    // hover test at the mouse.
    void UpdateGizmo(bool pick);
    // The gizmo is shown over a non-empty box.
    virtual bool GizmoShown() const { return !m_box.IsEmpty(); }

    QD_BoundGizmo m_gizmo;
    QD_IntBox m_volumeBox;
    QD_IntBox m_box;
    QD_IntBox m_dragStartBox;
    QD_IntBox m_limitBox;
    int m_maxSize[3] = {0, 0, 0};
    LRV_DGNode m_volumeNode;
    LRV_DGNode m_boxNode;
    LRV_DGNode m_commitNode;
    bool m_symmetric = false;
    QD_BrushHistory<QD_IntBox> m_history;

protected:
    // Node callbacks.
    virtual void OnVolumeChanged() = 0;
    virtual void OnBoxChanged() = 0;
    virtual void OnCommit() = 0;

    // Links the scene and both layers to the volume node, the commit node to
    // the model editor's brush node and the box node to boxTarget (may be
    // null); activates the sculpt base. Linking derives the volume.
    void ActivateBox(QD_Env* env, LRV_DGNode* boxTarget);
    // Commits, clears preview and history, removes the links.
    void DeactivateBox();
    // {0, edit size} in world cells, empty without an open model.
    QD_IntBox WorldVolumeBox() const;
    // The box minus the volume box's minimum corner (edit-volume cells).
    QD_IntBox LocalBox(const QD_IntBox& box) const;
    // A handle drag from the drag-start box to the cursor.
    void DragHandle(const LRV_Vec2f& cursor);

private:
    void ApplyHistoryBox(const QD_IntBox& box);
    // The volume node's callback: OnVolumeChanged when the edit volume or
    // the layers changed since it last ran (always the first time).
    void FollowVolume();
    bool m_volumeDerived = false;
    QD_IntBox m_derivedVolume;
    uint64_t m_derivedLayerChanges = 0;
    LRV_DGNode* m_boxTarget = nullptr;
    bool m_linked = false;
};

// An edit-volume box carried into world cells by the model transform.
QD_IntBox CarryToWorld(const QD_Transform& model, const QD_IntBox& box);
// "x.%-3d y.%-3d z.%-3d" of a box's extent (0 0 0 when empty).
std::string BoxSizeHint(const QD_IntBox& box);
