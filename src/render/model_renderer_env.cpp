// The model renderer's place in the environment: created once with it, fed
// by the model editor's layer and preview nodes, started with the window's
// GL context and told of cache releases and palette changes.

#include "editor/env.h"
#include "render/model_renderer.h"

void InstallModelRenderer(QD_Env& env)
{
    if (env.m_modelRenderer)
        return;
    auto renderer = std::make_shared<QD_ModelRenderer>();
    QD_ModelRenderer* r = renderer.get();
    r->m_editor = &env.m_modelEditor;
    env.m_modelEditor.m_baseChanged.AddLink(&r->m_baseNode);
    env.m_modelEditor.m_selectionChanged.AddLink(&r->m_selectionNode);
    env.m_modelEditor.m_previewChanged.AddLink(&r->m_previewNode);
    env.m_modelRenderer = std::move(renderer);

    QD_RendererHooks hooks;
    hooks.initGraphics = [r] { r->InitGL(); };
    hooks.releaseCaches = [r] { r->ReleaseCaches(); };
    hooks.paletteChanged = [r](const std::shared_ptr<QD_Palette>& palette) { r->SetPalette(palette); };
    env.m_rendererHooks.push_back(std::move(hooks));
}
