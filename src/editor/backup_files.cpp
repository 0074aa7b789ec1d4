#include "editor/backup_files.h"

#include "base/log.h"
#include "base/text.h"
#include "editor/editor_globals.h"
#include "editor/scene_file.h"
#include "platform/file_system.h"

#include <cstdio>
#include <string>

namespace {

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

void WriteAutoBackup(QD_Env& env)
{
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    const std::string kept = Expanded(kKeptBackupPath);
    if (FileExists(kept))
        RenameFile(kept, unsaved);
    // A backup that did not reach the disk is not reported as written.
    if (!SaveVoxScene(env, unsaved, -1)) {
        LogError("failed to write the backup : %s", EscapeLineBreaks(unsaved).c_str());
        return;
    }
    std::fputs("cache\n", stdout);
    std::fflush(stdout);
}
