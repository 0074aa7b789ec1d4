/*
 * Recompiles the shaders of those renderers that exist, skipping null ones, and then invalidates
 * the render task.
 */
#include "commands/voxel/reset_command.h"

#include "editor/env.h"
#include "editor/render_automata.h"
#include "editor/setting_callbacks.h"
#include "render/model_renderer.h"
#include "render/path_tracer.h"
#include "render/scene_renderer.h"

const LRV_ClassInfo QD_CMD_Reset::classInfo{"QD_CMD_Reset", &QD_CMD::classInfo};

bool QD_CMD_Reset::Execute()
{
    QD_Env& env = *m_env;
    if (env.m_modelRenderer)
        env.m_modelRenderer->CompileShaders();
    if (env.m_sceneRenderer)
        env.m_sceneRenderer->CompileShaders();
    if (env.m_pathTracer)
        env.m_pathTracer->BuildShader(true);
    // Comes after the rebuilds, so that the restarted render begins with the new programs.
    QD_InvalidateTask(env, RenderRestartFlag::RESTART);
    return true;
}
