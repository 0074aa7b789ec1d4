#include "brushes/color_brush.h"

#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/scene_view.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/scene.h"

#include <cstdio>

bool QD_ColorBrush::OnLeftDown(const OS_MouseState& mouse)
{
    if (m_dragging)
        return true;
    Redraw();
    m_dragging = true;
    int c = 0;
    const std::vector<std::shared_ptr<QD_XformNode>>& path = m_env->m_document.m_path;
    if (!path.empty() && IsShapeNode(path.back()->child.get())) {
        QD_VoxelHit hit;
        if (PickAt(mouse.position, hit) && (hit.layer == QD_VoxelHit::kBase || hit.layer == QD_VoxelHit::kSelection))
            c = hit.colour;
    }
    const int f = 0; // the scene's colour pick pass is not there yet: the model alone answers
    int index = 0;
    if (f > 0 || c != 0) {
        index = f >= 1 ? f : c;
        // The current colour index, as the "index" command sets it.
        g_editorGlobals.m_colorIndex = index;
    }
    int entry = 0;
    const QD_Scene* scene = m_env->m_document.m_scene.get();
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
