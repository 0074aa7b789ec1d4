#pragma once

// QD_ObjectWrapBrush ("obj", "wrap"): repeats the selected nodes on a grid.
// Its box starts as one cell, the selection's world box with its maximum
// raised by the spacing settings b_obj_wrap_space_x/y/z; the user drags the
// box's faces with the bound-box manipulator in whole cells (1 to 50 per
// axis, inside the world) and sees the grid as lines. ENTER replaces the
// selection by one copy per cell (at most 1024 copies, cells in z, y, x
// order) in one undoable step, or moves the selection when the box only
// moved; ESC puts the box back on one cell. Every change of the scene or the
// selection puts the box back on the new cell. A press off the handles makes
// a click or rectangle selection as the select brush does.

#include "base/dg_node.h"
#include "brushes/bound_gizmo.h"
#include "brushes/rubber_band.h"
#include "editor/brush.h"
#include "platform/vertex_batch.h"
#include "scene/int_box.h"

class QD_ObjectWrapBrush : public QD_Brush {
public:
    enum { kIdle = 0, kHandle = 1, kRectangle = 2 };
    // Copies one commit makes at most.
    static constexpr int kMaxCopies = 1024;

    QD_ObjectWrapBrush();
    ~QD_ObjectWrapBrush() override;

    void OnBeforeDraw() override;
    void OnDraw(const LRV_Rect& rect, const R_View& view) override;
    // The box's grid is hidden behind the models.
    bool OverlayTestsSceneDepth() const override { return m_box.IsValid(); }
    bool OnMouseEnter(const OS_MouseState& mouse) override;
    bool OnMouseMove(const OS_MouseState& mouse) override;
    bool OnLeftDown(const OS_MouseState& mouse) override;
    bool OnLeftDrag(const OS_MouseState& mouse) override;
    bool OnLeftUp(const OS_MouseState& mouse) override;
    bool OnKeyDown(const OS_KeyEvent& key) override;
    void Activate(QD_Env* env) override;
    void Deactivate() override;

    void SetBox(const QD_IntBox& box);
    // "x.%-4d y.%-4d z.%-4d": copies per axis.
    void ShowCounts() const;
    void UpdateGizmo(bool pick);
    void Commit();
    void RebuildPreview();
    void RecomputeCell();
    // Copies per axis of the box (0 while either box is empty).
    LRV_Vec3i Counts() const;

    int m_dragMode = kIdle;
    int m_selectOp = 0;
    int m_pickedChild = -1;
    QD_BoundGizmo m_gizmo;
    QD_RubberBand m_band; // window points
    R_VertexBatch m_gridBatch;
    R_VertexBatch m_outline;
    QD_IntBox m_cellBox;
    QD_IntBox m_box;
    QD_IntBox m_pressBox;
    QD_IntBox m_limitBox;
    int m_maxCells[3] = {0, 0, 0};
    int m_step[3] = {1, 1, 1};
    int m_origin[3] = {0, 0, 0};
    LRV_DGNode m_cellNode;
    LRV_DGNode m_boxNode;
    LRV_DGNode m_commitNode;
    LRV_DGNode m_initNode;
    LRV_DGNode m_previewNode;
    bool m_symmetric = false;

private:
    void EndDrag();
};
