#include "render/env_renderers.h"

#include <memory>

#include "editor/env.h"
#include "editor/renderer_set.h"
#include "render/path_tracer.h"
#include "render/scene_renderer.h"

namespace {

// GL start-up and cache release in the environment's order: scene renderer,
// then path tracer.
class QD_EnvRendererSet : public QD_IRendererSet {
public:
    explicit QD_EnvRendererSet(QD_Env& env) : m_env(env) {}

    bool InitGL() override
    {
        if (m_env.m_sceneRenderer)
            m_env.m_sceneRenderer->InitGL();
        if (m_env.m_pathTracer)
            m_env.m_pathTracer->InitGL();
        return true;
    }

    void ReleaseCaches() override
    {
        if (m_env.m_sceneRenderer)
            m_env.m_sceneRenderer->ReleaseCaches();
        if (m_env.m_pathTracer)
            m_env.m_pathTracer->ReleaseCaches();
    }

private:
    QD_Env& m_env;
};

} // namespace

void QD_CreateRenderers(QD_Env& env)
{
    env.m_sceneRenderer = std::make_shared<QD_SceneRenderer>();
    env.m_pathTracer = std::make_shared<QD_PathTracer>();

    LRV_DGNode& scene = env.m_sceneRenderer->m_sceneNode;
    LRV_DGNode& tracer = env.m_pathTracer->m_sceneNode;
    env.m_document.m_sceneChanged.AddLink(&scene);
    env.m_document.m_selectionChanged.AddLink(&scene);
    env.m_modelEditor.m_modelChanged.AddLink(&tracer);
    env.m_document.m_sceneChanged.AddLink(&tracer);

    env.m_rendererSet = std::make_shared<QD_EnvRendererSet>(env);
}

bool QD_InitRendererGraphics(QD_Env& env)
{
    return env.m_rendererSet && env.m_rendererSet->InitGL();
}
