#include "editor/file_safety/backup_files.h"

#include "base/fault_list.h"
#include "base/file_safety/file_records.h"
#include "base/log.h"
#include "editor/file_safety/backup_store.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/scene_file.h"
#include "platform/file_system.h"
#include "scene/scene.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

bool IsInCacheFolder(const std::string& path)
{
    std::error_code ec;
    std::string kept = kKeptBackupPath;
    ExpandRootPath(g_editorGlobals, kept);
    const fs::path cache = fs::weakly_canonical(fs::path(kept).parent_path(), ec);
    if (ec || path.empty())
        return false;
    const fs::path folder = fs::weakly_canonical(fs::absolute(fs::path(path), ec).parent_path(), ec);
    return !ec && folder == cache;
}

void UseCacheForFileRecords()
{
    std::string folder = kFileRecordsPath;
    ExpandRootPath(g_editorGlobals, folder);
    SetFileRecordFolder(folder);
}

namespace {

// When the backup at path was written, as the user reads it: " It was backed
// up at 14:03:52 on 2025-06-01." (local time); empty when it cannot be told.
std::string BackedUpWhen(const std::string& path)
{
    struct stat st;
    std::tm local{};
    const time_t seconds = stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
    char text[64];
    if (seconds == 0 || !localtime_r(&seconds, &local) ||
        std::strftime(text, sizeof text, " It was backed up at %H:%M:%S on %Y-%m-%d.", &local) == 0)
        return std::string();
    return text;
}

// Why a backup was not written, in the user's words: the cache folder's
// own problem when it has one, else the first error the write logged.
std::string WhyNotBackedUp(const std::string& target, const std::vector<std::string>& errors)
{
    const std::string folder = fs::path(target).parent_path().string();
    const std::string problem = FolderWriteProblem(folder);
    if (!problem.empty())
        return "the folder \"" + ShownPath(folder) + "\" " + problem;
    LRV_FaultList faults;
    for (const std::string& e : errors)
        faults.Add(e);
    return faults.Empty() ? "the file could not be written" : faults.Summary();
}

} // namespace

std::string GivenBackText(const std::string& backup, const std::string& file, const std::string& gone)
{
    std::string text = "The unsaved work of an earlier run that ended without quitting is given back";
    if (!file.empty())
        text += " as unsaved work of \"" + ShownPath(file) + "\"";
    text += ".";
    if (file.empty() && !gone.empty())
        text += " Its file \"" + ShownPath(gone) +
                "\" is no longer there (renamed, moved or removed): the first save asks where to save the work, "
                "and an open of the file under its new name carries the work on as its own.";
    return text + " Until it is saved it is kept in \"" + ShownPath(backup) + "\"." + BackedUpWhen(backup);
}

bool WriteAutoBackup(QD_Env& env)
{
    QD_BackupSource source;
    const QD_SceneDocument& doc = env.m_document;
    source.file = doc.m_scene ? doc.m_scene->name : std::string();
    if (!source.file.empty() && !IsInCacheFolder(source.file)) {
        // What the work knows of its file, and nothing else: a stamp taken
        // now would vouch for a file this work may never have seen.
        source.stamp = doc.m_fileStamp;
        source.readWithFaults = doc.m_readWithFaults;
        source.recovered = doc.m_recovered;
        source.format = doc.m_fileFormat;
        std::error_code ec;
        const fs::path absolute = fs::absolute(fs::path(source.file), ec);
        source.file = ec ? std::string() : absolute.lexically_normal().string();
        if (source.file.empty())
            source = QD_BackupSource();
    } else if (source.file.empty()) {
        // Work given back after its file left its name: what it knew of the
        // file finds the file again under another.
        source.stamp = doc.m_fileStamp;
    } else {
        source.file.clear();
    }
    // Which file it was, and the digest of its bytes then: by these the
    // work knows its file renamed or moved from a copy.
    if (source.stamp && source.stamp->exists)
        source.identity = env.m_backups.IdentityOfWorkFile(source.file, *source.stamp);
    source.digest = doc.m_fileDigest;
    source.backup = true;
    std::string target;
    LRV_LogCapture log;
    const bool written = env.m_backups.WriteBackup(
        [&](const std::string& path, const LRV_ReplaceHow& how) { return SaveVoxScene(env, path, -1, source, how); },
        &target);
    QD_BackupStore& store = env.m_backups;
    // A backup that did not reach the disk is not reported as written; the
    // window says it when it fails after one that was written or after a
    // save, and again once backups reach the disk again.
    if (!written) {
        const std::vector<std::string> errors = log.Errors(); // the write's own
        LogErrorPath("failed to write the backup", target);
        if (!store.WriteFailing()) {
            store.SetWriteFailing(true);
            env.TellUser("Automatic backup",
                         "The unsaved work could not be backed up to \"" + ShownPath(target) +
                             "\": " + WhyNotBackedUp(target, errors) +
                             ". Until a backup can be written, save the work to keep it should the program end "
                             "unexpectedly.",
                         UI_NoticeKind::Warning);
        }
        return false;
    }
    std::fputs("cache\n", stdout);
    std::fflush(stdout);
    if (store.WriteFailing()) {
        store.SetWriteFailing(false);
        env.TellUser("Automatic backup",
                     "The unsaved work is backed up again, to \"" + ShownPath(target) + "\".",
                     UI_NoticeKind::Warning);
    }
    return true;
}
