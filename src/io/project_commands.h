#pragma once

// The commands that manage the one scene file open in the editor: "new",
// "open", "recover", "save", "saveas", "name", "del", "dup", and the quit
// command that the main window's close request builds. None is undoable or
// counted toward the automatic backup. The open file's path is the name of
// the document's scene; an empty name means it was never saved.
//
// Questions ("Scene unsaved. Save changes to "<file>"?", the file's path as
// the user knows it, or "... to a new file?" for a scene without a file,
// from every command, under the command's caption) and file dialogs go through the main window and so
// through the answer source; without a main window nothing is asked (a save
// that needs a dialog fails, unsaved work is not asked about).

#include "base/file_safety/file_identity.h"
#include "editor/command_bases.h"
#include "editor/file_safety/file_safety.h"
#include "editor/scene_file.h"

#include <memory>
#include <string>
#include <vector>

// What one reading of a scene file found: all that the document's state
// after it is decided from (QD_CMD_ProjectFile::AdoptReading).
struct QD_SceneReading {
    std::shared_ptr<QD_Scene> scene;
    // The file read as the user named it (a backup of the cache folder for
    // work given back), and what it was when it was read.
    std::string path;
    LRV_FileIdentity stamp;
    // The digest of its bytes as they were read (editor/file_safety/file_safety.h).
    std::string digest;
    // The faults met and the format the file was read in.
    QD_VoxReadReport report;
    // The models only (recover): never all the file holds.
    bool recovered = false;
    // The content of the complete copy an unfinished save left beside the
    // file, taken instead of the file's own.
    bool keptCopy = false;
    // What a backup recorded of the file whose work it holds.
    QD_BackupSource source;
    // For crashed work given back by the open of its file: that file (the
    // backup is the path read).
    std::string workOf;
};

class QD_CMD_ProjectFile : public QD_CMD {
public:
    static const LRV_ClassInfo classInfo; // parent: QD_CMD
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

protected:
    // Writes the scene with the editor's save flags. An empty path is chosen
    // with the save dialog (proposing the open file; for work whose file is
    // gone, QD_SceneDocument::m_formerFile, that file, or defaultName.vox
    // in its folder when defaultName is not "untitled"; else
    // defaultName.vox in the model folder; ".vox" added when the choice
    // lacks it). On success
    // the scene takes the path and the history is marked clean; a failure
    // prints "[Error] failed to save scene : <path>" and the window says it,
    // naming the file and why (SaveFailed). A name chosen without
    // the extension, which is then added, is confirmed when that file exists;
    // nothing is saved into the cache folder, which keeps the backups. A save
    // over the scene's own file asks first (replace it, choose another name
    // with the dialog, or cancel) when that file was read with errors (what
    // it holds beyond what could be read would be lost), is of another
    // format (the program that wrote it may not read a scene file) or its
    // bytes are not those the work last read or saved (or the work does not
    // know them; editor/file_safety/file_safety.h, AskBeforeSave); its "No" proposes a free name beside it ("-recovered" added for
    // a file read with errors, "-copy" else), and a choice of that file
    // itself (by any of its names) asks again. A save of a file settles the
    // kept copies unfinished saves left for it (base/file_safety/kept_copies.h): those
    // the user was offered and answered for at an open (and older ones), and
    // those whose content the file held, go to the trash; the others stay.
    // The window names them.
    bool SaveScene(std::string path, const char* defaultName);
    // The save dialog proposing proposal (empty: the file the work was of
    // when that is gone, QD_SceneDocument::m_formerFile, else
    // defaultName.vox in the model folder); ".vox" added to a choice without it (asking before a
    // file of that name is replaced, a no bringing the dialog back). False,
    // cancelled with what the dialog said, when closed. lastGood: the folder
    // the dialog opened in, where the next one opens if the save fails.
    bool ChooseSavePath(const std::string& proposal, const char* defaultName, std::string& path,
                        std::string& lastGood);
    // The error line of a failed save, and the user told "<name> was not
    // saved: <first reason> (and n more)". False.
    bool SaveFailed(const std::string& path, const std::vector<std::string>& why);
    // Asks about unsaved work, naming the file a yes saves; false when the
    // user cancelled or the save that "yes" asked for failed. Work saved or
    // declined is settled in this run's backup (QD_BackupStore::
    // SettleOwnWork): a crash no longer gives it back.
    bool AskToSave(const char* title);
    // An empty path is chosen with the open dialog first. The file's light
    // name is handed to the "ibl" command as one argument, never as console
    // text. Left temporary files of the file go first; when an unfinished
    // save left a complete copy of its new content (the file names it), the
    // log says so and the user is asked whether to open that content instead
    // (as unsaved work of the file); either answer is recorded on the copy. The same for the file a backup recorded,
    // when the scene is a backup given back: a yes sets the backup aside.
    // Crashed work an earlier run left of the file (QD_BackupStore::
    // TakeCrashedWorkFor) is read in the file's place, as its unsaved work,
    // and the window says so; work that cannot be read is set aside (said)
    // and the file opens. What the open does first is the file safety's one
    // question (AskBeforeOpen, editor/file_safety/file_safety.h): unsaved work whose
    // file is the one opened under another name carries on as that file's
    // (FollowWorkToFile).
    // What was read becomes the document through AdoptReading; a file that
    // does not open is named with the reason: in the command bar, or in a
    // message box while the window is not on the screen (start-up).
    bool OpenScene(std::string path);
    // RecoverVoxModels, after the same dialog, temporaries and kept copy as
    // OpenScene (a kept copy taken is opened whole, as by OpenScene). A file
    // that gives no model fails, saying why.
    bool RecoverScene(std::string path);
    // The one way a reading becomes the document, whichever way the scene
    // came in (open, recover, the file named at start-up, a dropped file,
    // the work given back after a crash, a kept copy taken): the scene is
    // made current and its state set from what the reading found.
    //   - Its name is the file read, except for a backup of the cache
    //     folder, whose scene takes the file opened for it (workOf), else
    //     the file the backup recorded while it is there (none when it
    //     recorded none or the file is gone), with what that file was and
    //     how its work had read it.
    //   - It is read with errors (a save over its file asks first) when the
    //     reader met faults, when it is a recover's (never the whole file)
    //     or when the backup's work had read its file with errors; its
    //     format is the file's when that is not the scene format.
    //   - It is modified only when it holds what no file of the user holds:
    //     work given back from a backup, the content of a kept copy. A file
    //     read with errors or recovered and left unchanged asks nothing.
    // The window says what was read with errors or recovered (caption: the
    // command's).
    void AdoptReading(const QD_SceneReading& reading, const char* caption);
    // OpenScene (recover false) and RecoverScene (true).
    bool ReadScene(std::string path, bool recover);
    // Unsaved work meets its file under another name (the open's question
    // answered QD_OpenAsk::WorkMovedHere, editor/file_safety/file_safety.h): the work
    // stays as it is and takes the file as its own, the window saying so
    // (and, when the file changed since, that a save asks), instead of
    // being asked about and replaced by the file's content.
    void FollowWorkToFile(const QD_FileReading& file, const char* caption);
    // Says why the file (or the copy kept beside it) gave no scene, under
    // the command's caption; false.
    bool TellNotRead(const char* caption, const std::string& path, const std::string& kept, const QD_VoxReadReport& report,
                     bool recovered);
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
