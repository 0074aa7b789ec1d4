/*
 * Selects voxels with a rectangle dragged over the scene view. Press starts m_band, drag extends
 * it, and release clips it to the view's frame, takes the mode from the modifiers and runs
 * SelectInRectangle between BeginEdit and CommitEdit. That method narrows the camera to the band,
 * carries it into edit cells, marks the overlapped cells in the editor's m_mergeVolume and arms
 * the preview for the commit.
 */
#include "brushes/rect_select_brush.h"

#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/model_renderer.h"
#include "render/scene_view.h"

#include <algorithm>

void QD_RectSelectBrush::OnDraw(const LRV_Rect& rect, const R_View& view)
{
    QD_ModelEditorBrush::OnDraw(rect, view);
    const LRV_Rect r = m_band.Normalized();
    if (View() && r.x0 < r.x1 && r.y0 < r.y1)
        m_band.DrawInverted(View()->frame);
}

bool QD_RectSelectBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging)
        return true;
    Redraw();
    m_dragging = true;
    m_band.Start(mouse.position);
    return true;
}

bool QD_RectSelectBrush::OnLeftDrag(const OS_MouseState& mouse)
{
    if (!m_dragging)
        return true;
    m_band.Extend(mouse.position);
    Redraw();
    UpdateHoverCell();
    return true;
}

bool QD_RectSelectBrush::OnLeftUp(const OS_MouseState& mouse)
{
    if (!m_dragging)
        return true;
    LRV_Rect r = m_band.Normalized();
    // Only the part of the drag inside the frame counts. A band wholly outside comes out inverted
    // (frame x 0 to 800, band 850 to 900 gives x0 850, x1 800) and SelectInRectangle turns it
    // away.
    if (View()) {
        const LRV_Rect& f = View()->frame;
        r = LRV_Rect{std::max(r.x0, f.x0), std::max(r.y0, f.y0), std::min(r.x1, f.x1), std::min(r.y1, f.y1)};
    }
    m_band.rect = r;
    ApplyModifierMode(mouse.modifiers);
    BeginEdit();
    SelectInRectangle();
    CommitEdit();
    m_band.rect = LRV_Rect{0, 0, 0, 0};
    Redraw();
    EndStroke();
    return true;
}

void QD_RectSelectBrush::SelectInRectangle()
{
    QD_ModelEditor& ed = Editor();
    const QD_Volume& target = SelectionSourceLayer() == QD_ModelEditor::kBaseLayer ? ed.m_base : ed.m_selection;
    const LRV_Rect& band = m_band.rect;
    const LRV_Rect& f = View()->frame;
    const float w = f.x1 - f.x0, h = f.y1 - f.y0;
    if (target.isEmpty || !(band.x0 < band.x1 && band.y0 < band.y1) || !(w > 0 && h > 0)) {
        ClearPreview();
        return;
    }
    // The camera narrowed to the rectangle, carried into edit cells.
    R_View camera = View()->camera;
    // The band as fractions of the frame: with a frame from x 100 to 500, a band from 200 to 300
    // becomes 0.25 to 0.5.
    LRV_Rect zoom{(band.x0 - f.x0) / w, (band.y0 - f.y0) / h, (band.x1 - f.x0) / w, (band.y1 - f.y0) / h};
    camera.ZoomToRect(zoom);
    const QD_Transform toCells = QD_Transform::Inverse(ModelTransform());
    const LRV_Vec3f position = QD_Transform::ApplyToPoint(toCells, camera.position);
    // The axes are directions, but the transform also translates, so each axis tip is carried over
    // and the carried position subtracted. The loop still needs the old camera.position, which is
    // why it is replaced only afterwards.
    for (LRV_Vec3f* axis : {&camera.axisX, &camera.axisY, &camera.axisZ})
        *axis = QD_Transform::ApplyToPoint(toCells, camera.position + *axis) - position;
    camera.position = position;
    LRV_Frustum frustum;
    camera.GetFrustum(frustum);
    // Serves as both centre and half extent, so the box tested spans 0 to m_size.
    const LRV_Vec3f half(float(ed.m_size[0]) * 0.5f, float(ed.m_size[1]) * 0.5f, float(ed.m_size[2]) * 0.5f);
    if (!frustum.OverlapsBox(half, half)) {
        ClearPreview();
        return;
    }
    ed.m_mergeVolume.Resize(LRV_Vec3i(std::max(ed.m_size[0], 0), std::max(ed.m_size[1], 0), std::max(ed.m_size[2], 0)));
    // Every set cell of the target whose unit box overlaps the frustum: on
    // the GPU when edits run there, else (or when the pass cannot run) on
    // the CPU.
    QD_ModelRenderer* renderer = m_env ? m_env->m_modelRenderer.get() : nullptr;
    if (!g_editorGlobals.m_gpuEdit || !renderer || !renderer->RunAxisSlabPass(target, ed.m_mergeVolume, frustum))
        target.SelectInsideShape(ed.m_mergeVolume, frustum);
    RefreshPreviewRecord();
    ArmPreview(false);
}

void QD_RectSelectBrush::Activate(QD_Env* env)
{
    ActivateSculpt(env);
}

void QD_RectSelectBrush::Deactivate()
{
    m_band.batch.vertices.SetCapacity(0);
    DeactivateSculpt();
}
