#include "brushes/bound_brush.h"

#include <algorithm>
#include <cstdio>

#include "editor/app_event.h"
#include "editor/env.h"
#include "editor/editor_globals.h"
#include "render/scene_view.h"

namespace {

// The command history's broadcast: the brush-undo widgets follow the counts.
void BroadcastHistory() { QD_BroadcastEvent(0, 0); }

} // namespace

QD_IntBox CarryToWorld(const QD_Transform& model, const QD_IntBox& box)
{
    if (box.IsEmpty())
        return box;
    QD_IntBox world = QD_IntBox::Rotated(model.r, box);
    for (int i = 0; i < 3; ++i) {
        world.min[i] += model.t[i];
        world.max[i] += model.t[i];
    }
    return world;
}

std::string BoxSizeHint(const QD_IntBox& box)
{
    int e[3] = {0, 0, 0};
    if (box.IsValid())
        for (int i = 0; i < 3; ++i)
            e[i] = box.max[i] - box.min[i];
    char text[64];
    std::snprintf(text, sizeof text, "x.%-3d y.%-3d z.%-3d", e[0], e[1], e[2]);
    return text;
}

QD_BoundBrush::QD_BoundBrush(int mode, bool keepBox) : QD_SculptBrush(mode), m_keepBox(keepBox)
{
    m_blendOnCommit = true;
    m_volumeNode.name = "bound volume";
    m_boxNode.name = "bound box";
    m_commitNode.name = "bound commit";
    m_volumeNode.updateAtOnce = true;
    m_boxNode.updateAtOnce = true;
    m_volumeNode.onUpdate = [this] { UpdateVolumeBox(); };
    m_boxNode.onUpdate = [this] { RefreshPreview(); };
    m_commitNode.onUpdate = [this] { CommitBox(); };
    m_volumeNode.AddLink(&m_boxNode);
    m_boxNode.AddPullLink(&m_commitNode);
}

QD_BoundBrush::~QD_BoundBrush()
{
    m_volumeNode.onUpdate = nullptr;
    m_boxNode.onUpdate = nullptr;
    m_commitNode.onUpdate = nullptr;
}

bool QD_BoundBrush::KeepsBox() const { return m_keepBox || g_editorGlobals.m_bGizmo != 0; }

bool QD_BoundBrush::Navigating() const { return m_view && m_view->dragMode != UI_3DVIEW_DRAG_NONE; }

bool QD_BoundBrush::ViewPoint(const LRV_Vec2f& cursor, LRV_Vec2f& uv) const
{
    if (!m_view)
        return false;
    const LRV_Rect& f = m_view->frame;
    const float w = f.x1 - f.x0, h = f.y1 - f.y0;
    if (!(w > 0 && h > 0))
        return false;
    uv = LRV_Vec2f((cursor[0] - f.x0) / w, (cursor[1] - f.y0) / h);
    return true;
}

QD_IntBox QD_BoundBrush::LocalBox() const
{
    QD_IntBox local = m_box;
    for (int i = 0; i < 3; ++i) {
        local.min[i] -= m_volumeBox.min[i];
        local.max[i] -= m_volumeBox.min[i];
    }
    return local;
}

bool QD_BoundBrush::ClearForEmptyBox()
{
    if (!m_box.IsEmpty())
        return false;
    RefreshPreviewRecord();
    Editor().m_previewStale = true;
    return true;
}

void QD_BoundBrush::SetBox(const QD_IntBox& box)
{
    if (box == m_box)
        return;
    m_box = box;
    m_boxNode.MarkDirty();
    ShowBoxSize();
    Redraw();
}

void QD_BoundBrush::SetBoxFromStroke(const LRV_Vec2f& press, const LRV_Vec2f& current)
{
    QD_IntBox box;
    LRV_Vec3i a, b;
    if (m_env && PickSegmentEnds(press, current, m_baseMode == 1, a, b)) {
        const LRV_Vec3i size = Editor().m_size;
        for (int i = 0; i < 3; ++i) {
            box.min[i] = std::max(std::min(a[i], b[i]), 0);
            box.max[i] = std::min(std::max(a[i], b[i]) + 1, size[i]);
        }
        if (box.IsValid()) {
            for (int i = 0; i < 3; ++i) {
                if (g_editorGlobals.m_bAxis[i]) {
                    box.min[i] = 0;
                    box.max[i] = size[i];
                }
            }
            box = CarryToWorld(ModelTransform(), box);
        }
    }
    SetBox(box);
}

