#include "editor/backup_files.h"

#include "base/log.h"
#include "base/text.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/scene_file.h"
#include "platform/file_system.h"
#include "scene/scene.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Names tried for a backup set aside at start-up before giving up.
constexpr int kMaxSetAsideBackups = 1000;

std::string Expanded(const char* path)
{
    std::string p = path;
    ExpandRootPath(g_editorGlobals, p);
    return p;
}

} // namespace

bool RotateBackupFiles()
{
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    const std::string kept = Expanded(kKeptBackupPath);
    if (!FileExists(unsaved))
        return false;
    // The unsaved work is the newer: where a kept backup is in the way it
    // takes that one's place instead of staying behind to be overwritten.
    if (!RenameFile(unsaved, kept) && FileExists(kept))
        std::rename(unsaved.c_str(), kept.c_str());
    return true;
}

std::string TakeStartupBackup()
{
    if (!RotateBackupFiles())
        return std::string();
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    return FileExists(unsaved) ? unsaved : Expanded(kKeptBackupPath);
}

std::string SetAsideUnsavedBackup(const std::string& opening)
{
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    std::error_code ec;
    if (!FileExists(unsaved) || fs::equivalent(fs::path(opening), fs::path(unsaved), ec))
        return std::string();
    const std::string stem = unsaved.substr(0, unsaved.size() - 4); // without ".vox"
    // The rename never replaces a file, so an earlier set-aside backup stays.
    for (int n = 1; n <= kMaxSetAsideBackups; ++n) {
        const std::string aside = stem + "-" + std::to_string(n) + ".vox";
        if (!fs::exists(fs::symlink_status(aside)) && RenameFile(unsaved, aside)) {
            LogInfo("the unsaved work of an earlier run is kept as : %s", aside.c_str());
            return aside;
        }
    }
    LogError("the unsaved work of an earlier run could not be kept : %s", unsaved.c_str());
    return std::string();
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
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    const std::string kept = Expanded(kKeptBackupPath);
    if (FileExists(kept))
        RenameFile(kept, unsaved);
    std::string source = env.m_document.m_scene ? env.m_document.m_scene->name : std::string();
    if (!source.empty() && !IsInCacheFolder(source)) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(fs::path(source), ec);
        source = ec ? std::string() : absolute.lexically_normal().string();
    } else {
        source.clear();
    }
    // A backup that did not reach the disk is not reported as written.
    if (!SaveVoxScene(env, unsaved, -1, source)) {
        LogError("failed to write the backup : %s", EscapeLineBreaks(unsaved).c_str());
        return;
    }
    std::fputs("cache\n", stdout);
    std::fflush(stdout);
}
