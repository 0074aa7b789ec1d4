#include "editor/backup_files.h"

#include "base/file.h"
#include "base/log.h"
#include "editor/backup_run.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/scene_file.h"
#include "platform/file_system.h"
#include "platform/trash.h"
#include "scene/scene.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// Set-aside backups that stay in the cache; older ones go to the trash.
constexpr size_t kSetAsideKept = 2;
// Attempts at a set-aside name that another copy of the program may take
// at the same moment.
constexpr int kSetAsideAttempts = 8;

const char kMarkerText[] =
    "backup.vox beside this file holds the work of a run that ended without quitting.\n"
    "It is offered again at start-up until that work is saved or the user says no to it.\n";

std::string Expanded(const char* path)
{
    std::string p = path;
    ExpandRootPath(g_editorGlobals, p);
    return p;
}

// The mark of a kept backup that holds a crashed run's work.
std::string MarkerPath()
{
    return Expanded(kKeptBackupPath) + ".unsaved";
}

bool KeptIsMarked()
{
    return FileExists(Expanded(kKeptBackupPath)) && FileExists(MarkerPath());
}

bool Mark()
{
    return ReplaceFileWith(MarkerPath(), [](FILE* f) { return std::fputs(kMarkerText, f) >= 0; });
}

void Unmark()
{
    std::error_code ec;
    fs::remove(MarkerPath(), ec);
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(fs::path(a), fs::path(b), ec);
}

// The set-aside backups "backup-unsaved-<n>.vox" of the cache by number.
std::map<long long, std::string> SetAsideBackups()
{
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    const fs::path folder = fs::path(unsaved).parent_path();
    const std::string stem = fs::path(unsaved).stem().string() + "-";
    std::map<long long, std::string> out;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() <= stem.size() + 4 || name.compare(0, stem.size(), stem) != 0 ||
            name.compare(name.size() - 4, 4, ".vox") != 0)
            continue;
        const std::string digits = name.substr(stem.size(), name.size() - stem.size() - 4);
        if (digits.size() > 15 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        out[std::stoll(digits)] = (folder / name).string();
    }
    return out;
}

// The name after the newest set-aside backup.
std::string NextSetAsideName()
{
    const std::map<long long, std::string> taken = SetAsideBackups();
    const long long n = taken.empty() ? 1 : taken.rbegin()->first + 1;
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    return unsaved.substr(0, unsaved.size() - 4) + "-" + std::to_string(n) + ".vox";
}

// All but the newest set-aside backups go to the trash, each named on the log.
void TrashOlderSetAside()
{
    const std::map<long long, std::string> all = SetAsideBackups();
    size_t older = all.size() > kSetAsideKept ? all.size() - kSetAsideKept : 0;
    for (auto it = all.begin(); older > 0; ++it, --older)
        if (MoveToTrash(it->second))
            LogInfoPath("an older set-aside backup is moved to the trash", it->second);
}

// A file of crashed work moved to the next set-aside name; the log says
// where. The new path; empty when it could not be moved.
std::string SetAside(const std::string& file)
{
    for (int attempt = 0; attempt < kSetAsideAttempts; ++attempt) {
        const std::string aside = NextSetAsideName();
        if (RenameFile(file, aside)) {
            LogInfoPath("the unsaved work of an earlier run is kept as", aside);
            TrashOlderSetAside();
            return aside;
        }
        // Only a name taken in the meantime is worth another attempt.
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(aside, ec)))
            break;
    }
    return std::string();
}

// Makes the file the kept backup, replacing an unmarked older one.
bool ReplaceKept(const std::string& from)
{
    const std::string kept = Expanded(kKeptBackupPath);
    return RenameFile(from, kept) || (FileExists(kept) && std::rename(from.c_str(), kept.c_str()) == 0);
}

// Crashed work that could not be set aside stays in file: the log says so,
// and this run's automatic backups go to a set-aside name of their own.
void BackUpElsewhere(const std::string& file, QD_BackupRun& run)
{
    LogErrorPath("the unsaved work of an earlier run could not be set aside, it stays in", file);
    run.path = NextSetAsideName();
    LogWarningPath("the automatic backups of this run go to", run.path);
}

// Start-up's clean-up of temporary files that killed backups left.
void RemoveLeftBackupTemporaries()
{
    RemoveLeftTemporariesIn(fs::path(Expanded(kUnsavedBackupPath)).parent_path().string());
}

} // namespace

