// The scene renderer's place in the environment: created once with it,
// marked by the document's scene and selection changes, started with the
// window's GL context and told of cache releases and palette changes.

#include "editor/env.h"
#include "render/scene_renderer.h"
#include "scene/palette.h"

void InstallSceneRenderer(QD_Env& env)
{
    if (env.m_sceneRenderer)
        return;
    auto renderer = std::make_shared<QD_SceneRenderer>();
    QD_SceneRenderer* r = renderer.get();
    env.m_document.m_sceneChanged.AddLink(&r->m_sceneNode);
    env.m_document.m_selectionChanged.AddLink(&r->m_sceneNode);
    env.m_sceneRenderer = std::move(renderer);

    QD_RendererHooks hooks;
    hooks.initGraphics = [r] { r->InitGL(); };
    hooks.releaseCaches = [r] { r->ReleaseCaches(); };
    hooks.paletteChanged = [r](const std::shared_ptr<QD_Palette>& palette) {
        if (palette && palette->colours.size() >= 256)
            r->SetPaletteColors(1, 255, palette->colours.data() + 1);
    };
    env.m_rendererHooks.push_back(std::move(hooks));
}
