#pragma once

// An environment whose model editor holds a 256-cubed model (a sphere shell)
// in its base layer, for the benchmarks of whole-volume edits and brushes.
// With a display it has a GL context and the model renderer that runs map
// passes; gl is false without one.

#include <memory>

#include "editor/env.h"
#include "platform/os_window.h"
#include "platform/render_context_gl.h"
#include "render/model_renderer.h"
#include "voxel_common.h"

struct BenchEditor {
    OS_Window window;
    std::shared_ptr<RenderContextGL> context;
    std::unique_ptr<QD_Env> env;
    bool gl = false;

    BenchEditor()
    {
        env = std::make_unique<QD_Env>();
        QD_ModelEditor& e = env->m_modelEditor;
        e.m_size = LRV_Vec3i(256, 256, 256);
        e.m_base = MakeBenchVolume(VoxelScene::SphereShell);
        e.m_selection.Resize(e.m_size);
        if (InitOpenGL()) {
            context = std::make_shared<RenderContextGL>(3, 0);
            gl = window.Create("bench", 64, 64, "model editor bench", context) && context->m_context != nullptr;
        }
        if (gl) {
            context->MakeCurrent();
            InstallModelRenderer(*env);
            env->InitGraphics();
            gl = env->m_modelRenderer->m_mapFramebuffer != 0;
        }
        e.RefreshLayers();
    }
    ~BenchEditor()
    {
        if (gl)
            context->MakeCurrent();
        env.reset();
    }
};

inline BenchEditor& SharedBenchEditor()
{
    static BenchEditor editor;
    return editor;
}
