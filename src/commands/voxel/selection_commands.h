#pragma once

// The voxel selection of the open model and the voxel clipboard. Selected
// voxels live in the model editor's selection layer above the base layer.
// "sel_all", "sel_none", "sel_inv" and "sel_col" move voxels between the two
// layers (undoable, not counted toward the backup). "copy", "cut" and "paste"
// go through the environment's clipboard entry, the same node-copy record
// the node commands use: copied voxels paste as a node in the scene, and a
// single copied shape node pastes here as voxels. Pasted voxels become the
// selection and float above the base layer until deselected.
//
// sel_col [mode]: 0 (default) selects the voxels of the palette selection's
// colours (or of the current colour when nothing is selected in the palette)
// instead of the present selection, a positive mode adds them, a negative
// mode takes them out of the selection.

#include "editor/command_bases.h"
#include "editor/console_table.h"

// No members; undoable, not counted toward the backup.
class QD_CMD_SelectionEdit : public QD_CMD_ModelEdit {
public:
    bool CountsTowardBackup() const override { return false; }
};

class QD_CMD_SelectInvVoxels : public QD_CMD_SelectionEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
};

class QD_CMD_SelectAllVoxels : public QD_CMD_SelectionEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
};

class QD_CMD_DeselectAllVoxels : public QD_CMD_SelectionEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
};

class QD_CMD_SelectByColor : public QD_CMD_SelectionEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Execute() override;

    int m_mode = 0;
};

class QD_CMD_PasteVoxels : public QD_CMD_ModelEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
};

class QD_CMD_CutVoxels : public QD_CMD_ModelEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
};

// Not undoable; never kept by the history.
class QD_CMD_CopyVoxels : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override;
};

// sel_inv, sel_all, sel_none, sel_col, copy, cut, paste.
extern const QD_CommandFamily kVoxelSelectionCommands;