bool RotateBackupFiles()
{
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    if (!FileExists(unsaved))
        return false;
    // The unsaved work is the newer: where a kept backup is in the way it
    // takes that one's place instead of staying behind to be overwritten,
    // but a crashed run's work there is moved aside, not replaced.
    if (KeptIsMarked()) {
        if (SetAside(Expanded(kKeptBackupPath)).empty())
            return true;
        Unmark();
    }
    ReplaceKept(unsaved);
    return true;
}

std::string TakeStartupBackup(QD_BackupRun& run)
{
    RemoveLeftBackupTemporaries();
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    const std::string kept = Expanded(kKeptBackupPath);
    if (FileExists(unsaved)) {
        // Older crashed work in the kept backup makes way for the newer; when
        // it cannot, the unsaved work is opened where it lies.
        if (KeptIsMarked() && SetAside(kept).empty()) {
            LogErrorPath("the unsaved work of an earlier run could not be set aside, it stays in", kept);
            return unsaved;
        }
        // Marked first: a crash between the two steps leaves the work marked.
        if (!Mark() || !ReplaceKept(unsaved)) {
            Unmark();
            return FileExists(unsaved) ? unsaved : std::string();
        }
        run.recovered = true;
        return kept;
    }
    if (KeptIsMarked()) {
        run.recovered = true;
        return kept;
    }
    return std::string();
}

std::string SetAsideUnsavedBackup(const std::string& opening, QD_BackupRun& run)
{
    RemoveLeftBackupTemporaries();
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    const std::string kept = Expanded(kKeptBackupPath);
    std::string aside;
    if (FileExists(unsaved) && !SameFile(opening, unsaved)) {
        aside = SetAside(unsaved);
        if (aside.empty())
            BackUpElsewhere(unsaved, run);
    }
    if (KeptIsMarked()) {
        if (SameFile(opening, kept))
            run.recovered = true;
        else if (!SetAside(kept).empty())
            Unmark();
        else
            LogErrorPath("the unsaved work of an earlier run could not be set aside, it stays in", kept);
    }
    return aside;
}

void SetAsideUnopenedBackup(const std::string& backup, QD_BackupRun& run)
{
    const bool kept = SameFile(backup, Expanded(kKeptBackupPath));
    if (SetAside(backup).empty()) {
        // Still the crashed run's work (the mark stays): never this run's.
        run.recovered = false;
        BackUpElsewhere(backup, run);
        return;
    }
    if (kept) {
        Unmark();
        run.recovered = false;
    }
}

void SettleRecoveredWork(QD_BackupRun& run)
{
    if (!run.recovered)
        return;
    run.recovered = false;
    Unmark();
}

void KeepBackupAtQuit(QD_BackupRun& run)
{
    SettleRecoveredWork(run);
    if (run.path.empty()) {
        RotateBackupFiles();
        return;
    }
    // The unsaved name holds another run's crashed work: it stays, and this
    // run's own backup is the clean quit's.
    if (FileExists(run.path) && !KeptIsMarked())
        ReplaceKept(run.path);
}

bool IsInCacheFolder(const std::string& path)
{
    std::error_code ec;
    const fs::path cache = fs::weakly_canonical(fs::path(Expanded(kKeptBackupPath)).parent_path(), ec);
    if (ec || path.empty())
        return false;
    const fs::path folder = fs::weakly_canonical(fs::absolute(fs::path(path), ec).parent_path(), ec);
    return !ec && folder == cache;
}

void WriteAutoBackup(QD_Env& env)
{
    QD_BackupRun& run = env.m_backupRun;
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    const std::string kept = Expanded(kKeptBackupPath);
    const std::string target = run.path.empty() ? unsaved : run.path;
    // The kept backup makes way; a crashed run's work there only when it is
    // the work this backup carries on.
    if (target == unsaved && FileExists(kept) && (run.recovered || !KeptIsMarked()) && RenameFile(kept, unsaved)) {
        Unmark();
        run.recovered = false;
    }
    QD_BackupSource source;
    const QD_SceneDocument& doc = env.m_document;
    source.file = doc.m_scene ? doc.m_scene->name : std::string();
    if (!source.file.empty() && !IsInCacheFolder(source.file)) {
        source.stamp = doc.m_fileStamp ? *doc.m_fileStamp : StampOfFile(source.file);
        std::error_code ec;
        const fs::path absolute = fs::absolute(fs::path(source.file), ec);
        source.file = ec ? std::string() : absolute.lexically_normal().string();
    } else {
        source.file.clear();
    }
    if (source.file.empty())
        source.stamp.reset();
    // A backup that did not reach the disk is not reported as written.
    if (!SaveVoxScene(env, target, -1, source)) {
        LogErrorPath("failed to write the backup", target);
        return;
    }
    std::fputs("cache\n", stdout);
    std::fflush(stdout);
}
