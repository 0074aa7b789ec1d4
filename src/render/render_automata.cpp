/*
 * Holds the base behaviour and shared helpers of the render actions. Enter copies the
 * environment's pointers into the action and links its change node to the tracer; Leave undoes
 * both, so the pointers are valid only in between. In a step, an action passes its camera through
 * HandOverCamera and StoreCamera to the tracer, and draws with BindTarget choosing the
 * framebuffer.
 */
#include "render/render_automata.h"

#include <algorithm>

#include "base/log.h"
#include "base/text.h"
#include "base/path.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/path_tracer.h"
#include "ui/view_3d.h"
#include "ui/window.h"

R_OrbitCamera HandOverCamera(const R_OrbitCamera& camera, int w, int h)
{
    R_OrbitCamera c = camera;
    if (c.orthographic) {
        const LRV_Vec3f p = c.focus + c.axisZ * 5000.0f;
        c.position = p;
        c.eye = p;
        c.radius = 5000.0f;
    }
    // The vertical extent is kept and the horizontal one derived: 1920 x 1080 makes it 1.78 times
    // as wide. The lower bound keeps a zero width or height from collapsing it to 0.
    const float aspect = h != 0 ? float(w) / float(h) : 0.0f;
    c.halfExtent[0] = c.halfExtent[1] * std::max(aspect, 0.001f);
    return c;
}

void StoreCamera(QD_PathTracer& tracer, const R_OrbitCamera& camera)
{
    tracer.SetView(camera);
    for (int i = 0; i < 3; ++i)
        tracer.m_spinFocus[i] = camera.focus[i];
}

UI_View* SetViewHidden(UI_OrvWindow* window, const char* name, bool hidden)
{
    UI_View* v = window ? UI_View::FindView(window->GetRoot(), name, &UI_View::classInfo) : nullptr;
    if (v)
        v->SetHidden(hidden);
    return v;
}

void FocusView(UI_OrvWindow* window, UI_View* view)
{
    if (!window || !view)
        return;
    window->defaultFocus = view;
    window->SetKeyFocus(view);
}

std::string RenderAutomatonName(const QD_IRenderAutomata* action)
{
    // The cast gives null both for a null action and for one of another class, and both end as an
    // empty name.
    const auto* a = dynamic_cast<const QD_RenderAutomata*>(action);
    return a ? a->m_name : std::string();
}

std::shared_ptr<QD_IRenderAutomata> FindRenderAutomaton(const QD_Env& env, const std::string& name)
{
    for (const auto& a : env.m_automata)
        if (a && RenderAutomatonName(a.get()) == name)
            return a;
    return {};
}

void BindTarget(const QD_RenderTarget* target)
{
    GLEntryTable::glBindFramebuffer(GL_FRAMEBUFFER, target ? target->fbo : 0);
}

void ClearBoundTarget()
{
    // The clear colour is global GL state, not part of the framebuffer, so it is saved here and
    // put back after the clear.
    GLfloat kept[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, kept);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(kept[0], kept[1], kept[2], kept[3]);
}

QD_RenderAutomata::QD_RenderAutomata() = default;

QD_RenderAutomata::~QD_RenderAutomata()
{
    FreeDynamicLibrary(m_denoiserModule);
}

bool QD_RenderAutomata::Enter()
{
    m_refusal.clear();
    if (!m_env)
        return false;
    m_document = &m_env->m_document;
    m_tracer = m_env->m_pathTracer.get();
    m_settings = m_tracer;
    m_window = m_env->m_window.get();
    // A missing tracer does not make Enter fail, so code that uses m_tracer has to test it.
    if (m_tracer)
        m_node.AddLink(&m_tracer->m_outputNode);
    m_node.MarkDirty();
    return true;
}

void QD_RenderAutomata::Leave()
{
    // The link is removed while m_tracer is still set, since the node to unlink is reached through
    // it.
    if (m_tracer)
        m_node.RemoveLink(&m_tracer->m_outputNode);
    m_document = nullptr;
    m_tracer = nullptr;
    m_settings = nullptr;
    m_window = nullptr;
}

UI_3DView* QD_RenderAutomata::SceneView() const
{
    return m_env ? m_env->SceneView() : nullptr;
}

bool QD_RenderAutomata::IsRunning()
{
    return m_active && g_editorGlobals.m_ptMode != 0;
}

void QD_RenderAutomata::Invalidate(int flags)
{
    (void)flags;
}

bool QD_RenderAutomata::UploadSceneIfDirty()
{
    if (!m_document || !m_tracer)
        return false;
    // The commit comes before the dirty test so that an edit it brings into the scene is uploaded
    // in this call, not a later one.
    m_document->CommitEditor();
    if (!m_tracer->m_sceneNode.dirty)
        return false;
    m_tracer->m_sceneNode.Update();
    const QD_EditorGlobals& g = g_editorGlobals;
    m_tracer->UploadScene(m_document->m_scene.get(), QD_VolumeBudget{g.m_denseBufferMB, g.m_sparseBufferMB});
    return true;
}

void QD_RenderAutomata::RebuildShader()
{
    if (m_tracer)
        m_tracer->PrepareMaterialsAndShader();
}

// The returned function lies inside the library, so it may be called only while the handle stays
// loaded. A null result means that no library is left open: either loading failed or it was freed
// for lack of the symbol.
QD_DenoiseFunction LoadDenoiserLibrary(const std::string& name, OS_LibraryHandle& handle)
{
    std::string path = g_editorGlobals.m_pluginFolder + name;
    AppendFileExtension(path, "so");
    if (!LoadDynamicLibrary(handle, path.c_str())) {
        LogError("failed to load the plugin: %s", EscapeLineBreaks(path).c_str());
        return nullptr;
    }
    auto denoise = reinterpret_cast<QD_DenoiseFunction>(GetDynamicLibrarySymbol(handle, "denoise"));
    if (!denoise) {
        LogError("%s", "denoise api is not found");
        FreeDynamicLibrary(handle);
        return nullptr;
    }
    LogInfoPath("load plugin", name);
    return denoise;
}
