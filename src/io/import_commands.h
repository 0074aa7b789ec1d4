#pragma once

// The commands that bring models from other files into the open scene.
//   "i"        every file named (a path, the dropped files for "<drop>", or
//              the open dialog) becomes new transform nodes in front of the
//              open group, selected, as one undoable node edit: ".vox" scenes
//              (any case of the extension) through the scene reader, with
//              every top-level node of the file; other files through the
//              plug-in their extension names (exactly), as one node standing
//              on z = 0, named by the file title.
//   "i_model"  the open model's edited layer becomes the imported model, as
//              one undoable buffer edit.
// Imported colour indices are moved into the open scene's palette by the
// colour remap below.

#include "base/array.h"
#include "commands/scene/node_edit.h"
#include "editor/command_bases.h"

#include <cstdint>
#include <string>

class QD_Env;
class QD_Palette;
struct QD_Volume;

// The open scene's palette; the built-in one when the scene has none.
QD_Palette OpenScenePalette(const QD_Env& env);

// The table that moves a colour index of data coloured by palette `imported`
// to an index of the open scene's palette `scene`. When both palettes hold
// the same r, g, b everywhere (alpha ignored), or `match` is off, every
// colour keeps its display position: entry c is the colour shown in `scene`
// at the position where `imported` shows c. Otherwise entry c is the index of
// the scene colour nearest to imported colour c. Entry 0 is always 0.
void BuildColorRemap(const QD_Palette& imported, const QD_Palette& scene, bool match, uint8_t table[256]);
// Applies the table to every voxel's colour, but only when some entry differs
// from its own index; true when it did.
bool ApplyColorRemap(const uint8_t table[256], LRV_Array<uint32_t>& voxels);

// Whether a plug-in takes the extension of the path's file (none without one).
bool PluginTakesExtension(const QD_Env& env, const std::string& path);
// Whether "i" reads the file, of another kind than a scene file, through a
// plug-in: one takes its extension and a model or a picture is read from it
// (tried, the open scene unchanged). No line is logged for an extension that
// no plug-in takes.
bool ImportReadsThroughPlugin(QD_Env& env, const std::string& path);

class QD_CMD_ImportProject : public QD_CMD_AddNodes {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_AddNodes
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // One quoted path ("<drop>": the dropped files); anything else leaves the
    // path empty, which asks with the open dialog.
    bool ParseArgs(const char* text) override;
    // Fails when no file gave a node; a file that fails does not stop the
    // others. An open model is left first, so the nodes go into its group.
    bool Execute() override;
    void RedoImpl() override;

    // Appends the nodes of one file to m_nodes (in world space); false, with
    // nothing appended, when the file gave none.
    bool ImportFile(const std::string& path);
    // BuildColorRemap against the open scene's palette, matching colours as
    // the import_match setting says.
    void BuildColorRemap(const QD_Palette& palette, uint8_t table[256]) const;

    std::string m_path;
};

// No class record of its own beyond the buffer edit's parent, QD_CMD_ModelEdit.
class QD_CMD_ImportModel : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD_ModelEdit
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* text) override;
    // Ignores the layer's content: the destination becomes the imported
    // model (its size, its voxels).
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;
    // Imports the file through the plug-in its extension names (".vox": the
    // first model of the file) into the volume; false when nothing was read.
    bool ImportFile(const std::string& path, QD_Volume& scratch);

    std::string m_path; // "<drop>": the first dropped file; empty: the dialog
};
