/*
 * Draws a line of voxels between the press and the cursor. Press and drag only request a new
 * preview; UpdatePreview rebuilds the whole line from the window's mouse state, and the release
 * commits it. Nothing is accumulated between two previews.
 */
#include "brushes/line_brush.h"

#include "brushes/voxel_brush.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "scene/grid_line.h"

int StampValue(int mode)
{
    return mode == 1 || mode == 3 ? g_editorGlobals.m_colorIndex : 255;
}

bool QD_LineBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging)
        return true;
    BeginStroke(mouse);
    RefreshPreviewRecord();
    return true;
}

bool QD_LineBrush::OnLeftDrag(const OS_MouseState&)
{
    if (!m_dragging)
        return true;
    RefreshPreviewRecord();
    ShowCursorStatus();
    return true;
}

bool QD_LineBrush::OnLeftUp(const OS_MouseState&)
{
    if (!m_dragging)
        return true;
    // Committed while the stroke is still open, since UpdatePreview builds cells only while
    // m_dragging is set.
    CommitEdit();
    EndStroke();
    return true;
}

void QD_LineBrush::UpdatePreview()
{
    QD_ModelEditor& ed = Editor();
    if (ed.m_previewStale)
        return;
    const OS_MouseState* mouse = WindowMouse();
    int sum = 0;
    if (m_dragging && mouse) {
        // Emptied each time, so cells of the line's earlier position do not remain.
        ed.ClearPreviewVolume();
        const LRV_Vec3i mirror = MirrorFlags();
        const int value = StampValue(m_mode);
        // Marks the cell and its mirror images as touched, then fills them. The summed results
        // decide below whether there is anything to arm.
        const auto fill = [&](const LRV_Vec3i& c) {
            ed.MarkPreviewCells(MirroredCells(QD_IntBox(c, c), mirror, LRV_Vec3i(0, 0, 0), ed.m_size));
            return ed.m_previewVolume.FillMirrored(c, mirror, value);
        };
        const LRV_Vec2f from(mouse->pressPosition[0], mouse->pressPosition[1]);
        const LRV_Vec2f to(mouse->position[0], mouse->position[1]);
        if (g_editorGlobals.m_bLineProj) {
            TraceStrokeCells(from, to, m_cells, m_faces);
            for (int i = 0; i < m_cells.Count(); ++i) {
                // Attach writes into the cell in front of the hit face, the other modes into the
                // hit cell itself. m_faces runs parallel to m_cells.
                const LRV_Vec3i c = m_mode == 1 ? m_cells[i] + FaceOffset(m_faces[i]) : m_cells[i];
                sum += fill(c);
            }
        } else {
            LRV_Vec3i first, last;
            if (PickSegmentEnds(from, to, m_mode == 1, first, last)) {
                LRV_Array<LRV_Vec3i> line;
                RasterizeLine3D(first, last, line);
                for (const LRV_Vec3i& c : line)
                    sum += fill(c);
            }
        }
    }
    if (sum > 0) {
        ArmPreview(false);
        return;
    }
    // Also reached when the line hits nothing, so an earlier preview does not stay on screen.
    SetPreviewCleared();
}

void QD_LineBrush::Activate(QD_Env* env)
{
    m_env = env;
    BindPreviewBuilder([this] { UpdatePreview(); });
    ActivateSculpt(env);
}

void QD_LineBrush::Deactivate()
{
    m_cells.SetCapacity(0);
    m_faces.SetCapacity(0);
    DeactivateSculpt();
}