void QD_BoundBrush::PushBoxUndo(const QD_IntBox& before, const QD_IntBox& after)
{
    if (m_history.Push(before, after))
        BroadcastHistory();
}

void QD_BoundBrush::ClearBoxHistory()
{
    m_history.Clear();
    BroadcastHistory();
}

void QD_BoundBrush::ShowBoxSize() const { ShowHint(BoxSizeHint(m_box)); }

void QD_BoundBrush::UpdateGizmo(bool pick)
{
    const bool shown = KeepsBox() && !m_box.IsEmpty();
    if (m_boxNode.dirty)
        m_boxNode.Update();
    if (shown && m_view) {
        const float box[6] = {float(m_box.min[0]), float(m_box.min[1]), float(m_box.min[2]),
                              float(m_box.max[0]), float(m_box.max[1]), float(m_box.max[2])};
        m_gizmo.Place(m_view->camera, box);
    } else {
        m_gizmo.Hide();
    }
    LRV_Vec2f p, uv;
    if (pick && MousePosition(p) && ViewPoint(p, uv))
        m_gizmo.Pick(uv);
}

void QD_BoundBrush::UpdateVolumeBox()
{
    QD_IntBox volume;
    if (m_env && m_env->m_document.IsShapeOpen() && Editor().IsOpen())
        volume = CarryToWorld(ModelTransform(), QD_IntBox(LRV_Vec3i(0, 0, 0), Editor().m_size));
    m_volumeBox = volume;
    m_limitBox = volume;
    for (int i = 0; i < 3; ++i)
        m_maxSize[i] = volume.IsValid() ? volume.max[i] - volume.min[i] : 0;
    m_emptyBox = QD_IntBox();
    SetBox(m_emptyBox);
    ClearBoxHistory();
}

void QD_BoundBrush::RefreshPreview()
{
    if (!m_env)
        return;
    if (!m_box.IsEmpty())
        RefreshPreviewRecord();
    else
        ClearPreview();
}

void QD_BoundBrush::CommitBox()
{
    if (m_env && m_pendingEdit)
        CommitEdit();
    else if (m_env)
        ClearPreview();
    SetBox(QD_IntBox());
    ClearBoxHistory();
}

void QD_BoundBrush::OnBeforeDraw() { UpdateGizmo(!m_dragging && !Navigating()); }

void QD_BoundBrush::OnDraw(const LRV_Rect& rect, const R_View& view)
{
    if (KeepsBox() && !m_box.IsEmpty() && m_dragMode != 2) {
        m_gizmo.Draw(false);
        return;
    }
    QD_ModelEditorBrush::OnDraw(rect, view);
    m_gizmo.Draw(true);
}

bool QD_BoundBrush::OnMouseMove(const OS_MouseState&)
{
    if (!m_dragging && !Navigating())
        Redraw();
    return false;
}

bool QD_BoundBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging || !m_env)
        return true;
    Redraw();
    m_dragging = true;
    m_dragMode = 0;
    m_symmetric = false;
    UpdateGizmo(true);
    if (m_gizmo.m_pickedKind != 0) {
        if (m_boxNode.dirty)
            m_boxNode.Update();
        m_dragStartBox = m_box;
        m_symmetric = mouse.modifiers == OS_MOD_SHIFT;
        m_dragMode = 1;
    } else {
        // A new box: the previous one's edit is committed first.
        if (m_commitNode.dirty)
            m_commitNode.Update();
        ApplyModifierMode(mouse.modifiers);
        BeginEdit();
        m_commitNode.MarkDirty();
        if (m_boxNode.dirty)
            m_boxNode.Update();
        SetBoxFromStroke(mouse.position, mouse.position);
        m_dragMode = 2;
    }
    ShowBoxSize();
    return true;
}

