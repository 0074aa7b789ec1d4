// The path tracer's place in the environment: created once with it, its
// scene node marked by the document's scene changes and by the model
// editor's output, started with the window's GL context and told of cache
// releases and palette changes.

#include "editor/env.h"
#include "render/path_tracer.h"
#include "scene/palette.h"

void InstallPathTracer(QD_Env& env)
{
    if (env.m_pathTracer)
        return;
    auto tracer = std::make_shared<QD_PathTracer>();
    QD_PathTracer* t = tracer.get();
    env.m_modelEditor.m_modelChanged.AddLink(&t->m_sceneNode);
    env.m_document.m_sceneChanged.AddLink(&t->m_sceneNode);
    env.m_pathTracer = std::move(tracer);

    QD_RendererHooks hooks;
    hooks.initGraphics = [t] { t->InitGL(); };
    hooks.releaseCaches = [t] { t->ReleaseCaches(); };
    hooks.paletteChanged = [t](const std::shared_ptr<QD_Palette>& palette) {
        if (palette && palette->colours.size() >= 256)
            t->SetPaletteColors(1, 255, palette->colours.data() + 1);
    };
    env.m_rendererHooks.push_back(std::move(hooks));
}
