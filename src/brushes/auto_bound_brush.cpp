/*
 * Turns the difference between a source box and a dragged box into a model edit. OnVolumeChanged
 * sets the limits and the source box, a stroke then moves the box through the gizmo, and the
 * release records one box undo step. The resize brush outlines the new bounds and commits a size
 * command; the transform brushes run a GLSL snippet that maps a destination position back to a
 * source voxel, and commit the layer change. Preview and commit both depend on Changed(), so
 * m_sourceBox is assigned before SetBox.
 */
#include "brushes/auto_bound_brush.h"

#include "brushes/layer_preview.h"
#include "commands/scene/node_size.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/gl_uniform.h"
#include "render/model_renderer.h"

namespace {

// Every repeat counts from the source box's minimum corner; on a mirrored
// axis every second repeat is flipped. Positions are cell centres, so the
// flipped cell of j is extent - 1 - j.
const char* const kWrapSource =
    "uniform vec3 size, mirror;\n"
    "float map( vec3 dst_p ) {\n"
    "  dst_p -= src_bound[0];\n"
    "  vec3 src_p0 = mod( dst_p, size );\n"
    "  vec3 src_p1 = src_bound[1] - src_bound[0] - src_p0;\n"
    "  vec3 w = mod( floor( dst_p / size ) + 0.5, 2.0 ) - 0.5;\n"
    "  vec3 src_p = mix( src_p0, src_p1, w * mirror );\n"
    "  return voxel( src_p + src_bound[0] );\n"
    "}\n";

// Nearest-cell resampling of the source box into the box.
const char* const kScaleSource =
    "uniform vec3 inv_scale;\n"
    "float map( vec3 dst_p ) { return voxel( ( dst_p - dst_bound[0] ) * inv_scale + src_bound[0] ); }\n";

QD_IntBox Cube(int lo, int hi) { return QD_IntBox(LRV_Vec3i(lo, lo, lo), LRV_Vec3i(hi, hi, hi)); }

} // namespace

// ---- QD_AutoBoundBrush ----

void QD_AutoBoundBrush::OnDraw(const LRV_Rect&, const R_View&) { m_gizmo.Draw(false); }

bool QD_AutoBoundBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging || !m_env)
        return true;
    Redraw();
    m_dragging = true;
    m_symmetric = false;
    UpdateGizmo(true);
    m_boxNode.Update();
    // Kept until the release, so that a whole drag becomes one undo step however many moves it
    // took.
    m_dragStartBox = m_box;
    // An equality test, not a bit test: SHIFT together with another modifier gives a one-sided
    // drag.
    m_symmetric = mouse.modifiers == OS_MOD_SHIFT;
    ShowBoxSize();
    return true;
}

bool QD_AutoBoundBrush::OnLeftDrag(const OS_MouseState& mouse)
{
    if (!m_dragging)
        return false;
    DragHandle(mouse.position);
    return true;
}

bool QD_AutoBoundBrush::OnLeftUp(const OS_MouseState&)
{
    if (!m_dragging)
        return false;
    PushBoxUndo(m_dragStartBox, m_box);
    UpdateHoverCell();
    ShowCursorStatus();
    m_symmetric = false;
    EndStroke();
    return true;
}

bool QD_AutoBoundBrush::OnKeyDown(const OS_KeyEvent& key)
{
    if (m_dragging || Navigating())
        return true;
    if (key.modifiers != 0 || key.repeat)
        return false;
    if (key.keyCode == OS_KEY_ESC) {
        // The undo step is pushed while m_box still holds the old box; after SetBox both ends of
        // the step would be the source box.
        PushBoxUndo(m_box, m_sourceBox);
        SetBox(m_sourceBox);
        return true;
    }
    // ENTER commits a pending change and is left to the hotkeys all the
    // same: over the scene view it always opens the command bar.
    if (key.keyCode == OS_KEY_ENTER) {
        if (m_commitNode.dirty)
            m_commitNode.Update();
        return false;
    }
    return false;
}

// ---- QD_ResizeBrush ----

void QD_ResizeBrush::Activate(QD_Env* env)
{
    m_env = env;
    m_boxNode.MarkDirty();
    ActivateBox(env, nullptr);
}

void QD_ResizeBrush::Deactivate()
{
    // The outline is held by the model renderer, not by this brush, so it has to be emptied
    // explicitly when the brush goes.
    ShowResizeBox(QD_IntBox());
    DeactivateBox();
}

void QD_ResizeBrush::ShowResizeBox(const QD_IntBox& box)
{
    if (!m_env || !m_env->m_modelRenderer)
        return;
    m_env->m_modelRenderer->m_resizeBox = box;
    m_env->m_modelRenderer->m_displayNode.MarkDirty();
}

