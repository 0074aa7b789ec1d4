/*
 * Picks the colour under the cursor and makes it current. The press compares the open model's
 * voxel with whatever the scene shows in front of it, issues the winning index as a command and
 * shows the matching palette entry as a hint; the release restores the cursor status and ends the
 * stroke.
 */
#include "brushes/color_brush.h"

#include "brushes/issue_command.h"
#include "editor/env.h"
#include "render/scene_renderer.h"
#include "render/scene_view.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/scene.h"

#include <cmath>
#include <cstdio>

bool QD_ColorBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging)
        return true;
    Redraw();
    m_dragging = true;
    // The edited model's voxel under the cursor, and how far it lies.
    int c = 0;
    // Stays -1, meaning no limit for the scene pass, unless a voxel of the open model is hit.
    float d = -1.0f;
    const std::vector<std::shared_ptr<QD_XformNode>>& path = m_env->m_document.m_path;
    if (!path.empty() && IsShapeNode(path.back()->child.get())) {
        QD_VoxelHit hit;
        if (PickAt(mouse.position, hit) && (hit.layer == QD_VoxelHit::kBase || hit.layer == QD_VoxelHit::kSelection)) {
            c = hit.colour;
            d = hit.distance;
        }
    }
    // The scene's colour index at the cursor, from what lies in front of that
    // voxel: another model in front wins.
    int f = 0;
    if (QD_SceneRenderer* renderer = m_env->m_sceneRenderer.get(); renderer && View()) {
        QD_NodePath open;
        open.path = path;
        if (renderer->RenderPickPass(m_env->m_document.m_scene, open, 3, View()->frame, View()->camera,
                                     mouse.position, 1, QD_ScenePass::kNodePick, d))
            f = int(std::floor(renderer->m_pickTexels[3] + 0.5f));
    }
    // Scene index 0 means nothing lies in front, so the open model's colour is used.
    const int picked = f >= 1 ? f : c;
    int index = 0;
    if (picked != 0 && IssueColorIndex(m_env, picked))
        index = picked;
    int entry = 0;
    const QD_Scene* scene = m_env->m_document.m_scene.get();
    // The hint shows the inverse map's entry for the index, not the index itself. Without a
    // palette, or with an index outside either table, it shows 0.
    if (scene && scene->palette && index >= 0 && size_t(index) < scene->palette->colours.size() &&
        size_t(index) < scene->palette->inverseMap.size())
        entry = scene->palette->inverseMap[size_t(index)];
    char text[32];
    std::snprintf(text, sizeof text, "index:%d", entry);
    ShowHint(text);
    return true;
}

bool QD_ColorBrush::OnLeftUp(const OS_MouseState&)
{
    if (!m_dragging)
        return true;
    ShowCursorStatus();
    EndStroke();
    return true;
}