bool QD_BoundBrush::OnLeftDrag(const OS_MouseState& mouse)
{
    if (!m_dragging)
        return false;
    if (m_dragMode == 1) {
        QD_IntBox box = m_dragStartBox;
        LRV_Vec2f uv;
        static const int kUnit[3] = {1, 1, 1};
        if (ViewPoint(mouse.position, uv) &&
            m_gizmo.Drag(uv, box, m_limitBox, m_maxSize, m_symmetric, kUnit) && !(box == m_box))
            SetBox(box);
    } else if (m_dragMode == 2) {
        SetBoxFromStroke(mouse.pressPosition, mouse.position);
    }
    return true;
}

bool QD_BoundBrush::OnLeftUp(const OS_MouseState&)
{
    if (!m_dragging)
        return false;
    if (!(KeepsBox() && !m_box.IsEmpty()) && m_commitNode.dirty)
        m_commitNode.Update();
    if (m_dragMode == 1)
        PushBoxUndo(m_dragStartBox, m_box);
    UpdateHoverCell();
    ShowCursorStatus();
    m_dragMode = 0;
    m_symmetric = false;
    EndStroke();
    return true;
}

bool QD_BoundBrush::OnKeyDown(const OS_KeyEvent& key)
{
    if (m_dragging || Navigating())
        return true;
    if (key.modifiers != 0 || key.repeat)
        return false;
    if (key.keyCode == OS_KEY_ENTER) {
        if (m_commitNode.dirty)
            m_commitNode.Update();
        return true;
    }
    if (key.keyCode == OS_KEY_ESC) {
        PushBoxUndo(m_box, m_emptyBox);
        SetBox(m_emptyBox);
        if (m_commitNode.dirty)
            m_commitNode.Update();
        return true;
    }
    return false;
}

void QD_BoundBrush::Activate(QD_Env* env)
{
    m_env = env;
    QD_ModelEditor& ed = env->m_modelEditor;
    const bool outputWasClean = !ed.m_modelChanged.dirty;
    env->m_document.m_sceneChanged.AddLink(&m_volumeNode);
    ed.m_baseChanged.AddLink(&m_volumeNode);
    ed.m_selectionChanged.AddLink(&m_volumeNode);
    m_commitNode.AddLink(&ed.m_brushNode);
    m_boxNode.AddLink(&ed.m_previewChanged);
    ClearBoxHistory();
    BindPreviewBuilder([this] { UpdateRegionPreview(); });
    ActivateSculpt(env);
    if (outputWasClean && ed.m_modelChanged.dirty)
        ed.m_modelChanged.Update();
}

void QD_BoundBrush::Deactivate()
{
    if (m_env) {
        QD_ModelEditor& ed = Editor();
        if (m_commitNode.dirty)
            m_commitNode.Update();
        ClearPreview();
        ClearBoxHistory();
        m_env->m_document.m_sceneChanged.RemoveLink(&m_volumeNode);
        ed.m_baseChanged.RemoveLink(&m_volumeNode);
        ed.m_selectionChanged.RemoveLink(&m_volumeNode);
        m_commitNode.RemoveLink(&ed.m_brushNode);
        m_boxNode.RemoveLink(&ed.m_previewChanged);
        m_gizmo.Hide();
        m_gizmo.m_batch.vertices.Free();
    }
    DeactivateSculpt();
}

void QD_BoundBrush::ApplyHistoryBox(const QD_IntBox& box)
{
    if (!(box == m_box)) {
        m_box = box;
        m_boxNode.MarkDirty();
        ShowBoxSize();
        Redraw();
    }
    BroadcastHistory();
}

void QD_BoundBrush::UndoStep()
{
    QD_IntBox box;
    if (m_history.Undo(box))
        ApplyHistoryBox(box);
}

void QD_BoundBrush::RedoStep()
{
    QD_IntBox box;
    if (m_history.Redo(box))
        ApplyHistoryBox(box);
}
