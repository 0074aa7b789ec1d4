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
// Node names become part of file names only with path separators, "..",
// control and reserved characters replaced, so no file lands outside the
// chosen folder. A file that cannot be written prints
// "[Error] failed to export : <path>"; the others are still written and the
// command reports failure. Not undoable.

#include "editor/command_bases.h"
#include "scene/transform.h"

#include <memory>
#include <string>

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
};

// A node name made safe as part of a file name: '/', '\\', control bytes and
// the characters <>:"|?* become '_', and so does each '.' of a "..".
std::string SafeFileNamePart(const std::string& name);
