#include "render/env_renderers.h"

#include "render/path_tracer.h"
#include "render/scene_renderer.h"

void InstallRenderers(QD_Env& env)
{
    InstallSceneRenderer(env);
    InstallPathTracer(env);
}
