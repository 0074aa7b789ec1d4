/*
 * Saves the open scene as a backup, together with a record of the file the work belongs to. The
 * record is gathered from the document, then the environment's backup store picks the path and
 * calls back to do the save. Cache paths are expanded against g_editorGlobals, which must be set
 * up before any call here.
 */
#include "editor/backup_files.h"

#include "base/file_records.h"
#include "base/log.h"
#include "editor/backup_store.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/scene_file.h"
#include "scene/scene.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

bool IsInCacheFolder(const std::string& path)
{
    std::error_code ec;
    std::string kept = kKeptBackupPath;
    ExpandRootPath(g_editorGlobals, kept);
    // Both folders are resolved through symbolic links before they are compared, so different
    // spellings match; a file in a subfolder of the cache does not count.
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
    } else {
        source.file.clear();
    }
    // Also reached when the absolute path failed: without a file name, the stamp and flags copied
    // above must not stay.
    if (source.file.empty())
        source = QD_BackupSource();
    source.backup = true;
    std::string target;
    // The store may run this callback again with the next name when another process took the first
    // one meanwhile.
    const bool written = env.m_backups.WriteBackup(
        [&](const std::string& path, const LRV_ReplaceHow& how) { return SaveVoxScene(env, path, -1, source, how); },
        &target);
    // A backup that did not reach the disk is not reported as written.
    if (!written) {
        LogErrorPath("failed to write the backup", target);
        return false;
    }
    std::fputs("cache\n", stdout);
    std::fflush(stdout);
    return true;
}