void QD_ResizeBrush::OnVolumeChanged()
{
    m_volumeBox = WorldVolumeBox();
    m_limitBox = Cube(-1000, 1000);
    for (int& s : m_maxSize)
        s = 256;
    m_sourceBox = m_volumeBox;
    SetBox(m_sourceBox);
    ShowResizeBox(QD_IntBox());
    ClearBoxHistory();
}

void QD_ResizeBrush::OnBoxChanged()
{
    ShowResizeBox(Changed() ? LocalBox(m_box) : QD_IntBox());
    Redraw();
}

void QD_ResizeBrush::OnCommit()
{
    if (m_env && Changed()) {
        auto cmd = std::make_shared<QD_CMD_Resize>();
        cmd->m_box = LocalBox(m_box);
        // The command enters the history only if m_onCommand is set and accepts it. The box
        // history below is cleared either way.
        if (m_env->m_onCommand && m_env->m_onCommand(cmd))
            m_env->m_history.Execute(cmd);
    }
    ClearBoxHistory();
}

// ---- QD_TransformBrush ----

void QD_TransformBrush::Activate(QD_Env* env)
{
    m_env = env;
    m_boxNode.MarkDirty();
    BindPreviewBuilder([this] { UpdateRegionPreview(); });
    ActivateBox(env, &env->m_modelEditor.m_previewChanged);
}

void QD_TransformBrush::Deactivate() { DeactivateBox(); }

void QD_TransformBrush::OnVolumeChanged()
{
    m_volumeBox = WorldVolumeBox();
    m_limitBox = Cube(-2000, 2000);
    // 4000 is the full width of the limit box, so a box inside the limits cannot exceed the size
    // limit.
    for (int& s : m_maxSize)
        s = 4000;
    // Stays empty without an environment, a valid volume or layer content. The box is then empty
    // too, Changed() is false and there is nothing to preview or commit.
    m_sourceBox = QD_IntBox();
    if (m_env && m_volumeBox.IsValid()) {
        const QD_Volume& layer = EditedLayer(m_env->m_modelEditor);
        if (!layer.isEmpty)
            m_sourceBox = CarryToWorld(ModelTransform(), layer.GetBounds());
    }
    SetBox(m_sourceBox);
    ClearBoxHistory();
}

void QD_TransformBrush::OnBoxChanged() { FollowLayerChange(*this, Changed()); }

void QD_TransformBrush::OnCommit()
{
    CommitLayerChange(*this, Changed());
    ClearBoxHistory();
}

void QD_TransformBrush::UpdateRegionPreview()
{
    if (!m_env)
        return;
    QD_ModelEditor& ed = Editor();
    if (ed.m_previewStale)
        return;
    // The empty box is tested first because the scale brush's uniforms divide by the box extents.
    // A failed run drops the preview as well, so no outdated result stays on show.
    if (m_box.IsEmpty() || !RunLayerPreview(*m_env, &m_program, MapSource(), LocalBox(m_sourceBox), LocalBox(m_box),
                                            [this](GLuint program) { SetUniforms(program); }))
        DropPreview(*this);
}

// ---- QD_WrapBrush, QD_ScaleBrush ----

const char* QD_WrapBrush::MapSource() const { return kWrapSource; }

void QD_WrapBrush::SetUniforms(GLuint program) const
{
    const R_Uniforms u(program);
    const auto& g = g_editorGlobals;
    float size[3], mirror[3];
    for (int i = 0; i < 3; ++i) {
        // The repeat period is the source extent plus the spacing. With extent 8 and spacing 2 it
        // is 10: offset 13.5 falls in repeat 1 at 3.5, or at 8 - 3.5 = 4.5 when mirrored. Offset
        // 8.5 lies in the gap and maps outside the source box.
        size[i] = float(m_sourceBox.max[i] - m_sourceBox.min[i] + g.m_bWrapSpace[i]);
        mirror[i] = g.m_bMirror[i] > 0 ? 1.0f : 0.0f;
    }
    u.Vec3("size", size);
    u.Vec3("mirror", mirror);
}

const char* QD_ScaleBrush::MapSource() const { return kScaleSource; }

void QD_ScaleBrush::SetUniforms(GLuint program) const
{
    const R_Uniforms u(program);
    float inv[3];
    // Source cells per destination cell, the inverse of the enlargement. A source 4 wide in a box
    // 8 wide gives 0.5, so the cell centre at offset 5.5 reads 2.75, which is in source cell 2.
    for (int i = 0; i < 3; ++i)
        inv[i] = float(m_sourceBox.max[i] - m_sourceBox.min[i]) / float(m_box.max[i] - m_box.min[i]);
    u.Vec3("inv_scale", inv);
}
