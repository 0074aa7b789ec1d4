#pragma once

// The two backup files in the program's cache folder. While a run has unsaved
// work, the automatic backup writes it to "cache/backup-unsaved.vox" every 30
// counted commands; the quit command moves that file to "cache/backup.vox".
// An unsaved backup found at start-up is therefore the work of a run that did
// not end through quit, and start-up gives it back to the user.
//
// At most one of the two files holds work worth keeping: the unsaved one is
// always the newer. Where both exist (a failed move, two instances), the
// unsaved work replaces the older kept backup rather than being overwritten
// unseen by the next automatic backup.

#include <string>

class QD_Env;

inline constexpr const char* kUnsavedBackupPath = "$/cache/backup-unsaved.vox";
inline constexpr const char* kKeptBackupPath = "$/cache/backup.vox";

// When the unsaved backup exists as a file, it becomes the kept backup
// (replacing an older one) and the result is true; false otherwise. A move
// that fails leaves both files as they were and still gives true.
bool RotateBackupFiles();

// Start-up's part: RotateBackupFiles, then the backup to open: the kept one,
// or the unsaved one itself when it could not be moved; empty when there was
// no unsaved backup (a kept one alone is a clean quit's, not offered).
std::string TakeStartupBackup();

// Start-up with a file to open: the unsaved backup of an earlier run is not
// offered then, so it is moved out of the automatic backup's way, to the
// first free name "cache/backup-unsaved-<n>.vox" (n from 1), and a log line
// says where. The new path; empty when there was no unsaved backup, when it is
// the file being opened (then it is opened where it is) or when it could not
// be moved (an error line then).
std::string SetAsideUnsavedBackup(const std::string& opening);

// Whether a path lies in the program's cache folder, which holds only the
// automatic backups: a scene opened from there is recovered work, never a
// project to save back into the folder.
bool IsInCacheFolder(const std::string& path);

// The automatic backup (the history's backup callback): an existing kept
// backup is moved onto the unsaved name (not over an existing one), then the
// whole scene is written there with every chunk group, and "cache" is printed
// (an error line instead when the file could not be written). The backup
// records the open scene's file (as an absolute path), so that recovered work
// can be saved back to it.
void WriteAutoBackup(QD_Env& env);
