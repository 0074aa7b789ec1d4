/*
 * Turns the edited layer's content with a ring gizmo and keeps the turn pending until it is
 * committed. Three linked nodes carry the work: the source node measures the layer's bounds and
 * resets the turn, the rotation node refreshes the preview, and the commit node writes the edit.
 * Mouse drags, ESC, undo and redo all change m_rotation through SetRotation, which marks the
 * rotation node. Activate ties the nodes to the model editor's own and Deactivate commits what is
 * pending before it unties them.
 */
#include "brushes/rotate_brush.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "brushes/box_edit_brush.h"
#include "brushes/layer_preview.h"
#include "editor/app_event.h"
#include "editor/env.h"
#include "render/gl_uniform.h"
#include "render/scene_view.h"

namespace {

// The shader's matrix is the transpose of the brush's row-major one (it is
// handed over untransposed), that is its inverse: each destination cell is
// mapped back to its source and the content turns by the brush's rotation.
const char* const kRotateSource =
    "uniform vec3 center; uniform mat3 rot;\n"
    "float map( vec3 dst_p ) { return voxel( rot * ( dst_p - center ) + center ); }\n";

void BroadcastHistory() { QD_BroadcastEvent(0, 0); }

} // namespace

QD_RotateBrush::QD_RotateBrush() : QD_SculptBrush(0)
{
    m_blendOnCommit = true;
    m_sourceNode.name = "rotate source";
    m_rotationNode.name = "rotation";
    m_commitNode.name = "rotate commit";
    // The source and rotation nodes are set to update at once, the commit node is not: a turn can
    // stay pending on it, dirty, until ENTER or Deactivate calls its Update.
    m_sourceNode.updateAtOnce = true;
    m_rotationNode.updateAtOnce = true;
    m_sourceNode.onUpdate = [this] { UpdateSourceBox(); };
    m_rotationNode.onUpdate = [this] { RefreshPreview(); };
    m_commitNode.onUpdate = [this] { CommitRotation(); };
    m_sourceNode.AddLink(&m_rotationNode);
    m_rotationNode.AddLink(&m_commitNode);
}

QD_RotateBrush::~QD_RotateBrush()
{
    // The callbacks capture this, so they are dropped before the members go and none can run on a
    // half-destroyed brush.
    m_sourceNode.onUpdate = nullptr;
    m_rotationNode.onUpdate = nullptr;
    m_commitNode.onUpdate = nullptr;
}

bool QD_RotateBrush::SameRotation(const LRV_Mat3& a, const LRV_Mat3& b)
{
    for (int i = 0; i < 9; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-6f)
            return false;
    return true;
}

void QD_RotateBrush::SetRotation(LRV_Mat3 r)
{
    // The shader uses the transpose as the inverse, which holds only for an orthonormal matrix.
    // Rounding in the matrix products would slowly break that.
    r.Orthonormalize();
    m_rotation = r;
    m_rotationNode.MarkDirty();
    ShowAngle();
    Redraw();
}

void QD_RotateBrush::ResetRotation()
{
    // Nothing is marked dirty when there is no turn to take back.
    if (!SameRotation(m_rotation, LRV_Mat3()))
        SetRotation(LRV_Mat3());
}

void QD_RotateBrush::PushRotationUndo(const LRV_Mat3& before, const LRV_Mat3& after)
{
    if (m_history.Push(before, after, SameRotation))
        BroadcastHistory();
}

void QD_RotateBrush::ClearHistory()
{
    m_history.Clear();
    BroadcastHistory();
}

void QD_RotateBrush::ShowAngle() const
{
    char text[32];
    std::snprintf(text, sizeof text, "angle:%d", m_angle);
    ShowHint(text);
}

void QD_RotateBrush::UpdateSourceBox()
{
    // Starts empty, so without an open model or with an empty layer Changed() reports no pending
    // turn. The box is set before ResetRotation, whose node callback reads it through Changed().
    m_box = QD_IntBox();
    if (m_env && m_env->m_modelEditor.IsOpen()) {
        const QD_Volume& layer = EditedLayer(m_env->m_modelEditor);
        if (!layer.isEmpty)
            m_box = layer.GetBounds();
    }
    ResetRotation();
    ClearHistory();
}

