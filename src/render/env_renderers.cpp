// The renderers' place in the environment: each created once with it, linked
// to the document's and the model editor's change nodes, started with the
// window's GL context and told of cache releases and palette changes.

#include "render/env_renderers.h"

#include "editor/env.h"
#include "render/model_renderer.h"
#include "render/path_tracer.h"
#include "render/scene_renderer.h"
#include "scene/palette.h"

namespace {

// Cache release, the scene palette's colours 1..255 and, when asked, GL
// start-up with the window's context.
template <typename Renderer>
void AppendRendererHooks(QD_Env& env, Renderer* r, bool initWithContext)
{
    QD_RendererHooks hooks;
    if (initWithContext)
        hooks.initGraphics = [r] { r->InitGL(); };
    hooks.releaseCaches = [r] { r->ReleaseCaches(); };
    hooks.paletteChanged = [r](const std::shared_ptr<QD_Palette>& palette) {
        if (palette && palette->colours.size() >= 256)
            r->SetPaletteColors(1, 255, palette->colours.data() + 1);
    };
    env.m_rendererHooks.push_back(std::move(hooks));
}

} // namespace

void InstallModelRenderer(QD_Env& env)
{
    if (env.m_modelRenderer)
        return;
    env.m_modelRenderer = std::make_shared<QD_ModelRenderer>();
    QD_ModelRenderer* r = env.m_modelRenderer.get();
    r->m_editor = &env.m_modelEditor;
    env.m_modelEditor.m_baseChanged.AddLink(&r->m_baseNode);
    env.m_modelEditor.m_selectionChanged.AddLink(&r->m_selectionNode);
    env.m_modelEditor.m_previewChanged.AddLink(&r->m_previewNode);
    QD_RendererHooks hooks;
    hooks.initGraphics = [r] { r->InitGL(); };
    hooks.releaseCaches = [r] { r->ReleaseCaches(); };
    hooks.paletteChanged = [r](const std::shared_ptr<QD_Palette>& palette) { r->SetPalette(palette); };
    env.m_rendererHooks.push_back(std::move(hooks));
}

void InstallSceneRenderer(QD_Env& env)
{
    if (env.m_sceneRenderer)
        return;
    env.m_sceneRenderer = std::make_shared<QD_SceneRenderer>();
    QD_SceneRenderer* r = env.m_sceneRenderer.get();
    env.m_document.m_sceneChanged.AddLink(&r->m_sceneNode);
    env.m_document.m_selectionChanged.AddLink(&r->m_sceneNode);
    // A message box at start-up (the window is not shown yet), a notice in
    // the command bar after "reset".
    r->m_onCannotDrawModels = [&env](const std::string& line) { env.TellUser("Graphics driver", line, UI_NoticeKind::Warning); };
    AppendRendererHooks(env, r, true);
}

void InstallPathTracer(QD_Env& env)
{
    if (env.m_pathTracer)
        return;
    env.m_pathTracer = std::make_shared<QD_PathTracer>();
    QD_PathTracer* t = env.m_pathTracer.get();
    env.m_modelEditor.m_modelChanged.AddLink(&t->m_sceneNode);
    env.m_document.m_sceneChanged.AddLink(&t->m_sceneNode);
    // Its textures and targets (some 50 MB at the usual picture sizes) and
    // its programs wait for the first render.
    AppendRendererHooks(env, t, false);
    // Scene files save and load the tracer's materials and render settings.
    env.m_renderFile = env.m_pathTracer;
}

void InstallRenderers(QD_Env& env)
{
    InstallModelRenderer(env);
    InstallSceneRenderer(env);
    InstallPathTracer(env);
}
