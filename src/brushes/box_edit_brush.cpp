/*
 * Keeps an integer box in world cells and passes its changes along a chain of dependency nodes:
 * volume, box, commit. A drag recomputes the box from the one it started with, SetBox stores it
 * and marks the box node, and the subclass callbacks do the brush-specific work. Undo and redo
 * swap whole boxes from the brush's own history, which is emptied on activation and deactivation.
 * ActivateBox ties the chain to the document and the model editor, and DeactivateBox brings the
 * commit node up to date before it takes those links away.
 */
#include "brushes/box_edit_brush.h"

#include <cstdio>

#include "editor/app_event.h"
#include "editor/env.h"
#include "render/scene_view.h"

namespace {

// The command history's broadcast: the brush-undo widgets follow the counts.
void BroadcastHistory() { QD_BroadcastEvent(0, 0); }

} // namespace

QD_IntBox CarryToWorld(const QD_Transform& model, const QD_IntBox& box)
{
    if (box.IsEmpty())
        return box;
    // Rotation comes first and the translation is added to the rotated corners, so t is in world
    // cells and is not itself rotated.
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

QD_BoxEditBrush::QD_BoxEditBrush(int mode, bool pushCommit) : QD_SculptBrush(mode)
{
    m_blendOnCommit = true;
    m_volumeNode.name = "box volume";
    m_boxNode.name = "box";
    m_commitNode.name = "box commit";
    m_volumeNode.updateAtOnce = true;
    m_boxNode.updateAtOnce = true;
    m_volumeNode.onUpdate = [this] { FollowVolume(); };
    m_boxNode.onUpdate = [this] { OnBoxChanged(); };
    m_commitNode.onUpdate = [this] { OnCommit(); };
    m_volumeNode.AddLink(&m_boxNode);
    if (pushCommit)
        m_boxNode.AddLink(&m_commitNode);
    else
        m_boxNode.AddPullLink(&m_commitNode);
}

QD_BoxEditBrush::~QD_BoxEditBrush()
{
    // The callbacks capture this and lead to pure virtual functions. The derived part is already
    // destroyed here, so a node that fired during teardown would call into nothing.
    m_volumeNode.onUpdate = nullptr;
    m_boxNode.onUpdate = nullptr;
    m_commitNode.onUpdate = nullptr;
}

QD_IntBox QD_BoxEditBrush::WorldVolumeBox() const
{
    if (m_env && m_env->m_document.IsShapeOpen() && m_env->m_modelEditor.IsOpen())
        return CarryToWorld(ModelTransform(), QD_IntBox(LRV_Vec3i(0, 0, 0), m_env->m_modelEditor.m_size));
    return QD_IntBox();
}

QD_IntBox QD_BoxEditBrush::LocalBox(const QD_IntBox& box) const
{
    QD_IntBox local = box;
    if (local.IsEmpty())
        return local;
    // Only the minimum corner is subtracted, so the extent stays the same: with a volume starting
    // at 10, a box from 12 to 15 becomes 2 to 5.
    for (int i = 0; i < 3; ++i) {
        local.min[i] -= m_volumeBox.min[i];
        local.max[i] -= m_volumeBox.min[i];
    }
    return local;
}

void QD_BoxEditBrush::SetBox(const QD_IntBox& box)
{
    if (box == m_box)
        return;
    // The box is stored before the node is marked, so a callback that runs from MarkDirty reads
    // the new value. No undo entry is made here; that is PushBoxUndo's part.
    m_box = box;
    m_boxNode.MarkDirty();
    ShowBoxSize();
    Redraw();
}

void QD_BoxEditBrush::PushBoxUndo(const QD_IntBox& before, const QD_IntBox& after)
{
    if (m_history.Push(before, after))
        BroadcastHistory();
}

void QD_BoxEditBrush::ClearBoxHistory()
{
    m_history.Clear();
    BroadcastHistory();
}

void QD_BoxEditBrush::ShowBoxSize() const { ShowHint(BoxSizeHint(m_box)); }

void QD_BoxEditBrush::UpdateGizmo(bool pick)
{
    // A pending box change is worked off first, because OnBoxChanged may still affect what
    // GizmoShown and the placement below read.
    m_boxNode.Update();
    if (GizmoShown() && View()) {
        const float box[6] = {float(m_box.min[0]), float(m_box.min[1]), float(m_box.min[2]),
                              float(m_box.max[0]), float(m_box.max[1]), float(m_box.max[2])};
        m_gizmo.Place(View()->camera, box);
    } else {
        m_gizmo.Hide();
    }
    LRV_Vec2f p, uv;
    if (pick && MousePosition(p) && ViewPoint(p, uv))
        m_gizmo.Pick(uv);
}

void QD_BoxEditBrush::DragHandle(const LRV_Vec2f& cursor)
{
    static const int kUnit[3] = {1, 1, 1};
    // Starting from the drag-start box rather than m_box keeps the moves from adding up: each call
    // gives the full change from the press to the cursor.
    QD_IntBox box = m_dragStartBox;
    LRV_Vec2f uv;
    if (ViewPoint(cursor, uv) && m_gizmo.Drag(uv, box, m_limitBox, m_maxSize, m_symmetric, kUnit) &&
        !(box == m_box))
        SetBox(box);
}

void QD_BoxEditBrush::OnBeforeDraw()
{
    QD_SculptBrush::OnBeforeDraw();
    // No hover test during a drag, since a new pick could swap the handle being dragged.
    UpdateGizmo(!m_dragging && !Navigating());
}

bool QD_BoxEditBrush::OnMouseMove(const OS_MouseState&)
{
    // The handle under the pointer lights up, over the scene's kept picture.
    if (!m_dragging && !Navigating())
        RedrawMarks();
    return false;
}

void QD_BoxEditBrush::FollowVolume()
{
    const QD_IntBox volume = WorldVolumeBox();
    const uint64_t layerChanges = m_env ? m_env->m_modelEditor.m_layerChanges : 0;
    if (m_volumeDerived && volume == m_derivedVolume && layerChanges == m_derivedLayerChanges)
        return;
    // The new state is recorded before the callback, so a nested run with the same volume and
    // layer count returns early.
    m_volumeDerived = true;
    m_derivedVolume = volume;
    m_derivedLayerChanges = layerChanges;
    OnVolumeChanged();
}

void QD_BoxEditBrush::ActivateBox(QD_Env* env, LRV_DGNode* boxTarget)
{
    m_env = env;
    // Forces OnVolumeChanged on the next volume update, even if the volume equals the one from the
    // last activation.
    m_volumeDerived = false;
    QD_ModelEditor& ed = env->m_modelEditor;
    // Taken before any link is added. If the model output was clean and activation dirtied it, it
    // is updated at the end; if it was dirty already, that pending update is left alone.
    const bool outputWasClean = !ed.m_modelChanged.dirty;
    m_boxTarget = boxTarget;
    env->m_document.m_sceneChanged.AddLink(&m_volumeNode);
    ed.m_baseChanged.AddLink(&m_volumeNode);
    ed.m_selectionChanged.AddLink(&m_volumeNode);
    m_commitNode.AddLink(&ed.m_brushNode);
    if (m_boxTarget)
        m_boxNode.AddLink(m_boxTarget);
    m_linked = true;
    ClearBoxHistory();
    ActivateSculpt(env);
    if (outputWasClean && ed.m_modelChanged.dirty)
        ed.m_modelChanged.Update();
}

void QD_BoxEditBrush::DeactivateBox()
{
    if (m_env && m_linked) {
        QD_ModelEditor& ed = Editor();
        // The pending change has to be applied while the commit node is still linked and the
        // preview still exists, so this precedes ClearPreview and the link removal.
        m_commitNode.Update();
        ClearPreview();
        ClearBoxHistory();
        m_env->m_document.m_sceneChanged.RemoveLink(&m_volumeNode);
        ed.m_baseChanged.RemoveLink(&m_volumeNode);
        ed.m_selectionChanged.RemoveLink(&m_volumeNode);
        m_commitNode.RemoveLink(&ed.m_brushNode);
        if (m_boxTarget)
            m_boxNode.RemoveLink(m_boxTarget);
        m_boxTarget = nullptr;
        m_linked = false;
        m_gizmo.Hide();
        m_gizmo.m_batch.vertices.Free();
    }
    DeactivateSculpt();
}

void QD_BoxEditBrush::ApplyHistoryBox(const QD_IntBox& box)
{
    if (!(box == m_box)) {
        m_box = box;
        m_boxNode.MarkDirty();
        ShowBoxSize();
        Redraw();
    }
    // Sent even when the box is unchanged, because the undo and redo counts have moved anyway.
    BroadcastHistory();
}

void QD_BoxEditBrush::UndoStep()
{
    QD_IntBox box;
    if (m_history.Undo(box))
        ApplyHistoryBox(box);
}

void QD_BoxEditBrush::RedoStep()
{
    QD_IntBox box;
    if (m_history.Redo(box))
        ApplyHistoryBox(box);
}
