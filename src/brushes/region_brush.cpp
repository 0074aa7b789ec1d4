/*
 * Applies a whole region edit on the mouse press; the release only ends the stroke. ApplyRegion
 * picks the clicked cell, has the chosen layer mark its matching cells in the editor's
 * m_mergeVolume, and arms a preview from that mask for the CommitEdit that follows in OnLeftDown.
 */
#include "brushes/region_brush.h"

#include "editor/editor_globals.h"
#include "editor/env.h"

bool QD_RegionBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging)
        return true;
    BeginStroke(mouse);
    ApplyRegion(mouse.position);
    CommitEdit();
    return true;
}

bool QD_RegionBrush::OnLeftUp(const OS_MouseState&)
{
    if (m_dragging)
        EndStroke();
    return true;
}

void QD_RegionBrush::Activate(QD_Env* env)
{
    ActivateSculpt(env);
}

void QD_RegionBrush::Deactivate()
{
    m_region.SetCapacity(0);
    DeactivateSculpt();
}

void QD_RegionBrush::ApplyRegion(const LRV_Vec2f& cursor)
{
    QD_ModelEditor& ed = Editor();
    const QD_EditorGlobals& g = g_editorGlobals;
    QD_VoxelHit hit;
    const bool picked = PickAt(cursor, hit);
    const LRV_Vec3i cell(hit.cell[0], hit.cell[1], hit.cell[2]);
    int k = 0;
    // Where both layers hold the cell, the selection's value wins over the base's. A miss or a
    // cell outside the base leaves k at 0, so no layer is chosen and the preview is cleared.
    if (picked && ed.m_base.Contains(cell)) {
        if (!ed.m_selection.isEmpty && ed.m_selection.Get(cell))
            k = ed.m_selection.Get(cell);
        else if (!ed.m_base.isEmpty)
            k = ed.m_base.Get(cell);
    }
    int layer = 0;
    if (k != 0)
        layer = m_baseMode != 4 ? hit.layer : SelectionSourceLayer();
    QD_Volume* target = layer == 1 ? &ed.m_base : layer == 2 ? &ed.m_selection : nullptr;
    int marked = 0;
    if (target && !target->isEmpty) {
        const int mark = g.m_colorIndex;
        if (g.m_bRegion)
            marked = target->SelectRegion(ed.m_mergeVolume, m_region, g.m_bRsel4 != 0, g.m_bRselCol != 0, cell, mark);
        else
            marked = target->SelectByColor(ed.m_mergeVolume, k, mark);
    }
    if (marked <= 0) {
        ClearPreview();
        return;
    }
    // Modes 2 and 3 also write the result into the layer itself, touching only the marked cells;
    // mode 4 leaves the layer alone and passes on just the mask.
    if (m_mode == 2 || m_mode == 3) {
        ed.ResetLayerModel(layer);
        const QD_Volume& scratch = ed.m_mergeVolume;
        for (size_t i = 0; i < target->cells.size() && i < scratch.cells.size(); ++i)
            if (scratch.cells[i])
                target->cells[i] = m_mode == 2 ? 0 : scratch.cells[i];
        layer == 1 ? ed.RefreshBaseLayer() : ed.RefreshSelectionLayer();
    }
    RefreshPreviewRecord();
    ArmPreview(false);
}