void QD_RotateBrush::RefreshPreview() { FollowLayerChange(*this, Changed()); }

// The history goes with the commit: its steps describe turns of the content as it was before.
void QD_RotateBrush::CommitRotation()
{
    CommitLayerChange(*this, Changed());
    ClearHistory();
}

void QD_RotateBrush::UpdateRegionPreview()
{
    if (!m_env)
        return;
    QD_ModelEditor& ed = Editor();
    if (ed.m_previewStale)
        return;
    QD_IntBox dst;
    LRV_Vec3f c;
    if (!m_box.IsEmpty()) {
        // The max is exclusive, so half the sum is the true middle: min 2 and max 5 hold cells 2
        // to 4, with the centre at 3.5.
        for (int i = 0; i < 3; ++i)
            c[i] = float(m_box.min[i] + m_box.max[i]) * 0.5f;
        // The box's outer corners turned, so the result covers every turned cell.
        dst = QD_IntBox::RotatedAboutPoint(m_rotation.m, c, m_box);
        // A turned box can stick out of the model, and what lies outside is left out of the
        // result. A box of x 0 to 10 and y 3 to 5, turned 90 degrees about z, spans y -1 to 9;
        // with a y size of 8 that is cut to 0 to 8.
        for (int i = 0; i < 3; ++i) {
            dst.min[i] = std::max(dst.min[i], 0);
            dst.max[i] = std::min(dst.max[i], ed.m_size[i]);
        }
    }
    const auto uniforms = [&](GLuint program) {
        const R_Uniforms u(program);
        u.Vec3("center", c[0], c[1], c[2]);
        u.Mat3("rot", m_rotation.m);
    };
    if (m_box.IsEmpty() || !RunLayerPreview(*m_env, &m_program, kRotateSource, m_box, dst, uniforms))
        DropPreview(*this);
}

void QD_RotateBrush::UpdateGizmo(bool pick)
{
    m_rotationNode.Update();
    if (m_box.IsEmpty() || !View() || !m_env) {
        // An unplaced gizmo neither draws nor drags, so a press now cannot change the rotation.
        m_gizmo.m_placed = false;
        m_gizmo.m_picked = QD_RotateGizmo::kNone;
        for (float& d : m_gizmo.m_pickDir)
            d = 0.0f;
        return;
    }
    // The gizmo lives in world space while m_box counts edit cells, so the box is carried over
    // before its centre is taken.
    const QD_IntBox world = CarryToWorld(ModelTransform(), m_box);
    LRV_Vec3f centre;
    for (int i = 0; i < 3; ++i)
        centre[i] = float(world.min[i] + world.max[i]) * 0.5f;
    m_gizmo.Place(View()->camera, m_rotation, centre);
    LRV_Vec2f p, uv;
    if (pick && MousePosition(p) && ViewPoint(p, uv))
        m_gizmo.Pick(uv);
}

void QD_RotateBrush::OnBeforeDraw()
{
    QD_SculptBrush::OnBeforeDraw();
    // No picking during a drag: the gizmo measures the turn from the ring and direction grabbed at
    // the press, and a new pick would replace both.
    UpdateGizmo(!m_dragging && !Navigating());
}

void QD_RotateBrush::OnDraw(const LRV_Rect&, const R_View&) { m_gizmo.Draw(m_dragStartRotation, m_dragging); }

bool QD_RotateBrush::OnMouseMove(const OS_MouseState&)
{
    if (!m_dragging && !Navigating())
        Redraw();
    return false;
}

bool QD_RotateBrush::OnLeftDown(const OS_MouseState&)
{
    if (m_dragging || !m_env)
        return true;
    Redraw();
    m_dragging = true;
    m_angleStep = 1;
    m_angle = 0;
    UpdateGizmo(true);
    m_rotationNode.Update();
    m_dragStartRotation = m_rotation;
    ShowAngle();
    return true;
}

