/*
 * Drags a whole layer by whole cells. The press records the grabbed layer, face and point; each
 * drag derives a fresh offset from them and hands it to the renderer for display only. The release
 * issues the loop command with the last offset and sets the displayed one back to zero. m_layer
 * stays 0 when nothing was grabbed, which makes the drag and the command do nothing.
 */
#include "brushes/loop_brush.h"

#include "base/keys.h"
#include "commands/voxel/transform_edits.h"
#include "editor/env.h"
#include "render/model_renderer.h"
#include "render/scene_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void QD_LoopBrush::ShowOffset() const
{
    char text[64];
    std::snprintf(text, sizeof text, "x.%-5d y.%-5d z.%-5d", m_offset[0], m_offset[1], m_offset[2]);
    ShowHint(text);
}

bool QD_LoopBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging)
        return true;
    m_offset = LRV_Vec3i(0, 0, 0);
    m_layer = 0;
    m_face = m_axis = -1;
    m_lockedAxis = -1;
    Redraw();
    m_dragging = true;
    ShowOffset();
    LRV_Ray ray;
    QD_VoxelHit hit;
    if (!ModelRay(mouse.position, ray) || !Editor().PickVoxel(ray, hit))
        return true;
    if (hit.layer != QD_VoxelHit::kBase && hit.layer != QD_VoxelHit::kSelection)
        return true;
    m_startCell = LRV_Vec3i(hit.cell[0], hit.cell[1], hit.cell[2]);
    m_layer = hit.layer;
    m_face = hit.face;
    m_axis = m_face / 2;
    FacePlane(m_startCell, m_face, m_facePlane);
    if (!(ray.IntersectPlane(m_facePlane, m_grabPoint) > 0)) {
        m_layer = 0;
        return true;
    }
    // Both modifiers are tested first, because SHIFT alone would match this case too.
    if ((mouse.modifiers & (OS_MOD_ALT | OS_MOD_SHIFT)) == (OS_MOD_ALT | OS_MOD_SHIFT))
        m_lockedAxis = m_axis;
    else if (mouse.modifiers & OS_MOD_SHIFT)
        m_lockedAxis = 3;
    return true;
}

bool QD_LoopBrush::OnLeftDrag(const OS_MouseState& mouse)
{
    if (!m_dragging || m_layer == 0)
        return true;
    LRV_Ray ray;
    if (!ModelRay(mouse.position, ray))
        return true;
    LRV_Vec3i candidate(0, 0, 0);
    if (m_lockedAxis == m_axis) {
        const LRV_Vec3i n = FaceOffset(m_face);
        float t = 0;
        if (ray.ClosestOnAxis(View()->camera.orthographic, m_grabPoint,
                              LRV_Vec3f(float(n[0]), float(n[1]), float(n[2])), t)) {
            // Keeps the conversion to int in range, yet lies beyond the 1024 limit below, so an
            // extreme drag is still rejected.
            t = std::clamp(t, -2048.0f, 2048.0f);
            // t runs along the face normal, the offset along the axis. On face 0, whose normal is
            // -x, t = 2.5 gives floor(-2.5) = -3.
            const float s = m_face % 2 ? 1.0f : -1.0f;
            candidate[m_axis] = int(std::floor(s * t));
        }
    } else {
        LRV_Vec3f hit;
        if (!(ray.IntersectPlane(m_facePlane, hit) > 0))
            return true;
        for (int i = 0; i < 3; ++i)
            candidate[i] = int(std::floor(hit[i])) - m_startCell[i];
        // The plane lies on a cell border, so rounding there says nothing: face 1 of a cell at x =
        // 4 has its plane at 5 and would give 1.
        candidate[m_axis] = 0;
        if (m_lockedAxis == -1) {
            float dist[3];
            for (int i = 0; i < 3; ++i)
                dist[i] = std::fabs(hit[i] - m_grabPoint[i]);
            if (std::max({dist[0], dist[1], dist[2]}) < 1.0f)
                return true;
            const int a = (m_axis + 1) % 3, b = (m_axis + 2) % 3;
            // Holds the in-plane axis that moved less, until the next press. On a y face with 0.4
            // along z and 1.2 along x, z is held and x moves.
            m_lockedAxis = dist[a] > dist[b] ? b : a;
        }
        if (m_lockedAxis >= 0 && m_lockedAxis <= 2)
            candidate[m_lockedAxis] = 0;
    }
    // An offset out of range is dropped whole, and the last accepted one stays.
    for (int i = 0; i < 3; ++i)
        if (candidate[i] < -1024 || candidate[i] > 1024)
            return true;
    if (candidate == m_offset)
        return true;
    m_offset = candidate;
    if (m_env->m_modelRenderer) {
        const int offset[3] = {m_offset[0], m_offset[1], m_offset[2]};
        m_env->m_modelRenderer->SetLayerOffset(offset, m_layer);
    }
    ShowOffset();
    return true;
}

bool QD_LoopBrush::OnLeftUp(const OS_MouseState&)
{
    if (!m_dragging)
        return true;
    if (m_layer != 0) {
        auto loop = std::make_shared<QD_CMD_Loop>();
        loop->m_layer = m_layer;
        for (int i = 0; i < 3; ++i)
            loop->m_offset[i] = m_offset[i];
        const std::shared_ptr<LRV_Command> cmd = loop;
        if (m_env->m_onCommand && m_env->m_onCommand(cmd))
            m_env->m_history.Execute(cmd);
        // Done even when the hook refused the command, so the layer does not stay displayed out of
        // place.
        if (m_env->m_modelRenderer) {
            const int zero[3] = {0, 0, 0};
            m_env->m_modelRenderer->SetLayerOffset(zero, m_layer);
            m_env->m_modelRenderer->m_displayNode.MarkDirty();
        }
    }
    ShowCursorStatus();
    EndStroke();
    return true;
}
