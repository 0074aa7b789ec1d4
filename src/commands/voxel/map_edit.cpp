/*
 * Runs one edit as a GPU pass, or returns false so the caller can fall back to its CPU loop. The
 * cheap setting and renderer checks come first, then compilation on demand, the uniforms and the
 * pass itself.
 */
#include "commands/voxel/map_edit.h"

#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/gl_uniform.h"
#include "render/map_program.h"
#include "render/model_renderer.h"
#include "scene/volume.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(QD_EditProgram::handle), GLuint>, "the handle is a GL program name");

// The maximum is exclusive, so this box does not suit a call with inclusive set.
QD_IntBox WholeBox(const LRV_Vec3i& size) { return QD_IntBox(LRV_Vec3i(0, 0, 0), size); }

bool RunEditProgram(QD_Env* env, QD_EditProgram& program, const QD_SetUniforms& setUniforms,
                    const QD_Volume& source, QD_Volume& destination, const QD_IntBox& sourceBox,
                    const QD_IntBox& destinationBox, bool inclusive)
{
    if (!env || !g_editorGlobals.m_gpuEdit || !env->m_modelRenderer)
        return false;
    QD_ModelRenderer& renderer = *env->m_modelRenderer;
    // In automatic mode a software renderer runs only programs marked as fast there.
    if (g_editorGlobals.m_gpuEditAuto && renderer.m_softwareRenderer && !program.fastOnSoftware)
        return false;
    // No framebuffer: the renderer's GL start-up has not run (no context yet).
    if (renderer.m_mapFramebuffer == 0 || !CompileMapProgram(&program.handle, program.snippet))
        return false;
    // Built after compilation, which may only now have filled in the handle.
    const R_Uniforms uniforms(program.handle);
    // Calling an empty std::function would throw, so programs without uniforms may pass none.
    if (setUniforms)
        setUniforms(uniforms);
    const bool ran = inclusive
                         ? renderer.RunMapProgramOnBoxes(&program.handle, source, destination, sourceBox, destinationBox)
                         : renderer.RunMapProgram(&program.handle, source, destination, sourceBox, destinationBox);
    // Unbinds the program whether or not the pass succeeded.
    GLEntryTable::glUseProgram(0);
    return ran;
}
