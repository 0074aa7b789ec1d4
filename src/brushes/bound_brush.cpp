/*
 * Drags out a box of cells over the model and commits the edit it stands for. A press either grabs
 * a gizmo handle or commits the previous box and starts a new one; m_dragMode carries that choice
 * through the drag and the release. Each box change refreshes or clears the preview, and
 * m_commitNode is the route to OnCommit, marked dirty when a new box starts. The release runs it
 * at once unless the box is kept.
 */
#include "brushes/bound_brush.h"

#include <algorithm>

#include "brushes/layer_preview.h"
#include "editor/editor_globals.h"
#include "editor/env.h"

QD_BoundBrush::QD_BoundBrush(int mode, bool keepBox) : QD_BoxEditBrush(mode, false), m_keepBox(keepBox) {}

// The setting is read on each call, so switching it takes effect without activating the brush
// again.
bool QD_BoundBrush::KeepsBox() const { return m_keepBox || g_editorGlobals.m_bGizmo != 0; }

bool QD_BoundBrush::ClearForEmptyBox()
{
    if (!m_box.IsEmpty())
        return false;
    DropPreview(*this);
    return true;
}

void QD_BoundBrush::SetBoxFromStroke(const LRV_Vec2f& press, const LRV_Vec2f& current)
{
    QD_IntBox box;
    LRV_Vec3i a, b;
    if (m_env && PickSegmentEnds(press, current, m_baseMode == 1, a, b)) {
        const LRV_Vec3i size = Editor().m_size;
        for (int i = 0; i < 3; ++i) {
            // The picked cells are inclusive and come in either order, while max is exclusive,
            // hence the + 1. Cells 5 and 2 on an axis of size 8 give 2..6.
            box.min[i] = std::max(std::min(a[i], b[i]), 0);
            box.max[i] = std::min(std::max(a[i], b[i]) + 1, size[i]);
        }
        if (box.IsValid()) {
            // Axes are stretched to the full model only after the validity test; otherwise a
            // stroke that missed the model could become a valid box.
            for (int i = 0; i < 3; ++i) {
                if (g_editorGlobals.m_bAxis[i]) {
                    box.min[i] = 0;
                    box.max[i] = size[i];
                }
            }
            box = CarryToWorld(ModelTransform(), box);
        } else {
            box = QD_IntBox();
        }
    }
    // Reached on a failed pick too, with an empty box, so the box from the previous mouse position
    // does not linger.
    SetBox(box);
}

void QD_BoundBrush::OnVolumeChanged()
{
    m_volumeBox = WorldVolumeBox();
    m_limitBox = m_volumeBox;
    for (int i = 0; i < 3; ++i)
        m_maxSize[i] = m_volumeBox.IsValid() ? m_volumeBox.max[i] - m_volumeBox.min[i] : 0;
    m_emptyBox = QD_IntBox();
    SetBox(m_emptyBox);
    ClearBoxHistory();
}

void QD_BoundBrush::OnBoxChanged()
{
    if (!m_env)
        return;
    if (!m_box.IsEmpty())
        RefreshPreviewRecord();
    else
        ClearPreview();
}

void QD_BoundBrush::OnCommit()
{
    // Without a pending edit (the node starts dirty) only the box goes.
    if (m_env && m_pendingEdit)
        CommitEdit();
    else if (m_env)
        ClearPreview();
    // The box goes last, after the edit it describes has been committed.
    SetBox(QD_IntBox());
    ClearBoxHistory();
}

void QD_BoundBrush::OnDraw(const LRV_Rect& rect, const R_View& view)
{
    // While a new box is being dragged out, the branch below draws the box edges without handles,
    // even if the box will be kept.
    if (GizmoShown() && m_dragMode != 2) {
        m_gizmo.Draw(false);
        return;
    }
    QD_ModelEditorBrush::OnDraw(rect, view);
    m_gizmo.Draw(true);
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
        m_boxNode.Update();
        m_dragStartBox = m_box;
        m_symmetric = mouse.modifiers == OS_MOD_SHIFT;
        m_dragMode = 1;
    } else {
        // A new box: the previous one's edit is committed first.
        m_commitNode.Update();
        // The mode changes only after the previous edit is committed, so that edit is not finished
        // under the new stroke's mode. Marking the node dirty afterwards arms it for the new box.
        ApplyModifierMode(mouse.modifiers);
        BeginEdit();
        m_commitNode.MarkDirty();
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
    if (m_dragMode == 1)
        DragHandle(mouse.position);
    else if (m_dragMode == 2)
        SetBoxFromStroke(mouse.pressPosition, mouse.position);
    return true;
}

bool QD_BoundBrush::OnLeftUp(const OS_MouseState&)
{
    if (!m_dragging)
        return false;
    if (!(KeepsBox() && !m_box.IsEmpty()))
        m_commitNode.Update();
    // Only a handle drag changes an existing box, so a newly drawn one adds no undo step here.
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
    // ENTER commits a pending change and is left to the hotkeys all the
    // same: over the scene view it always opens the command bar.
    if (key.keyCode == OS_KEY_ENTER) {
        if (m_commitNode.dirty)
            m_commitNode.Update();
        return false;
    }
    if (key.keyCode == OS_KEY_ESC) {
        PushBoxUndo(m_box, m_emptyBox);
        SetBox(m_emptyBox);
        m_commitNode.Update();
        return true;
    }
    return false;
}

void QD_BoundBrush::Activate(QD_Env* env)
{
    m_env = env;
    // UpdateRegionPreview is virtual, so the captured call reaches the concrete brush's preview.
    BindPreviewBuilder([this] { UpdateRegionPreview(); });
    ActivateBox(env, &env->m_modelEditor.m_previewChanged);
}

void QD_BoundBrush::Deactivate() { DeactivateBox(); }
