#pragma once

// The backup files in the program's cache folder (their store and states:
// editor/file_safety/backup_store.h). While a run has unsaved work, the automatic backup
// writes it every 30 counted commands to the run's own backup,
// "cache/backup-unsaved.vox" for the first copy of the program that needs
// one; the quit command makes that backup "cache/backup.vox". An unsaved
// backup no running copy holds is therefore the work of a run that did not
// end through quit (unless it says its work was settled), and start-up or
// the open of its file gives it back to the user (a start with another file
// sets it aside).

#include <string>

class QD_Env;

inline constexpr const char* kUnsavedBackupPath = "$/cache/backup-unsaved.vox";
inline constexpr const char* kKeptBackupPath = "$/cache/backup.vox";
// Where the program records its facts about files whose file systems keep
// no extended attributes (base/file_safety/file_records.h).
inline constexpr const char* kFileRecordsPath = "$/cache/records";

// Makes the cache's record folder the one of base/file_safety/file_records.h.
void UseCacheForFileRecords();

// Whether a path lies in the program's cache folder, which holds only the
// automatic backups: a scene opened from there is recovered work, never a
// project to save back into the folder.
bool IsInCacheFolder(const std::string& path);

// What the user is told of crashed work given back from the backup: that it
// is given back as unsaved work of file (empty: of no file), or, when the
// file it recorded (gone) is no longer there, that the first save asks
// where; where it is kept until it is saved, and when it was backed up.
std::string GivenBackText(const std::string& backup, const std::string& file, const std::string& gone);

// The automatic backup (the history's backup callback, and the backup of
// work left idle, editor/idle_backup.h): the whole scene is
// written with every chunk group to the run's own backup, as the backup
// store decides (QD_BackupStore::WriteBackup), and "cache" is printed (an
// error line instead when the file could not be written). The backup
// records the open scene's file (as an absolute path), what that file was
// when the work was last in step with it (its stamp, its identity and the
// digest of its bytes) and whether the work read it with faults or from
// another format, so that recovered work can be saved back to it, asking first when
// the file has changed since or would lose what the work did not read of
// it; work that does not know what the file was records none (and its save
// asks). Work whose file is gone (given back without it) records what it
// knew of the file but its name. A backup that cannot be written is said in
// the window, with the reason and the file, whenever it fails after one that
// was written or after the work was saved (settled,
// QD_BackupStore::SettleOwnWork); the failures that follow are logged only,
// until a backup is written again, which is said too. True when the backup
// reached the disk.
bool WriteAutoBackup(QD_Env& env);
