#include "io/project_commands.h"

#include "base/command_text.h"
#include "base/fault_list.h"
#include "base/file.h"
#include "base/file_path.h"
#include "base/file_safety/file_records.h"
#include "base/file_safety/file_identity.h"
#include "base/file_safety/kept_copies.h"
#include "base/log.h"
#include "base/path.h"
#include "base/file_safety/replace_names.h"
#include "base/text.h"
#include "editor/app_event.h"
#include "editor/file_safety/backup_files.h"
#include "editor/file_safety/backup_store.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/file_safety/file_safety.h"
#include "editor/render_automata.h"
#include "editor/render_file_settings.h"
#include "editor/scene_file.h"
#include "editor/setting_callbacks.h"
#include "editor/user_actions.h"
#include "io/ibl_command.h"
#include "io/import_commands.h"
#include "io/plugin_slab.h"
#include "io/volume_io.h"
#include "platform/answer_source.h"
#include "platform/file_system.h"
#include "platform/trash.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/scene.h"
#include "scene/traversal.h"
#include "ui/window.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

const LRV_ClassInfo QD_CMD_ProjectFile::classInfo{"QD_CMD_ProjectFile", &QD_CMD::classInfo};
const LRV_ClassInfo QD_CMD_NewProject::classInfo{"QD_CMD_NewProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_LoadProject::classInfo{"QD_CMD_LoadProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_RecoverProject::classInfo{"QD_CMD_RecoverProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_SaveProject::classInfo{"QD_CMD_SaveProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_SaveAsProject::classInfo{"QD_CMD_SaveAsProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_RenameProject::classInfo{"QD_CMD_RenameProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_DeleteProject::classInfo{"QD_CMD_DeleteProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_DupProject::classInfo{"QD_CMD_DupProject", &QD_CMD_ProjectFile::classInfo};
const LRV_ClassInfo QD_CMD_QuitProject::classInfo{"QD_CMD_QuitProject", &QD_CMD_ProjectFile::classInfo};

namespace {

// The file dialogs' one filter.
const char kSceneFilter[] = "Quadrell (.vox)\0*.vox\0";
const char kExtension[] = "vox";
// The name a save proposes for a scene without a file.
const char kUntitled[] = "untitled";
// The one question about unsaved work, whichever command asks it, naming
// the file a yes saves (the file holds the whole scene, however many models
// it shows): the scene's file, with its folder (files of one name in two
// folders are told apart), or a new one for a scene without a file.
std::string UnsavedQuestion(const std::string& file)
{
    return file.empty() ? "Scene unsaved. Save changes to a new file?"
                        : "Scene unsaved. Save changes to \"" + ShownPath(file) + "\"?";
}
const int kNewModelSize = 40;

// The file name of a path, for questions and notices: its last part, also
// when it ends in a separator (a folder given so).
std::string NameOf(const std::string& path)
{
    std::string name = path;
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\'))
        name.pop_back();
    ToFileName(name);
    return name.empty() ? path : name;
}

// A scene file's name in the folder of file, made from its title and the
// suffix, that names nothing there yet ("scene-recovered.vox", then
// "scene-recovered-2.vox", ...).
std::string FreeNameBeside(const std::string& file, const char* suffix)
{
    std::string title = file;
    ToFileTitle(title);
    const std::string stem = GetDirectoryPart(file) + title + suffix;
    std::string name = stem + "." + kExtension;
    for (int n = 2; n < 1000 && FileExists(name); ++n)
        name = stem + "-" + std::to_string(n) + "." + kExtension;
    return name;
}

// Why a file did not open as a scene (recovered: did not give its models),
// for the notice: the faults met, the file's own error, or what it is not.
std::string WhyNotOpened(const std::string& path, const QD_VoxReadReport& report, bool recovered)
{
    if (!report.faults.Empty())
        return std::string(recovered ? "no model could be read: " : "").append(VoxFaultsInWords(report.faults));
    // What is no regular file (a pipe, a device, a folder) is said as such
    // by the open, which looks before it opens.
    std::string why;
    FILE* f = nullptr;
    if (!OpenFileForReading(&f, path, &why))
        return why;
    CloseFile(&f);
    if (!recovered)
        return "it is neither a scene file nor a raw volume";
    return FileStartsWithVoxId(path.c_str()) ? "it holds no model" : "it is not a scene file";
}

// "1234 bytes of 14:03:52 on 2025-06-01": a file's size and modification
// time (local), as the user reads them.
std::string SizeAndTime(const std::string& path)
{
    struct stat st;
    std::tm local{};
    char when[64];
    if (stat(path.c_str(), &st) != 0)
        return "gone";
    const time_t seconds = st.st_mtim.tv_sec;
    if (!localtime_r(&seconds, &local) || std::strftime(when, sizeof when, "%H:%M:%S on %Y-%m-%d", &local) == 0)
        when[0] = 0;
    return std::to_string(st.st_size) + " bytes of " + when;
}

// The complete copy an unfinished save of file left for it, or one beside
// it that it begins as (its content alone tells: the save may have been of
// another file given that content), when there is one: the log says so and
// the user is asked, under the caption, whether to open it (more: what a yes
// does besides). The copy when the answer is yes, else empty.
std::string OfferKeptCopy(QD_Env& env, const std::string& file, const char* caption, const char* more)
{
    const LRV_KeptCopy pending = PendingKeptCopy(file);
    const std::string& kept = pending.path;
    if (kept.empty())
        return std::string();
    LogWarningPath("an unfinished save left its content in", kept);
    if (!env.m_window)
        return std::string();
    // Where the file system cannot tell the file from a new one on its
    // inode, the user decides with what is known of both.
    const std::string known = pending.verdict == LRV_KeptVerdict::Asked
                                  ? ", as far as can be told: that content is " + SizeAndTime(kept) + ", the file " +
                                        SizeAndTime(file)
                                  : std::string();
    const std::string name = "\"" + NameOf(file) + "\"", where = "\"" + ShownPath(kept) + "\"";
    const std::string said = pending.ofTheFile ? "An unfinished save of " + name + " left its content in " + where
                                               : name + " begins as the content an unfinished save left in " + where;
    const std::string text = said + known + ". Open that content?" + more;
    const bool yes = env.m_window->AskYesNo(caption, text.c_str()) == 1;
    // Taken or declined, the user has seen it: the next save of the file
    // settles it.
    NoteKeptCopyAnswered(kept);
    return yes ? kept : std::string();
}

// The copies unfinished saves had left for a file, as it led to them before
// its save and as it does after it, each once, newest first: the save takes
// off the note that led to a copy in another folder.
std::vector<LRV_KeptCopy> LeftBeforeAndAfter(std::vector<LRV_KeptCopy> before, const std::vector<LRV_KeptCopy>& after)
{
    for (const LRV_KeptCopy& copy : after) {
        const auto same = std::find_if(before.begin(), before.end(), [&](const LRV_KeptCopy& b) {
            return AbsolutePath(b.path) == AbsolutePath(copy.path);
        });
        if (same == before.end()) {
            before.push_back(copy);
        } else {
            same->answered = same->answered || copy.answered;
            same->held = same->held || copy.held;
        }
    }
    std::stable_sort(before.begin(), before.end(),
                     [](const LRV_KeptCopy& a, const LRV_KeptCopy& b) { return LaterTime(a.modified, b.modified); });
    return before;
}

// Moves a kept copy to the trash, and with it what was recorded of it (out
// of the trash it is nobody's copy any more); true when it went.
bool TrashKeptCopy(const std::string& copy)
{
    struct stat st;
    const bool known = stat(copy.c_str(), &st) == 0;
    if (!MoveToTrash(copy))
        return false;
    if (known)
        ForgetFileFacts(st);
    LogInfoPath("the complete copy of an unfinished save is moved to the trash", copy);
    return true;
}

// After a save of file: the copies unfinished saves had left for it (newest
// first) that the user has answered for, those older than one the user has
// answered for (earlier saves of the file, which the answered one had taken
// the place of), and those whose content the file held, go to the trash,
// wherever they lie; the others stay. What the window says of which went and
// which stay (empty: there were none).
std::string SettleKeptCopies(const std::string& file, const std::vector<LRV_KeptCopy>& copies)
{
    std::vector<std::string> trashed, staying;
    bool newerAnswered = false;
    for (const LRV_KeptCopy& copy : copies) {
        const bool settled = copy.answered || copy.held || newerAnswered;
        newerAnswered = newerAnswered || copy.answered;
        if (settled && TrashKeptCopy(copy.path)) {
            trashed.push_back(copy.path);
        } else {
            LogWarningPath("the complete copy of an unfinished save stays", copy.path);
            staying.push_back(copy.path);
        }
    }
    // Every path, in double quotes, in one list.
    const auto named = [](const std::vector<std::string>& paths) {
        std::vector<std::string> quoted;
        for (const std::string& path : paths)
            quoted.push_back(std::string("\"").append(ShownPath(path)).append("\""));
        return NamesAndMore(quoted, quoted.size());
    };
    std::string text;
    if (!trashed.empty())
        text.append("The content an unfinished save of ")
            .append(NameOf(file))
            .append(" had left in ")
            .append(named(trashed))
            .append(trashed.size() == 1 ? " is" : " are")
            .append(" moved to the trash.");
    if (!staying.empty())
        text.append(text.empty() ? "" : " ")
            .append("An unfinished save of ")
            .append(NameOf(file))
            .append(" left its content in ")
            .append(named(staying))
            .append("; it is kept there.");
    return text;
}

} // namespace

bool QD_CMD_ProjectFile::ReadPathArgument(const char* text, std::string* path)
{
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::FileName);
    return QD_ReadOptionalText(*this, text, "path", path);
}

bool QD_CMD_ProjectFile::ArgumentPath(const std::string& argument, std::string& path)
{
    if (argument != "<drop>") {
        path = argument;
        return true;
    }
    std::vector<FilePath> dropped;
    if (!m_env->m_clipboard.Get(&dropped) || dropped.empty() || dropped.front().IsEmpty())
        return Refuse("no file was dropped");
    path = dropped.front().Str();
    return true;
}

bool QD_CMD_ProjectFile::SaveScene(std::string path, const char* defaultName)
{
    QD_Env& env = *m_env;
    QD_EditorGlobals& g = g_editorGlobals;
    const std::shared_ptr<QD_Scene> scene = env.m_document.m_scene;
    if (!scene)
        return Refuse("no scene is open");
    QD_SceneDocument& doc = env.m_document;
    // The dialog's proposal: the scene's file, or after "No" to replacing
    // it a name beside it that names no file yet. Work whose file is gone
    // goes back to its old folder, under its old name unless the caller
    // names another.
    std::string proposal = scene->name;
    if (proposal.empty() && !doc.m_formerFile.empty()) {
        proposal = doc.m_formerFile;
        if (std::strcmp(defaultName, kUntitled) != 0) {
            proposal = GetDirectoryPart(proposal) + defaultName;
            AppendFileExtension(proposal, kExtension);
        }
    }
    // The dialog's folder goes back here when the save fails in the folder
    // chosen: the next dialog opens in the last folder that worked.
    std::string lastGood;
    for (;;) {
        if (path.empty() && !ChooseSavePath(proposal, defaultName, path, lastGood))
            return false;
        // The scene's own file, by any of its names, as it is now: one
        // reading answers whether it may be written.
        const QD_FileReading file(path);
        const bool ownFile = !scene->name.empty() && SameFileAt(path, scene->name);
        const QD_SaveAsk ask = AskBeforeSave(doc, file, ownFile);
        if (ask == QD_SaveAsk::None)
            break;
        const bool faulty = ask == QD_SaveAsk::ReadWithFaults;
        const bool foreign = ask == QD_SaveAsk::OtherFormat;
        // Newer content of another program (or run), what a damaged file
        // holds beyond what could be read, or a file another program reads
        // in its own format, is not replaced unseen: asked again whenever
        // the dialog's choice is that file.
        const std::string format = doc.m_fileFormat;
        const std::string why =
            faulty    ? "the file was read with errors; a save replaces it with what could be read"
            : foreign ? std::string("the file is a ").append(format).append(" file; a save writes a scene file over it")
                      : "the file has changed since this work was last read or saved";
        if (!env.m_window) {
            LogErrorPath(why.c_str(), path);
            return false;
        }
        const std::string what =
            faulty && doc.m_recovered
                ? " was recovered: a save replaces it with the models shown, without its nodes, layers and settings."
            : faulty  ? " was read with errors: a save replaces it with what could be read."
            : foreign ? std::string(" is a ").append(format).append(" file: saving writes a scene file over it.")
                      : " has changed since this work was last read or saved.";
        const std::string text = std::string("\"")
                                     .append(NameOf(path))
                                     .append("\"")
                                     .append(what)
                                     .append(" Replace it? Choose No to save under another name.");
        const int answer = env.m_window->AskYesNoCancel("Save", text.c_str());
        if (answer == 1)
            break;
        if (answer != 2)
            return Cancel();
        proposal = FreeNameBeside(scene->name, faulty ? "-recovered" : "-copy");
        path.clear();
    }
    if (IsInCacheFolder(path)) {
        LogErrorPath("the cache folder keeps the automatic backups, not projects", path);
        return SaveFailed(path, {"the cache folder keeps the automatic backups, not projects"});
    }
    // The copies the file leads to now, before the save changes that.
    const std::vector<LRV_KeptCopy> leftBefore = LeftKeptCopies(path);
    LRV_LogCapture log;
    if (!SaveVoxScene(env, path, g.m_saveFlags)) {
        if (!lastGood.empty())
            g.m_modelFolder = lastGood;
        // A folder in which no file can be made is named, with the reason.
        const std::string folder = GetDirectoryPart(path);
        const std::string problem = FolderWriteProblem(folder);
        if (!problem.empty())
            return SaveFailed(path, {"the folder " + ShownPath(folder.empty() ? "./" : folder) + " " + problem});
        return SaveFailed(path, log.Errors());
    }
    doc.SetFileName(path);
    // What the work now has in step with the file: its bytes as written.
    const QD_FileReading written(path);
    doc.m_fileStamp = written.Stamp();
    doc.m_fileDigest = written.Digest();
    doc.m_formerFile.clear();
    doc.m_readWithFaults = false;
    doc.m_recovered = false;
    doc.m_fileFormat.clear();
    env.m_history.MarkClean();
    env.m_backups.SettleOwnWork();
    const std::string saved = std::string("Saved ") + NameOf(path);
    // What unfinished saves of this file left for it, before the save and
    // after it: the copies the user has answered for, and those whose
    // content the file held, are settled by it.
    const std::string settled = SettleKeptCopies(path, LeftBeforeAndAfter(leftBefore, LeftKeptCopies(path)));
    if (settled.empty())
        return SayResult(saved);
    env.TellUser("Save", saved + ". " + settled, UI_NoticeKind::Warning);
    return true;
}

bool QD_CMD_ProjectFile::ChooseSavePath(const std::string& proposal, const char* defaultName, std::string& path,
                                        std::string& lastGood)
{
    QD_Env& env = *m_env;
    QD_EditorGlobals& g = g_editorGlobals;
    std::string proposed = proposal;
    if (!proposed.empty()) {
        g.m_modelFolder = GetDirectoryPart(proposed);
    } else {
        proposed = g.m_modelFolder;
        AppendPathSeparator(proposed);
        proposed += defaultName;
        AppendFileExtension(proposed, kExtension);
    }
    if (!env.m_window)
        return Refuse(kRefuseNoWindow);
    int filterIndex = 0;
    std::string kept; // a file whose replacement was declined
    lastGood = g.m_modelFolder;
    for (;;) {
        if (!env.m_window->SaveFileDialog(g.m_modelFolder, proposed, kSceneFilter, filterIndex)) {
            // What the dialog kept is said, as a neutral word.
            const std::string& note = env.m_window->dialogNote;
            return Cancel(!note.empty() ? note : kept.empty() ? std::string() : OS_KeptFileText(kept));
        }
        path = proposed;
        if (HasFileExtension(path, kExtension))
            return true;
        AppendFileExtension(path, kExtension);
        // The dialog confirmed the name without the extension: a file of
        // the longer name is not replaced unasked, and a no brings the
        // dialog back with that name.
        if (env.m_window->MayReplaceFile(path))
            return true;
        kept = proposed = path;
    }
}

bool QD_CMD_ProjectFile::SaveFailed(const std::string& path, const std::vector<std::string>& why)
{
    // However the save was started (a typed line, a key, a button, the
    // question before a quit), the window says it and why. (The reasons may
    // be a capture of the log: the line below would join them.)
    // The file is named as the user knows it (the real folder behind the
    // program folder's links).
    const std::string shown = ShownPath(path);
    LRV_FaultList faults;
    for (std::string line : why) {
        for (size_t at = line.find(path); !path.empty() && at != std::string::npos; at = line.find(path, at + shown.size()))
            line.replace(at, path.size(), shown);
        faults.Add(line);
    }
    const std::string notice =
        NameOf(path) + " was not saved: " + (faults.Empty() ? "the file could not be written" : faults.Summary());
    LogErrorPath("failed to save scene", path);
    m_env->TellUser("Save", notice);
    return false;
}

bool QD_CMD_ProjectFile::AskToSave(const char* title)
{
    QD_Env& env = *m_env;
    const std::string file = env.m_document.m_scene ? env.m_document.m_scene->name : std::string();
    if (!env.m_window || !env.m_history.IsModified())
        return true;
    switch (env.m_window->AskYesNoCancel(title, UnsavedQuestion(file).c_str())) {
    case 1:
        return SaveScene(file, kUntitled);
    case 2:
        // Declined: a crash gives it back no more.
        env.m_backups.SettleOwnWork();
        return true;
    default:
        return Cancel();
    }
}

namespace {

// The open dialog, starting in the open file's folder when there is one.
bool ChooseFileToOpen(QD_Env& env, std::string& path)
{
    QD_EditorGlobals& g = g_editorGlobals;
    if (env.m_document.m_scene && !env.m_document.m_scene->name.empty())
        g.m_modelFolder = GetDirectoryPart(env.m_document.m_scene->name);
    if (!env.m_window)
        return false;
    int filterIndex = 0;
    if (!env.m_window->OpenFileDialog(g.m_modelFolder, path, kSceneFilter, filterIndex))
        return false;
    // The file picked opens as picked. A name typed without an extension
    // that names no file is a scene's; one with another extension is tried
    // as it stands (OpenScene says when it is no scene).
    if (GetFileExtension(NameOf(path)).empty() && !StampOfFile(path).exists)
        AppendFileExtension(path, kExtension);
    return true;
}

} // namespace

bool QD_CMD_ProjectFile::OpenScene(std::string path)
{
    return ReadScene(std::move(path), false);
}

bool QD_CMD_ProjectFile::RecoverScene(std::string path)
{
    return ReadScene(std::move(path), true);
}

bool QD_CMD_ProjectFile::TellNotRead(const char* caption, const std::string& path, const std::string& kept,
                                     const QD_VoxReadReport& report, bool recovered)
{
    QD_Env& env = *m_env;
    if (recovered) {
        LogErrorPath("failed to recover scene", path);
        env.TellUser(caption, NameOf(path) + " could not be recovered: " + WhyNotOpened(path, report, true));
        return false;
    }
    LogErrorPath("failed to open scene", path);
    // A file of another kind that is there: the import reads it when a
    // plug-in does (the advice is given only then).
    const bool otherKind = kept.empty() && !HasFileExtension(NameOf(path), kExtension) &&
                           !GetFileExtension(NameOf(path)).empty() && FileExists(path) &&
                           WhyNoRegularFile(path).empty();
    std::string why;
    if (!otherKind)
        why = WhyNotOpened(kept.empty() ? path : kept, report, false);
    else if (ImportReadsThroughPlugin(env, path))
        why = "not a scene file; import it with " + ActionWithKey(env, "i");
    else if (PluginTakesExtension(env, path))
        why = "it is not a scene file, nor a \"." + GetFileExtension(NameOf(path)) + "\" file that can be read";
    else
        why = "it is not a scene file, and this program reads no \"." + GetFileExtension(NameOf(path)) + "\" files";
    env.TellUser(caption, NameOf(path) + " could not be opened: " + why);
    return false;
}

bool QD_CMD_ProjectFile::ReadScene(std::string path, bool recover)
{
    QD_Env& env = *m_env;
    const char* caption = recover ? "Recover Model" : "Open Model";
    if (path.empty() && !ChooseFileToOpen(env, path))
        return env.m_window ? Cancel() : Refuse(kRefuseNoWindow);
    // What the open offers or asks first, from one reading of the file.
    QD_OpenAnswer first;
    {
        const QD_FileReading named(path);
        first = AskBeforeOpen(env, named, recover);
        if (first.ask == QD_OpenAsk::NotThere)
            return TellNotRead(caption, path, std::string(), QD_VoxReadReport(), recover);
        if (first.ask == QD_OpenAsk::WorkMovedHere) {
            FollowWorkToFile(named, caption);
            return true;
        }
    }
    if (!AskToSave(caption))
        return false;
    // The work in the window gives way, saved, declined or as last saved:
    // its backup gives nothing back after a crash. (This run's own backup,
    // given back at start-up and opened now, is that work.)
    if (!SameFileAt(path, env.m_backups.OwnPath()))
        env.m_backups.SettleOwnWork();
    QD_IRenderFileSettings* render = env.m_renderFile.get();
    const std::string keptLight = render ? render->GetLightName() : std::string();
    // The work an earlier run left of this file when it ended without
    // quitting is given back in its place: the backup is read, as the
    // file's unsaved work.
    std::string workOf;
    if (first.crashedWork) {
        const std::string backup = env.m_backups.TakeCrashedWorkFor(path);
        // Work whose file cannot be reached, say, is told of now.
        for (const std::string& trouble : env.m_backups.TakeTroubles())
            env.TellUser("Unsaved work", trouble, UI_NoticeKind::Warning);
        if (!backup.empty()) {
            workOf = path;
            path = backup;
        }
    }
    std::string kept;
    QD_SceneReading reading;
    for (;;) {
        // What a killed save of this file left beside it: its temporary
        // files go, and so do copies whose content the file holds already
        // (the save was cut short after its last byte); a complete copy of
        // its new content is offered (and, taken, read whole: it is the
        // content that save wrote).
        RemoveLeftTemporaries(path);
        SettleHeldKeptCopies(path, TrashKeptCopy);
        kept = OfferKeptCopy(env, path, caption, "");
        // One reading of the file: what it is and the digest of its bytes,
        // and the scene read from that same open file (from the copy when
        // the copy is taken).
        const QD_FileReading file(path);
        reading = QD_SceneReading();
        reading.path = path;
        reading.stamp = file.Stamp();
        reading.workOf = workOf;
        reading.keptCopy = !kept.empty();
        reading.recovered = recover && kept.empty();
        // (Work given back knows its file's digest from its backup.)
        reading.digest = workOf.empty() ? file.Digest() : std::string();
        if (reading.recovered) {
            reading.scene = file.Opened() ? RecoverVoxModels(file.Fd(), path, &reading.report)
                                          : RecoverVoxModels(path, &reading.report); // says why not
        } else if (kept.empty()) {
            reading.scene = file.Opened() ? LoadVoxScene(env, file.Fd(), path, -1, &reading.source, &reading.report)
                                          : LoadVoxScene(env, path, -1, &reading.source, &reading.report);
        } else {
            // The user's file stays as it was: the work holds the copy's
            // content, unsaved, and a save over the file asks when it changes.
            const QD_FileReading copy(kept);
            reading.scene = copy.Opened() ? LoadVoxScene(env, copy.Fd(), kept, -1, &reading.source, &reading.report)
                                          : LoadVoxScene(env, kept, -1, &reading.source, &reading.report);
        }
        if (reading.scene || workOf.empty())
            break;
        // Work that cannot be read is set aside, never written over; the
        // file opens as it is.
        const std::string aside = env.m_backups.SetAsideOwn();
        LogErrorPath("failed to open the unsaved work of an earlier run", path);
        env.TellUser("Unsaved work", "The unsaved work of \"" + ShownPath(workOf) +
                                         "\" that an earlier run left when it ended without quitting could not be "
                                         "opened. It is kept in \"" +
                                         ShownPath(aside.empty() ? path : aside) + "\".",
                     UI_NoticeKind::Warning);
        path = std::exchange(workOf, std::string());
    }
    if (!reading.scene)
        return TellNotRead(caption, path, kept, reading.report, reading.recovered);
    const QD_BackupSource& source = reading.source;
    // The file the work given back is of: the file opened for it, else the
    // one its backup recorded.
    const std::string workFile = !workOf.empty() ? workOf : source.file;
    if (!reading.recovered && kept.empty() && IsInCacheFolder(path) && !workFile.empty() &&
        !IsInCacheFolder(workFile)) {
        // Work given back for a file that an unfinished save left in a
        // complete copy beside it: the user chooses between the two.
        kept = OfferKeptCopy(env, workFile, caption,
                             " The work given back from the backup is then set aside in the cache folder.");
        QD_VoxReadReport keptReport;
        std::shared_ptr<QD_Scene> content =
            kept.empty() ? nullptr : LoadVoxScene(env, kept, -1, nullptr, &keptReport);
        if (content) {
            env.m_backups.SetAsideOwn();
            QD_SceneReading taken;
            const QD_FileReading file(workFile);
            taken.scene = content;
            taken.path = workFile;
            taken.stamp = file.Stamp();
            taken.digest = file.Digest();
            taken.report = keptReport;
            taken.keptCopy = true;
            reading = std::move(taken);
        }
    }
    std::string light;
    if (render && !reading.recovered) {
        light = render->GetLightName();
        render->SetLightName(keptLight);
    }
    AdoptReading(reading, caption);
    if (!reading.workOf.empty()) {
        LogInfoPath("the unsaved work of an earlier run is given back, kept in", reading.path);
        env.TellUser("Unsaved work", GivenBackText(reading.path, env.m_document.m_scene->name, std::string()),
                     UI_NoticeKind::Warning);
    }
    // The name comes from the file: it is the light command's data and never
    // becomes part of a console line.
    if (!reading.recovered)
        RunImportIBL(env, light);
    return true;
}

void QD_CMD_ProjectFile::FollowWorkToFile(const QD_FileReading& file, const char* caption)
{
    QD_Env& env = *m_env;
    QD_SceneDocument& doc = env.m_document;
    const std::string& path = file.Path();
    const std::string own = doc.m_scene->name;
    // Both names whole: a file moved to another folder may keep its name.
    const std::string before = own.empty() ? std::string() : " as \"" + ShownPath(own) + "\"";
    // In step with the work only while it holds the bytes the work had:
    // else its stamp stays the one the work knew, and a save asks.
    const bool inStep = !doc.m_fileDigest.empty() && file.Digest() == doc.m_fileDigest;
    doc.SetFileName(path);
    if (inStep)
        doc.m_fileStamp = file.Stamp();
    doc.m_formerFile.clear();
    LogInfoPath("the unsaved work carries on as the work of", path);
    env.TellUser(caption,
                 inStep ? "\"" + ShownPath(path) + "\" holds what the unsaved work was last saved to" + before +
                              ": the work stays open, unsaved, as that file's, and a save writes it there."
                        : "\"" + ShownPath(path) + "\" is the file of the unsaved work" + before +
                              ", renamed or moved, and changed since: the work stays open, unsaved, as that "
                              "file's, and a save asks before it writes there.",
                 UI_NoticeKind::Warning);
}

void QD_CMD_ProjectFile::AdoptReading(const QD_SceneReading& reading, const char* caption)
{
    QD_Env& env = *m_env;
    QD_SceneDocument& doc = env.m_document;
    const bool faults = !reading.report.faults.Empty();
    doc.SetScene(reading.scene); // a new history: nothing changed yet
    bool modified = reading.keptCopy;
    if (IsInCacheFolder(reading.path)) {
        // Work given back: in no user's file yet. It belongs to the file
        // opened for it, else to the file its backup recorded while that is
        // there (renamed, moved or removed, it is of no file: a save asks
        // where), as its work had read that file.
        const QD_BackupSource& source = reading.source;
        QD_BackupSource recorded = source;
        if (IsInCacheFolder(source.file))
            recorded.file.clear();
        // The open of a file gave the work back: the backup store found it
        // that file's. Else the file recorded, while it is there.
        const std::string file = !reading.workOf.empty() ? reading.workOf : recorded.file;
        const bool named = !reading.workOf.empty() ||
                           (!file.empty() && WhoseWork(recorded, file) == QD_WorkOf::Its);
        doc.SetFileName(named ? file : std::string());
        // The file holds the bytes the work was last in step with: as it is
        // now (a rename changes its change time); else as recorded, so that
        // a save over it asks. Work of no file keeps what it knew of its
        // file, by which an open of that file under another name finds it.
        if (source.identity)
            env.m_backups.RememberWorkIdentity(*source.identity);
        const QD_FileReading now(named ? file : std::string());
        const bool inStep = named && !source.digest.empty() && now.Digest() == source.digest;
        doc.m_fileStamp = inStep ? std::optional(now.Stamp()) : source.stamp;
        doc.m_fileDigest = source.digest;
        doc.m_readWithFaults = faults || reading.recovered || (named && source.readWithFaults);
        doc.m_recovered = reading.recovered || (named && source.recovered);
        doc.m_fileFormat = named ? source.format : std::string();
        // Its file gone, the first save proposes the file's old name in
        // its old folder.
        if (!named && !recorded.file.empty() && !FileExists(recorded.file))
            doc.m_formerFile = recorded.file;
        modified = true;
    } else {
        doc.SetFileName(reading.path);
        doc.m_fileStamp = reading.stamp;
        doc.m_fileDigest = reading.digest;
        doc.m_readWithFaults = faults || reading.recovered;
        doc.m_recovered = reading.recovered;
        doc.m_fileFormat = reading.report.format;
    }
    if (modified)
        env.m_history.MarkModified();
    const std::string name = NameOf(reading.path);
    if (reading.recovered) {
        // The models alone: never the file, and a save over it asks first.
        env.TellUser(caption,
                     faults ? "The models of " + name + " that could be read are shown: " +
                                  VoxFaultsInWords(reading.report.faults) + ". A save over the file asks first."
                            : "The models of " + name +
                                  " are shown without its nodes, layers and settings. A save over the file asks first.",
                     UI_NoticeKind::Warning);
    } else if (faults) {
        // What could be read is shown, never as the file's scene. Recover
        // is named only where it gives models.
        const bool recover = reading.report.recoverable;
        LogWarningPath(recover ? "the scene was read with errors; \"recover\" may read more of it"
                               : "the scene was read with errors",
                       reading.path);
        env.TellUser(caption,
                     name + " was read with errors: " + VoxFaultsInWords(reading.report.faults) +
                         (recover ? ". A save asks first; Recover may read more of it." : ". A save asks first."),
                     UI_NoticeKind::Warning);
    }
}

bool QD_CMD_ProjectFile::RenameScene(const std::string& newName)
{
    QD_Env& env = *m_env;
    std::string title = newName;
    ToFileTitle(title);
    if (!env.m_document.m_scene)
        return Refuse("no scene is open");
    if (title.empty())
        return Refuse("the name is missing");
    QD_Scene& scene = *env.m_document.m_scene;
    const std::string current = scene.name;
    if (current.empty() || !FileExists(current))
        return SaveScene(std::string(), title.c_str());
    const std::string folder = GetDirectoryPart(current);
    if (folder.empty()) {
        LogInfoPath("rename : src folder is unknown", current);
        return false;
    }
    const std::string target = folder + title + "." + kExtension;
    if (target == current)
        return Refuse("the scene has that name already");
    // A rename changes the file's change time: work in step with the file
    // stays in step with it under its new name.
    const bool inStep = env.m_document.m_fileStamp && *env.m_document.m_fileStamp == StampOfFile(current);
    if (!RenameFile(current, target)) {
        LogInfo("rename : failed from : %s to : %s", EscapeLineBreaks(current).c_str(),
                EscapeLineBreaks(target).c_str());
        return false;
    }
    scene.name = target;
    if (inStep)
        env.m_document.m_fileStamp = StampOfFile(target);
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::FileName | QD_ModelChange::FileLists);
    return true;
}

bool QD_CMD_NewProject::Execute()
{
    if (!AskToSave("New Model"))
        return false;
    // The work in the window gives way: its backup gives nothing back.
    m_env->m_backups.SettleOwnWork();
    QD_SceneDocument& doc = m_env->m_document;
    auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(kNewModelSize, kNewModelSize, kNewModelSize));
    const int colour = g_editorGlobals.m_colorIndex & 255;
    if (colour != 0) {
        std::vector<uint32_t> voxels;
        voxels.reserve(size_t(kNewModelSize) * kNewModelSize * kNewModelSize);
        for (int z = 0; z < kNewModelSize; ++z)
            for (int y = 0; y < kNewModelSize; ++y)
                for (int x = 0; x < kNewModelSize; ++x)
                    voxels.push_back(PackVoxel(x, y, z, colour));
        StoreVoxels(*model, voxels);
    }
    auto scene = std::make_shared<QD_Scene>();
    std::vector<std::shared_ptr<QD_ShapeModel>> models{model};
    scene->BuildFromModels(models);
    if (doc.m_scene)
        scene->palette = doc.m_scene->palette;
    doc.SetScene(scene);
    return true;
}

bool QD_CMD_LoadProject::ParseArgs(const char* text)
{
    return ReadPathArgument(text, &m_path);
}

bool QD_CMD_LoadProject::Execute()
{
    std::string path;
    if (!ArgumentPath(m_path, path) || !OpenScene(path))
        return false;
    // The running render action restarts on the new scene.
    QD_InvalidateTask(*m_env, RenderRestartFlag::RESTART);
    return true;
}

bool QD_CMD_RecoverProject::ParseArgs(const char* text)
{
    return ReadPathArgument(text, &m_path);
}

bool QD_CMD_RecoverProject::Execute()
{
    std::string path;
    return ArgumentPath(m_path, path) && RecoverScene(path);
}

bool QD_CMD_SaveProject::Execute()
{
    const auto& scene = m_env->m_document.m_scene;
    return SaveScene(scene ? scene->name : std::string(), kUntitled);
}

bool QD_CMD_SaveAsProject::Execute()
{
    return SaveScene(std::string(), kUntitled);
}

bool QD_CMD_RenameProject::ParseArgs(const char* text)
{
    return ReadPathArgument(text, &m_name);
}

bool QD_CMD_RenameProject::Execute()
{
    return RenameScene(m_name);
}

bool QD_CMD_DeleteProject::Execute()
{
    const auto& scene = m_env->m_document.m_scene;
    const std::string path = scene ? scene->name : std::string();
    if (path.empty()) {
        LogError("failed to trash model : path is empty");
        return false;
    }
    if (!MoveToTrash(path)) {
        LogErrorPath("failed to trash model", path);
        return false;
    }
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::FileLists);
    return true;
}

