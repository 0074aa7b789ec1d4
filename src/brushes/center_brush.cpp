/*
 * Draws a flat disc or square by dragging outwards from a pressed cell. The press fixes the
 * centre, the face axis and the plane; the drag turns the cursor's hit on that plane into a radius
 * and refreshes the preview record when it changes; the release commits the stroke. UpdatePreview,
 * bound on activation, rebuilds the mask from those fields.
 */
#include "brushes/center_brush.h"

#include "brushes/line_brush.h"
#include "brushes/voxel_brush.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "scene/brush_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void QD_CenterBrush::ShowRadius(int r) const
{
    char text[32];
    std::snprintf(text, sizeof text, "radius:%d", r + 1);
    ShowHint(text);
}

bool QD_CenterBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging)
        return true;
    // An axis of -1 marks a press that found no face; the drag then does nothing and the preview
    // is cleared.
    m_axis = -1;
    BeginStroke(mouse);
    ShowRadius(0);
    QD_VoxelHit hit;
    if (!PickAt(mouse.position, hit) || hit.face < 0)
        return true;
    const LRV_Vec3i cell(hit.cell[0], hit.cell[1], hit.cell[2]);
    m_center = m_mode == 1 ? cell + FaceOffset(hit.face) : cell;
    m_axis = hit.face / 2;
    FacePlane(cell, hit.face, m_plane);
    m_radius = 0;
    ShowRadius(0);
    RefreshPreviewRecord();
    return true;
}

bool QD_CenterBrush::OnLeftDrag(const OS_MouseState& mouse)
{
    if (!m_dragging || m_axis < 0)
        return true;
    LRV_Ray ray;
    LRV_Vec3f hit;
    // Written as a negated comparison so that a NaN distance is rejected too.
    if (!ModelRay(mouse.position, ray) || !(ray.IntersectPlane(m_plane, hit) > 0))
        return true;
    int d[3];
    for (int i = 0; i < 3; ++i) {
        d[i] = int(std::floor(hit[i])) - m_center[i];
        // An even shape has two middle cells per axis, at offsets -1 and 0, and both must count as
        // 0. Offset -3 likewise becomes -2.
        if (g_editorGlobals.m_bCenterEven && d[i] < 0)
            d[i] += 1;
    }
    // The hit lies on the face plane, where rounding may give either neighbouring cell, so the
    // offset along the normal is dropped.
    d[m_axis] = 0;
    const LRV_Vec3i& size = Editor().m_size;
    const int largest = std::max({size[0], size[1], size[2]});
    int r = 0;
    // Offsets 3 and 4 give radius 5 for a circle but 4 for a square.
    if (m_circle)
        r = std::min(int(std::floor(std::sqrt(float(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])))), 2 * largest);
    else
        r = std::min(std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2])}), largest);
    if (r == m_radius)
        return true;
    m_radius = r;
    ShowRadius(r);
    RefreshPreviewRecord();
    return true;
}

bool QD_CenterBrush::OnLeftUp(const OS_MouseState&)
{
    if (m_dragging)
        CommitShapeStroke();
    return true;
}

void QD_CenterBrush::UpdatePreview()
{
    QD_ModelEditor& ed = Editor();
    if (ed.m_previewStale)
        return;
    if (!m_dragging || m_axis < 0) {
        SetPreviewCleared();
        return;
    }
    ed.m_previewPlane.assign(QD_ModelEditor::kPlaneTexels, 0);
    const QD_EditorGlobals& g = g_editorGlobals;
    if (MarkDiscInPlaneMask(reinterpret_cast<uint8_t*>(ed.m_previewPlane.data()), ed.m_size, m_center, m_axis,
                            m_radius, g.m_bCenterEven != 0, m_circle, g.m_bCenterFill != 0, MirrorFlags(),
                            StampValue(m_mode)))
        ArmPreview(true);
    else
        SetPreviewCleared();
}

void QD_CenterBrush::Activate(QD_Env* env)
{
    m_env = env;
    BindPreviewBuilder([this] { UpdatePreview(); });
    ActivateSculpt(env);
}

void QD_CenterBrush::Deactivate()
{
    DeactivateSculpt();
}
