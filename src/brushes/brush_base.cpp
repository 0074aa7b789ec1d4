// The members of QD_Brush that reach the scene view and the scene renderer.

#include "editor/brush.h"

#include "brushes/gizmo_support.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/scene_renderer.h"
#include "render/scene_view.h"
#include "scene/node.h"
#include "scene/node_path.h"

// Gives null without an environment and also when the current 3D view is of another kind, so
// callers have to test the result.
UI_SceneView* QD_Brush::View() const
{
    UI_3DView* view = m_env ? m_env->SceneView() : nullptr;
    return IsKindOf<UI_SceneView>(view) ? static_cast<UI_SceneView*>(view) : nullptr;
}

// An ordinary brush only clears its drag flag and asks for a redraw. A temporary one deactivates
// itself and gives the view back to the brush the settings name.
void QD_Brush::EndStroke()
{
    if (!m_temporary) {
        m_dragging = false;
        if (View())
            View()->SetNeedsDisplay();
        return;
    }
    Deactivate();
    UI_SceneView* view = View();
    if (!view)
        return;
    view->SetActiveBrush(nullptr);
    // The settings may name this very brush: the view then keeps it without
    // activating it, so it is activated here (it was deactivated above).
    if (view->Brush().get() == this)
        Activate(m_env);
}

// Leaves path empty when nothing is hit. With a model open, its own voxels are tried first;
// otherwise the pick looks for other objects if switching is on, then for a child of the open
// group.
void QD_Brush::PickPath(const LRV_Vec2f& cursor, std::vector<std::shared_ptr<QD_XformNode>>& path) const
{
    path.clear();
    LRV_Vec2f uv;
    if (!m_env || !CursorToView(View(), cursor, uv))
        return;
    LRV_Ray ray;
    View()->camera.GetRay(ray, uv);
    const LRV_Rect& f = View()->frame;
    QD_NodePath open;
    open.path = m_env->m_document.m_path;
    const std::shared_ptr<QD_SceneRenderer> renderer = m_env->m_sceneRenderer;
    const std::shared_ptr<QD_Scene>& scene = m_env->m_document.m_scene;
    const R_View camera = View()->camera;
    const bool switchObjects = g_editorGlobals.m_bSwitchObj != 0;
    if (!open.path.empty() && IsShapeNode(open.path.back()->child.get())) {
        // The model editor picks in its own cells, so the world ray is taken through the inverse
        // of the node and model transforms combined.
        const QD_Transform toWorld = QD_Transform::Multiply(open.GetWorldTransform(), m_env->m_modelEditor.GetTransform());
        QD_VoxelHit hit;
        m_env->m_modelEditor.PickVoxel(QD_Transform::ApplyToRay(QD_Transform::Inverse(toWorld), ray), hit);
        if (hit.layer != QD_VoxelHit::kNothing)
            path = open.path;
        if (!switchObjects || !renderer)
            return;
        std::vector<std::shared_ptr<QD_XformNode>> picked;
        // The voxel's distance is passed as the limit, so an object in front of the open model
        // replaces the open path.
        if (renderer->PickNodePath(scene, open, 2, f, camera, cursor, picked, hit.distance))
            path = picked;
        return;
    }
    if (!renderer || open.path.empty())
        return;
    if (switchObjects) {
        std::vector<std::shared_ptr<QD_XformNode>> picked;
        if (renderer->PickNodePath(scene, open, 3, f, camera, cursor, picked, -1.0f)) {
            path = picked;
            return;
        }
    }
    QD_VoxelHit hit;
    renderer->PickChildNode(scene, open, f, camera, cursor, hit, -1.0f);
    const QD_ContentNode* content = open.path.back()->child.get();
    // hit.node is an index into the open group's children: node 2 appends children[2] to the open
    // path. The count check keeps a larger index from reading past the end.
    if (hit.layer == -2 && hit.node >= 0 && IsGroupNode(content) &&
        static_cast<const QD_GroupNode*>(content)->GetChildCount() > hit.node) {
        path = open.path;
        path.push_back(static_cast<const QD_GroupNode*>(content)->children[size_t(hit.node)]);
    }
}
