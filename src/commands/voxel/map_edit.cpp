#include "commands/voxel/map_edit.h"

#include "editor/editor_globals.h"
#include "editor/env.h"
#include "scene/volume.h"

QD_IntBox WholeBox(const LRV_Vec3i& size) { return QD_IntBox(LRV_Vec3i(0, 0, 0), size); }

bool RunEditProgram(QD_Env* env, QD_EditProgram& program, const QD_SetUniforms& setUniforms,
                    const QD_Volume& source, QD_Volume& destination, const QD_IntBox& sourceBox,
                    const QD_IntBox& destinationBox, bool inclusive)
{
    (void)program;
    (void)setUniforms;
    (void)source;
    (void)destination;
    (void)sourceBox;
    (void)destinationBox;
    (void)inclusive;
    if (!env || !g_editorGlobals.m_gpuEdit || !env->m_modelRenderer)
        return false;
    return false;
}
