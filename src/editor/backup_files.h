#pragma once

// The backup files in the program's cache folder. While a run has unsaved
// work, the automatic backup writes it to "cache/backup-unsaved.vox" every 30
// counted commands; the quit command moves that file to "cache/backup.vox".
// An unsaved backup found at start-up is therefore the work of a run that did
// not end through quit, and start-up gives it back to the user.
//
// A crashed run's work stays safe until the user has saved it or said no to
// it. Start-up moves it to the kept name and marks the kept backup as such
// work ("cache/backup.vox.unsaved"), so that a second crash before the new
// run's own backup leaves it to be offered again, not taken for a clean
// quit's backup. A start with a file to open sets such work aside instead,
// under "cache/backup-unsaved-<n>.vox" (n one above the highest in use): the
// two newest stay in the cache, older ones go to the trash, and the log
// names each file. Where both backup files exist, the unsaved work is the
// newer and is the one kept and offered. The automatic backup never writes
// over work of another run: when that work cannot be moved out of its way,
// the run's backups go to a set-aside name of their own.
//
// Temporary files of backups that a killed run left in the cache are removed
// at start-up.

#include <string>

class QD_Env;
struct QD_BackupRun;

inline constexpr const char* kUnsavedBackupPath = "$/cache/backup-unsaved.vox";
inline constexpr const char* kKeptBackupPath = "$/cache/backup.vox";

// When the unsaved backup exists as a file, it becomes the kept backup and
// the result is true; false otherwise. An older kept backup is replaced,
// unless it is marked as a crashed run's work: that one is set aside first.
// A move that fails leaves both files as they were and still gives true.
bool RotateBackupFiles();

// Start-up without a file to open: the backup to open as a crashed run's
// work, or empty when there is none (a kept backup alone is a clean quit's,
// not offered, unless it is marked). Unsaved work becomes the marked kept
// backup; it is opened where it lies when it cannot be moved. Sets
// run.recovered when the marked kept backup is given back.
std::string TakeStartupBackup(QD_BackupRun& run);

// Start-up with a file to open: the crashed work of an earlier run (the
// unsaved backup, a marked kept backup) is not offered then, so it is set
// aside and the log says where. The new name of the unsaved backup; empty
// when there was none, when it is the file being opened (then it is opened
// where it is) or when it could not be moved: an error line names the file
// that keeps it, and run.path becomes the file this run's backups go to
// instead (a warning names it).
std::string SetAsideUnsavedBackup(const std::string& opening, QD_BackupRun& run);

// Start-up could not open the backup it chose: the file is set aside, so that
// this run's automatic backup does not write over it. When it cannot be
// moved, an error line names it and run.path becomes the file this run's
// backups go to instead (a warning names it).
void SetAsideUnopenedBackup(const std::string& backup, QD_BackupRun& run);

// The user saved the crashed run's work that this run gave back, or said no
// to it: the kept backup is no longer marked as such work.
void SettleRecoveredWork(QD_BackupRun& run);

// The quit command's part, after the user has been asked: the recovered work
// is settled and this run's backup becomes the kept backup (the unsaved
// backup rotated, or this run's own file when it had one).
void KeepBackupAtQuit(QD_BackupRun& run);

// Whether a path lies in the program's cache folder, which holds only the
// automatic backups: a scene opened from there is recovered work, never a
// project to save back into the folder.
bool IsInCacheFolder(const std::string& path);

// The automatic backup (the history's backup callback): an existing kept
// backup is moved onto the unsaved name (not over an existing one, and not
// when it is marked as another run's crashed work), then the whole scene is
// written to the run's backup file with every chunk group, and "cache" is
// printed (an error line instead when the file could not be written). The
// backup records the open scene's file (as an absolute path) and what that
// file was when the work was last in step with it, so that recovered work
// can be saved back to it, asking first when the file has changed since.
void WriteAutoBackup(QD_Env& env);
