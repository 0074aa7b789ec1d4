#pragma once

// The material panel's record (g_editorGlobals.m_material) from the console.
// None is undoable: each changes the document without a history entry.
//
//   mtl_reset    the record turns diffuse (its parameters stay) and is applied
//   mtl_copy     the record into the environment's clipboard store
//   mtl_paste    the stored record becomes the panel's and is applied; fails
//                when nothing was copied
//
// Applied means written where the material keys write it (every entry with
// "pt_mod" on, else the panel's index, the selected colours or the current
// colour), a running render restarted, and the material widgets told.

#include "editor/command_bases.h"

class QD_CMD_Material_Reset : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
};

class QD_CMD_Material_Copy : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
};

class QD_CMD_Material_Paste : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
};

// The apply step of mtl_reset and mtl_paste.
void ApplyPanelMaterial(QD_Env& env);
