#pragma once

// "o": exports every shape of the scene (or, with the export_sel setting, of
// the open model or the selection) through one export plug-in chosen in the
// save dialog, whose filter list is the export registry's (the key argument,
// else "vox", preselects a row). One shape gives exactly the chosen file;
// several give numbered files "<base>-<n>[-<node name>].<ext>" in the chosen
// folder, in walk order, and before the first of them replaces an existing
// file the user is asked "Overwrite Files?" once. Each file holds a copy of
// the model with its colours in the scene's display order, placed by the
// node's world transform (options "0"), or in model space (options "1",
// export_local).
//
// The format is the one chosen in the dialog (offered first: the key
// argument, else the format chosen last, else "vox"). One shape is written
// under exactly the name chosen when that ends in the format's extension in
// any case ("MODEL.PLY"); numbered files end in the format's own extension.
//
// Node names become part of file names only with path separators, "..",
// control and reserved characters replaced, so no file lands outside the
// chosen folder. A file that cannot be written prints
// "[Error] failed to export : <path>"; the others are still written and the
// command reports failure. The user is told in one line which files were
// written (several: one a model, in place of the name chosen), or which could
// not be and why; a dialog that gave no file says why when the user went on
// past it. Not undoable.

#include "editor/command_bases.h"
#include "scene/transform.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QD_Plugin;
class QD_XformNode;

class QD_CMD_ExportProject : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // The registry key of the preselected row: a name as written (dots,
    // slashes and leading digits allowed) or a quoted text; else empty.
    bool ParseArgs(const char* text) override;
    bool Execute() override { return Run(); }

    bool Run();
    // Exports the shapes below n (n included), t being n's world transform;
    // false when the user refused to overwrite files (the export stops).
    bool ExportNode(const std::shared_ptr<QD_XformNode>& n, const QD_Transform& t, const std::string& folder,
                    const std::string& baseName, int& counter);

    std::string m_key;
    std::shared_ptr<QD_Plugin> m_plugin;
    bool m_asked = false;    // "Overwrite Files?" already asked
    bool m_numbered = false; // several files
    bool m_failed = false;   // some file could not be written
    std::string m_suffix;    // what every file name ends in: "." and the extension, spelled as chosen
    std::vector<std::string> m_written;                          // file names, in order
    std::vector<std::pair<std::string, std::string>> m_unwritten; // file name, why

private:
    // Tells the user what became of the export (the folder the files went to).
    void TellOutcome(const std::string& folder) const;
};

// A node name made safe as part of a file name: '/', '\\', control bytes and
// the characters <>:"|?* become '_', and so does each '.' of a "..".
std::string SafeFileNamePart(const std::string& name);
