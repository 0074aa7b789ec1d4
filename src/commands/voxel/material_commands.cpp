/*
 * Changes the panel's material record or exchanges it with the clipboard store. Reset and paste
 * edit the shared record first and then call ApplyPanelMaterial, which reads no argument but the
 * environment; copy leaves the document alone. The commands dereference m_env, so it must be set
 * before Execute.
 */
#include "commands/voxel/material_commands.h"

#include "editor/app_event.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/setting_keys.h"
#include "scene/material.h"

const LRV_ClassInfo QD_CMD_Material_Reset::classInfo{"QD_CMD_Material_Reset", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_Material_Copy::classInfo{"QD_CMD_Material_Copy", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_Material_Paste::classInfo{"QD_CMD_Material_Paste", &QD_CMD::classInfo};

void ApplyPanelMaterial(QD_Env& env)
{
    QD_ApplyEditedMaterial(env);
    // Sent after the write, so listeners find the new material in place.
    QD_BroadcastEvent(QD_EventKind::PathTrace, 0);
}

bool QD_CMD_Material_Reset::Execute()
{
    g_editorGlobals.m_material.type = 0;
    ApplyPanelMaterial(*m_env);
    return true;
}

bool QD_CMD_Material_Copy::Execute()
{
    m_env->m_clipboard.Put(g_editorGlobals.m_material);
    return true;
}

bool QD_CMD_Material_Paste::Execute()
{
    // A failed Get returns before the apply step, so nothing is written to the document.
    if (!m_env->m_clipboard.Get(&g_editorGlobals.m_material))
        return Refuse("no material was copied (mtl_copy)");
    ApplyPanelMaterial(*m_env);
    return true;
}
