// The environment's hold on the views of the main window's layout: looked up
// when a root is installed, handed to brushes and render actions from here,
// and given the editor's state again when a layout is reloaded.

#include "editor/env.h"
#include "editor/mode_panels.h"

#include "editor/app_event.h"
#include "editor/camera_reach.h"
#include "editor/brush.h"
#include "editor/editor_globals.h"
#include "editor/render_automata.h"
#include "editor/startup.h"
#include "ui/view_3d.h"
#include "ui/window.h"

void QD_Env::OnRootChanged(UI_View* root)
{
    // The old layout lives on until the window's next tick: its scene view's
    // camera can still be read.
    UI_3DView* const oldView = m_sceneView;
    const bool reload = m_viewsRoot != nullptr && root != nullptr && root != m_viewsRoot;
    UI_View* found = root ? UI_View::FindView(root, "scene", m_sceneViewClass) : nullptr;
    m_sceneView = IsKindOf<UI_3DView>(found) ? static_cast<UI_3DView*>(found) : nullptr;
    m_viewsRoot = root;
    // Whatever moves the camera, the scene stays in sight.
    if (m_sceneView)
        m_sceneView->keepInReach = [this](R_OrbitCamera& c) { QD_CameraReach(m_document).Hold(c); };

    ReleaseActiveBrush();
    if (UI_OrvWindow* window = found ? dynamic_cast<UI_OrvWindow*>(found->window) : nullptr) {
        window->defaultFocus = found;
        window->SetKeyFocus(found);
    }
    if (m_task)
        m_task->OnViewsChanged();
    if (reload) {
        const R_OrbitCamera* camera = oldView ? &oldView->camera : nullptr;
        PushWindowState(camera);
    }
    // The panel set of the mode and the selected tabs, whatever the layout
    // started with (after the state above, which may change the mode).
    if (root)
        ApplyModePanels(root, g_editorGlobals.m_modelMode != 0);
}

void QD_Env::OnViewsRemoved(UI_View* top)
{
    for (const UI_View* v = m_sceneView; v; v = v->parent) {
        if (v == top) {
            m_sceneView = nullptr;
            ReleaseActiveBrush();
            return;
        }
    }
}

void QD_Env::ReleaseActiveBrush()
{
    // The brush lets go of the view it was bound to: links dropped, pending
    // work committed. It reaches the views through this object from here on.
    if (std::shared_ptr<QD_IBrush> brush = std::move(m_activeBrush)) {
        m_activeBrush.reset();
        brush->Deactivate();
    }
}

void QD_Env::PushWindowState(const R_OrbitCamera* camera)
{
    if (m_sceneView && camera)
        m_sceneView->SetCameraState(*camera, false);
    SetFileListRoots(*this);
    for (auto& [key, ref] : values)
        ref.NotifyViews();
    // A layout starts with the world editor's panels shown, as at start-up;
    // the path announced below makes the document observer bring the mode
    // and its panels to the document.
    if (!m_observers.empty())
        g_editorGlobals.m_modelMode = 0;
    QD_BroadcastEvent(QD_EventKind::History, 0);
    QD_BroadcastEvent(QD_EventKind::Model,
                      QD_ModelChange::FileName | QD_ModelChange::Size | QD_ModelChange::FileLists);
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::All);
    QD_BroadcastEvent(QD_EventKind::Palette, QD_PaletteChange::Notes);
    QD_BroadcastEvent(QD_EventKind::PathTrace, 1);
    QD_BroadcastEvent(QD_EventKind::Pattern, 0);
    QD_BroadcastEvent(QD_EventKind::Node,
                      QD_DocChange::Widen(QD_DocChange::Path | QD_DocChange::Keys | QD_DocChange::Frame));
}
