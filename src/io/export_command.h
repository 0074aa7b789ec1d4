#pragma once

// "o": exports every shape of the scene (or, with the export_sel setting, of
// the open model or the selection) through one export plug-in chosen in the
// save dialog, whose filter list is the export registry's (the key argument,
// else the format chosen last, else "vox", preselects a row). One shape gives
// exactly the chosen file; several give numbered files
// "<base>-<n>[-<node name>].<ext>" in the chosen folder, in walk order. Each
// file holds a copy of the model with its colours in the scene's display
// order, placed by the node's world transform (options "0"), or in model
// space (options "1", export_local).
//
// Before anything is written the export knows every file it will write: the
// files of each shape as its plug-in names them (a mesh with its material
// file and picture beside it, say). When any of them exists the user is asked
// once, the question naming them (the first few, and how many more); no
// writes nothing and brings the dialog back with the name chosen. The dialog
// itself asks about no file. A folder in which no file can be made, or a
// file the export could not write (a folder, a pipe or a device in its
// place, a read-only file: WhyNotReplaceable), is named with the reason
// before anything is asked or written, and the dialog's folder goes back to
// the last one an export wrote to.
//
// One shape is written under exactly the name chosen when that ends in the
// format's extension in any case ("MODEL.PLY"); numbered files end in the
// format's own extension. Node names become part of file names only with path
// separators, "..", control and reserved characters replaced, so no file
// lands outside the chosen folder. A file that cannot be written prints
// "[Error] failed to export : <path>"; the files its plug-in had made for
// it before it failed are removed (a set is written whole or not at all;
// those it had replaced are named, as they cannot come back), the other
// shapes' files are still written and the command reports failure. The user is told in one line which files were
// written (the first few, how many more) and the folder they are in, as the
// user knows it (links followed), or which could not be and why. A closed
// dialog is no failure to report. Not undoable.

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
    // Adds the shapes below n (n included) to the export, t being n's world
    // transform, each under its file name (numbered when several).
    void ExportNode(const std::shared_ptr<QD_XformNode>& n, const QD_Transform& t, const std::string& folder,
                    const std::string& baseName, int& counter);

    // One shape to export: its node, world transform, file name, the path
    // handed to the plug-in and the files the plug-in writes for it.
    struct Item {
        std::shared_ptr<QD_XformNode> node;
        QD_Transform world;
        std::string name;
        std::string path;
        std::vector<std::string> files;
    };

    std::string m_key;
    std::shared_ptr<QD_Plugin> m_plugin;
    bool m_asked = false;    // the user was asked about files that exist
    bool m_numbered = false; // several files
    bool m_failed = false;   // some file could not be written
    std::string m_suffix;    // what every file name ends in: "." and the extension, spelled as chosen
    std::vector<Item> m_items;                                    // in walk order
    std::vector<std::string> m_written;                           // file names, in order
    std::vector<std::pair<std::string, std::string>> m_unwritten; // file name, why
    std::vector<std::string> m_left; // files of failed shapes that were replaced before the failure

private:
    // The shapes to export with the dialog's answer (the chosen path and
    // plug-in): m_items filled. False when there are none.
    bool Plan(const std::string& chosen);
    // Writes every item; what was written in m_written, what was not in
    // m_unwritten.
    void WriteItems();
    // Tells the user what became of the export (the folder the files went to).
    void TellOutcome(const std::string& folder) const;
};

// A node name made safe as part of a file name: '/', '\\', control bytes and
// the characters <>:"|?* become '_', and so does each '.' of a "..".
std::string SafeFileNamePart(const std::string& name);