bool QD_RotateBrush::OnLeftDrag(const OS_MouseState& mouse)
{
    if (!m_dragging)
        return false;
    m_angleStep = mouse.modifiers == OS_MOD_SHIFT ? 5 : mouse.modifiers == (OS_MOD_SHIFT | OS_MOD_ALT) ? 15 : 1;
    // Every move starts again from the rotation at the press, so the result depends on the
    // cursor's place and not on the path it took there.
    LRV_Mat3 r = m_dragStartRotation;
    LRV_Vec2f uv;
    if (ViewPoint(mouse.position, uv) && m_gizmo.Drag(r, m_angle, uv, m_angleStep) && !SameRotation(r, m_rotation))
        SetRotation(r);
    return true;
}

bool QD_RotateBrush::OnLeftUp(const OS_MouseState&)
{
    if (!m_dragging)
        return false;
    // The moves of a drag call SetRotation without touching the history; the whole drag becomes
    // one undo step here.
    PushRotationUndo(m_dragStartRotation, m_rotation);
    UpdateHoverCell();
    ShowCursorStatus();
    m_angleStep = 1;
    m_angle = 0;
    EndStroke();
    return true;
}

bool QD_RotateBrush::OnKeyDown(const OS_KeyEvent& key)
{
    if (m_dragging || Navigating())
        return true;
    if (key.modifiers != 0 || key.repeat)
        return false;
    if (key.keyCode == OS_KEY_ESC) {
        // Recorded before the reset, while m_rotation still holds the turn to come back to.
        PushRotationUndo(m_rotation, LRV_Mat3());
        ResetRotation();
        return true;
    }
    // ENTER commits a pending turn and is left to the hotkeys all the same:
    // over the scene view it always opens the command bar.
    if (key.keyCode == OS_KEY_ENTER) {
        if (m_commitNode.dirty)
            m_commitNode.Update();
        return false;
    }
    return false;
}

void QD_RotateBrush::Activate(QD_Env* env)
{
    m_env = env;
    QD_ModelEditor& ed = env->m_modelEditor;
    ed.m_baseChanged.AddLink(&m_sourceNode);
    ed.m_selectionChanged.AddLink(&m_sourceNode);
    m_rotationNode.AddLink(&ed.m_previewChanged);
    m_commitNode.AddLink(&ed.m_brushNode);
    m_linked = true;
    BindPreviewBuilder([this] { UpdateRegionPreview(); });
    ClearHistory();
    ActivateSculpt(env);
}

void QD_RotateBrush::Deactivate()
{
    if (m_env && m_linked) {
        QD_ModelEditor& ed = Editor();
        // A pending turn is committed first, while the rotation and the links are still in place.
        // m_linked keeps a second call from unlinking again.
        m_commitNode.Update();
        ClearPreview();
        ClearHistory();
        ed.m_baseChanged.RemoveLink(&m_sourceNode);
        ed.m_selectionChanged.RemoveLink(&m_sourceNode);
        m_rotationNode.RemoveLink(&ed.m_previewChanged);
        m_commitNode.RemoveLink(&ed.m_brushNode);
        m_linked = false;
        m_gizmo.m_placed = false;
        m_gizmo.m_picked = QD_RotateGizmo::kNone;
        m_gizmo.m_batch.vertices.Free();
    }
    DeactivateSculpt();
}

void QD_RotateBrush::UndoStep()
{
    LRV_Mat3 r;
    if (!m_history.Undo(r))
        return;
    // SetRotation records no history, so stepping back does not add a step of its own.
    if (!SameRotation(r, m_rotation))
        SetRotation(r);
    BroadcastHistory();
}

void QD_RotateBrush::RedoStep()
{
    LRV_Mat3 r;
    if (!m_history.Redo(r))
        return;
    if (!SameRotation(r, m_rotation))
        SetRotation(r);
    BroadcastHistory();
}
