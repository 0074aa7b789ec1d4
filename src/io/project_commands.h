#pragma once

// The commands that manage the one scene file open in the editor: "new",
// "open", "recover", "save", "saveas", "name", "del", "dup", and the quit
// command that the main window's close request builds. None is undoable or
// counted toward the automatic backup. The open file's path is the name of
// the document's scene; an empty name means it was never saved.
//
// Questions ("Scene unsaved. Save changes to file?" from every command, under
// the command's caption) and file dialogs go through the main window and so
// through the answer source; without a main window nothing is asked (a save
// that needs a dialog fails, unsaved work is not asked about).

#include "base/file_stamp.h"
#include "editor/command_bases.h"
#include "editor/scene_file.h"

#include <memory>
#include <string>
#include <vector>

class QD_CMD_ProjectFile : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

protected:
    // Writes the scene with the editor's save flags. An empty path is chosen
    // with the save dialog (proposing the open file, else defaultName.vox in
    // the model folder; ".vox" added when the choice lacks it). On success
    // the scene takes the path and the history is marked clean; a failure
    // prints "[Error] failed to save scene : <path>" and the window says it,
    // naming the file and why (SaveFailed). A name chosen without
    // the extension, which is then added, is confirmed when that file exists;
    // nothing is saved into the cache folder, which keeps the backups. A save
    // over the scene's own file asks first (replace it, choose another name
    // with the dialog, or cancel) when that file was read with errors (what
    // it holds beyond what could be read would be lost), is of another
    // format (the program that wrote it may not read a scene file) or has
    // changed since the work last saw it (or the work does not know what it
    // was). A save of a file settles the kept copies unfinished saves left
    // for it (base/kept_copies.h): those the user was offered and answered
    // for at an open (and older ones), and those whose content the file
    // held, go to the trash; the others stay. The window names them.
    bool SaveScene(std::string path, const char* defaultName);
    // The error line of a failed save, and the user told "<name> was not
    // saved: <first reason> (and n more)". False.
    bool SaveFailed(const std::string& path, const std::vector<std::string>& why);
    // Asks about unsaved work; false when the user cancelled or the save that
    // "yes" asked for failed. A saved or declined crashed run's work is no
    // longer offered at the next start.
    bool AskToSave(const char* title);
    // An empty path is chosen with the open dialog first. The file's light
    // name is handed to the "ibl" command as one argument, never as console
    // text. Left temporary files of the file go first; when an unfinished
    // save left a complete copy of its new content (the file names it), the
    // log says so and the user is asked whether to open that content instead
    // (as unsaved work of the file); either answer is recorded on the copy. The same for the file a backup recorded,
    // when the scene is a backup given back: a yes sets the backup aside.
    // A file read with errors shows what could be read, as unsaved work, and
    // the window says so, naming the file and "recover"; a file of another
    // format is the scene's file with that format; a file that does not
    // open is named with the reason: in the command bar, or in a message box
    // while the window is not on the screen (start-up).
    bool OpenScene(std::string path);
    // RecoverVoxModels; models read with errors are unsaved work of a file
    // read with errors, and the window says so. A file that gives no model
    // fails, saying why.
    bool RecoverScene(std::string path);
    // The name of a scene read from path: the path itself (the file as it
    // was read: read), except for a file of the cache folder (a backup),
    // whose scene takes the name of the file the backup recorded (source;
    // none when empty), what that file was then and how the work had read
    // it, and is modified, since that work is in no user's file yet.
    void AdoptFileName(const std::string& path, const QD_BackupSource& source, const LRV_FileStamp& read);
    bool RenameScene(const std::string& newName);

    // One quoted argument ("...", '...' or a long block); a bare word gives
    // the empty text. Tells the observers first that a file name may change.
    bool ReadPathArgument(const char* text, std::string* path);
    // The path an argument names: itself, or for "<drop>" the first dropped
    // file (false when there is none).
    bool ArgumentPath(const std::string& argument, std::string& path);
};

class QD_CMD_NewProject : public QD_CMD_ProjectFile {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    // A 40^3 model filled with the current colour, sharing the open palette.
    bool Execute() override;
};

class QD_CMD_LoadProject : public QD_CMD_ProjectFile {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* text) override;
    bool Execute() override;
    std::string m_path; // "<drop>": the first dropped file; empty: the dialog
};

class QD_CMD_RecoverProject : public QD_CMD_ProjectFile {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* text) override;
    bool Execute() override;
    std::string m_path;
};

class QD_CMD_SaveProject : public QD_CMD_ProjectFile {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override; // in place; the dialog for a scene never saved
};

class QD_CMD_SaveAsProject : public QD_CMD_ProjectFile {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Execute() override; // always the dialog
};

class QD_CMD_RenameProject : public QD_CMD_ProjectFile {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* text) override;
    // Moves the file to a new title in its folder (never over another file).
    bool Execute() override;
    std::string m_name;
};

class QD_CMD_DeleteProject : public QD_CMD_ProjectFile {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    // Moves the open file to the trash; the scene stays open with its path.
    bool Execute() override;
};

class QD_CMD_DupProject : public QD_CMD_ProjectFile {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    // The scene stays open without a name, modified, with an empty history.
    bool Execute() override;
};

class QD_CMD_QuitProject : public QD_CMD_ProjectFile {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    // Asks about unsaved work, marks the history clean and makes this run's
    // backup the kept one (QD_BackupStore::RotateBackupFiles; a message
    // says where a backup it could not keep stays); false when the user
    // cancelled.
    bool Execute() override;
};

// The commands start-up and the main window build with their argument set.
std::shared_ptr<LRV_Command> MakeLoadProjectCommand(const std::string& path);
std::shared_ptr<LRV_Command> MakeQuitProjectCommand();
