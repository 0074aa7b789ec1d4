/*
 * Handles the clicks that aim the camera, probe the path-traced image or change the open node.
 * BeginPress sets the drag flag before anything can fail, so a press that finds nothing is still
 * ended by the release through EndStroke. Changes to the open path and the current colour are
 * issued as commands, while the camera is animated on the view directly. The focus brush looks for
 * its target in the open model, then the scene, then the ground.
 */
#include "brushes/click_brushes.h"

#include <cmath>
#include <memory>

#include "base/text.h"
#include "brushes/gizmo_support.h"
#include "brushes/issue_command.h"
#include "commands/scene/group_navigation.h"
#include "editor/app_event.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/path_tracer.h"
#include "render/scene_renderer.h"
#include "render/scene_view.h"
#include "scene/node.h"
#include "scene/node_path.h"

namespace {

LRV_Vec3f CellCentre(const int32_t cell[3])
{
    return LRV_Vec3f(float(cell[0]) + 0.5f, float(cell[1]) + 0.5f, float(cell[2]) + 0.5f);
}

// Index read from a probe's fourth component.
int ProbeIndex(float w) { return int(std::floor(w + 0.5f)); }

} // namespace

bool QD_FocusBrush::BeginPress()
{
    if (m_dragging)
        return false;
    if (View())
        View()->SetNeedsDisplay();
    m_dragging = true;
    return true;
}

void QD_FocusBrush::FocusCamera(const LRV_Vec3f& target) const
{
    if (!View())
        return;
    // Works on a copy of the camera, so the view can glide from its present state to the new one.
    // The position is set back from the target along axisZ by the old distance, which leaves the
    // direction unchanged.
    R_OrbitCamera state = View()->camera;
    const float distance = (state.position - state.focus).Length();
    state.focus = target;
    state.position = target + state.axisZ * distance;
    View()->AnimateCameraTo(state);
}

bool QD_FocusBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (!BeginPress() || !m_env || !View())
        return true;
    LRV_Vec2f uv;
    if (!CursorToView(View(), mouse.position, uv))
        return true;
    QD_SceneDocument& doc = m_env->m_document;
    QD_NodePath open;
    open.path = doc.m_path;
    const R_View camera = View()->camera;
    bool found = false;
    // A negative limit means none. A voxel hit in the open model replaces it with its distance, so
    // the scene pick below only wins with something nearer.
    float limit = -1.0f;
    LRV_Vec3f target;
    if (!open.path.empty() && IsShapeNode(open.path.back()->child.get())) {
        const QD_Transform toWorld = QD_Transform::Multiply(open.GetWorldTransform(), m_env->m_modelEditor.GetTransform());
        LRV_Ray ray;
        camera.GetRay(ray, uv);
        QD_VoxelHit hit;
        if (m_env->m_modelEditor.PickVoxel(QD_Transform::ApplyToRay(QD_Transform::Inverse(toWorld), ray), hit) &&
            hit.layer != QD_VoxelHit::kNothing) {
            // The open model's hit is in its own cells and has to be carried into world space; the
            // scene and ground hits are used as they come.
            target = QD_Transform::ApplyToPoint(toWorld, CellCentre(hit.cell));
            found = true;
            limit = hit.distance;
        }
    }
    if (m_env->m_sceneRenderer) {
        QD_VoxelHit hit;
        if (m_env->m_sceneRenderer->PickVoxel(doc.m_scene, open, 3, View()->frame, camera, mouse.position, hit,
                                              limit)) {
            target = CellCentre(hit.cell);
            found = true;
        }
    }
    // The ground is the last resort, tried only when neither the open model nor the scene was hit.
    if (!found) {
        QD_VoxelHit hit;
        if (!PickGroundVoxel(View()->frame, camera, mouse.position, hit, limit) || hit.layer == QD_VoxelHit::kNothing)
            return true;
        target = CellCentre(hit.cell);
    }
    FocusCamera(target);
    return true;
}