bool QD_CMD_DupProject::Execute()
{
    const auto& scene = m_env->m_document.m_scene;
    if (!scene || scene->name.empty())
        return false;
    if (!AskToSave("Duplicate Model"))
        return false;
    scene->name.clear();
    m_env->m_document.m_fileStamp.reset();
    m_env->m_document.m_fileDigest.clear();
    m_env->m_document.m_formerFile.clear();
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::FileName | QD_ModelChange::FileLists);
    m_env->m_history.Clear();
    m_env->m_history.MarkModified();
    return true;
}

bool QD_CMD_QuitProject::Execute()
{
    if (!AskToSave("Quit"))
        return false;
    m_env->m_history.MarkClean();
    m_env->m_backups.RotateBackupFiles();
    // The window closes next: what the user must learn is a message.
    for (const std::string& trouble : m_env->m_backups.TakeTroubles())
        if (m_env->m_window)
            m_env->m_window->Tell("Quit", trouble.c_str());
    return true;
}

std::shared_ptr<LRV_Command> MakeLoadProjectCommand(const std::string& path)
{
    auto cmd = std::make_shared<QD_CMD_LoadProject>();
    cmd->m_path = path;
    return cmd;
}

std::shared_ptr<LRV_Command> MakeQuitProjectCommand()
{
    return std::make_shared<QD_CMD_QuitProject>();
}