bool QD_FocusBrush::OnLeftUp(const OS_MouseState&)
{
    if (m_dragging)
        EndStroke();
    return true;
}

bool QD_PtBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (!BeginPress() || !m_env || !View() || !m_env->m_pathTracer)
        return true;
    const LRV_Rect& f = View()->frame;
    const float w = f.Width(), h = f.Height();
    if (!(w > 0 && h > 0))
        return true;
    // Both axes are measured from the centre in half heights, so the aspect ratio is kept: in an
    // 800 by 400 frame the right edge is x = 2 and the far y edge is y = 1.
    const LRV_Vec2f point((mouse.position[0] - f.x0 - w / 2) / (h / 2), (mouse.position[1] - f.y0 - h / 2) / (h / 2));
    QD_PathTracer& tracer = *m_env->m_pathTracer;
    const int mods = mouse.modifiers & (OS_MOD_CTRL | OS_MOD_ALT | OS_MOD_SHIFT);
    // ALT must be held alone; with CTRL or SHIFT added the click falls through to the focus
    // branches.
    if (mods == OS_MOD_ALT) {
        const int i = ProbeIndex(tracer.ProbePixel(point, 0)[3]);
        // Index 0 or less means no surface. Material 256 is accepted, but only 1 to 255 are also
        // issued as a colour index.
        if (i <= 0 || i > 256)
            return true;
        if (i <= 255)
            IssueColorIndex(m_env, i);
        g_editorGlobals.m_materialIndex = i;
        QD_BroadcastEvent(QD_EventKind::PathTrace, 0);
    } else if (View()->keyFocus) {
        // Probe mode 1 returns a position in the first three components, whereas mode 0 returns
        // the depth in the first one.
        const std::array<float, 4> p = tracer.ProbePixel(point, 1);
        if (ProbeIndex(p[3]) > 0)
            FocusCamera(LRV_Vec3f(p[0], p[1], p[2]));
    } else {
        const std::array<float, 4> p = tracer.ProbePixel(point, 0);
        // A NaN depth is ignored, and an unchanged one does not set the value again.
        if (ProbeIndex(p[3]) > 0 && !std::isnan(p[0]) && p[0] != tracer.pt_focus)
            m_env->SetFloatValue(&tracer.pt_focus, p[0]);
    }
    return true;
}

bool QD_PtBrush::OnRightDown(const OS_MouseState&)
{
    if (m_env && m_env->m_pathTracer && g_editorGlobals.m_ptFixFocus == 0 && m_env->m_pathTracer->pt_focus != 0)
        m_env->SetFloatValue(&m_env->m_pathTracer->pt_focus, 0);
    return false;
}

void QD_SwitchObjectBrush::LeaveOpenNode() const
{
    // A path of one node is the root alone, which cannot be left.
    if (!m_env || m_env->m_document.m_path.size() < 2)
        return;
    auto leave = std::make_shared<QD_CMD_LevelMove>();
    leave->m_level = -1;
    IssueCommand(m_env, leave);
}

bool QD_SwitchObjectBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (!BeginPress() || !m_env)
        return true;
    std::vector<std::shared_ptr<QD_XformNode>> path;
    PickPath(mouse.position, path);
    if (path.empty()) {
        LeaveOpenNode();
        return true;
    }
    auto open = std::make_shared<QD_CMD_ChangePath>();
    open->m_path = path;
    IssueCommand(m_env, open);
    return true;
}

bool QD_SwitchObjectBrush::OnRightDown(const OS_MouseState&)
{
    if (m_dragging)
        return true;
    if (View())
        View()->SetNeedsDisplay();
    // Set by hand, since BeginPress would only report a running stroke as false, the same as here,
    // but this handler must return true for it and false otherwise.
    m_dragging = true;
    LeaveOpenNode();
    return false;
}

bool QD_SwitchObjectBrush::OnRightUp(const OS_MouseState&)
{
    EndStroke();
    return false;
}
