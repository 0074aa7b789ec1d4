#pragma once

// The automatic backups in the program's cache folder, and whose each one
// is. Several copies of the program may run at once on one program folder;
// each keeps its unsaved work in a backup of its own, and the work of a copy
// that ended without quitting (a crash, a kill) is given back at the next
// start without a file to open, whichever copies ran or quit in between.
// The store is the one place that reads the cache folder and decides: the
// start-up, the automatic backup, the quit and the recovered work's save or
// "no" ask it.
//
// Names in the cache folder:
//   backup-unsaved.vox           the unsaved backup of a run: the first name
//                                free when the run writes its first backup
//   backup-unsaved-copy-<k>.vox  the same, for a run that found the names
//                                before it taken (k = 1, 2, ...)
//   backup.vox                   the kept backup: the backup of a run that
//                                quit, or crashed work given back at start-up
//   backup.vox.unsaved           the mark: backup.vox holds crashed work
//   backup-unsaved-<n>.vox       crashed work set aside by a start that
//                                opened a file (n one above the highest)
//
// Whose a backup is: a running copy holds a lock (flock, exclusive) on each
// backup it owns, from the moment the file has its name until the copy ends
// or hands it on. The lock is on the file itself: a backup moved to another
// name keeps it, and a new backup written over an own one takes the lock of
// the new file before it replaces the old (LRV_ReplaceHow), so an owned name
// never names an unlocked file. A lock the kernel drops with its process
// is what tells a crash from a running copy; no process id is trusted. A
// name is reserved the moment it is handed out: a new backup takes a free
// name by a move that refuses an existing target, as does every move to a
// set-aside name; only the kept backup of a quit is replaced, and only when
// its lock shows that no run holds it and no mark that it holds crashed work.
//
// The states of a backup, as the store reads them (Scan):
//   Own          locked by this run: its unsaved backup, or the kept backup
//                holding crashed work it gave back and has not yet backed up
//                again, saved or declined (then Recovered())
//   Live         locked by another running copy: never written, moved, set
//                aside or taken
//   Crashed      an unsaved backup no run holds: the work of a copy that ended
//                without quitting. Offered at the next start without a file
//                (the newest first; others wait for later starts), set aside
//                by a start with one
//   CrashedKept  the kept backup, marked, no run holds it: crashed work given
//                back by a run that ended before backing it up again, saving
//                it or declining it. As Crashed, after any Crashed one
//   CleanKept    the kept backup, unmarked, no run holds it: a quit's. The
//                first backup of a run moves it onto its own unsaved name (it
//                is the older work), a quit replaces it
//   SetAside     backup-unsaved-<n>.vox: never written or offered again; the
//                two newest stay, older ones go to the trash (each logged)
// Temporary files in the cache that a killed write left are removed at
// start-up (RemoveLeftTemporariesIn: only the writer's marked ones).

#include "base/file.h"

#include <functional>
#include <string>
#include <vector>

class QD_BackupStore {
public:
    enum class State { Own, Live, Crashed, CrashedKept, CleanKept, SetAside };
    struct Entry {
        std::string path; // expanded
        State state;
    };

    QD_BackupStore() = default;
    // The run ends: every lock is released.
    ~QD_BackupStore();
    QD_BackupStore(const QD_BackupStore&) = delete;
    QD_BackupStore& operator=(const QD_BackupStore&) = delete;

    // The backups of the cache folder and their states now, in no order.
    std::vector<Entry> Scan() const;

    // Start-up without a file to open: the crashed work to give back (see
    // the states), or empty when there is none. Temporary files a killed
    // write left go first. Crashed work in an unsaved backup becomes the
    // marked kept backup (a crashed kept backup in its way is set aside), or,
    // when the kept backup's name is another run's or the move fails, stays
    // where it lies; either way this run owns it.
    std::string TakeCrashedWork();
    // Start-up with a file to open: the crashed work is not offered then; it
    // is set aside and the log says where (an error line names a file that
    // could not be moved). The new names, in order. A backup that is the file
    // being opened is not moved: this run takes it over as its own.
    std::vector<std::string> SetAsideCrashedWork(const std::string& opening);
    // The work this run owns goes back to being another's: it is set aside
    // (start-up could not open it, or its user chose other content), and
    // this run's next backup takes a name of its own. The new name; empty
    // when it could not be moved (an error line names the file, which stays
    // for the next start) or when this run owns nothing.
    std::string SetAsideOwn();

    // The automatic backup: write (the scene written to the path with the
    // replacement's way, LRV_ReplaceHow; true when it reached the disk) is
    // called with this run's own backup, after the kept backup it gave back
    // (or a quit's, CleanKept) moved onto the first free unsaved name; for a
    // run owning nothing yet with the first free unsaved name, which the new
    // file takes only while it is free (the next when it was taken
    // meanwhile). A name other than "backup-unsaved.vox" is logged as a
    // warning when first taken. path receives the file written or tried.
    bool WriteBackup(const std::function<bool(const std::string&, const LRV_ReplaceHow&)>& write, std::string* path);

    // The user saved the crashed work this run gave back, or said no to it:
    // the kept backup is no longer marked.
    void SettleRecoveredWork();
    // The quit, after the user has been asked: the recovered work is
    // settled and this run's own backup becomes the kept backup, replacing a
    // quit's (CleanKept); crashed work there is set aside first, and where
    // another run holds the kept backup this one is set aside instead. The
    // backups of other runs are never touched. False when this run owned
    // none. Every lock is released.
    bool RotateBackupFiles();

    // The file this run owns ("" for none) and whether it is crashed work
    // given back and not yet saved, declined or backed up again.
    const std::string& OwnPath() const { return m_own; }
    bool Recovered() const { return m_recovered; }

private:
    void Release();
    // Whether the path names the file this run holds locked.
    bool IsOwn(const std::string& path) const;
    // Takes over a file whose lock was taken (fd): it becomes this run's.
    void Own(const std::string& path, int fd, bool recovered);
    // Moves this run's file onto the first free unsaved name; false when
    // none took it.
    bool MoveOwnToUnsavedName();

    std::string m_own;
    int m_lock = -1; // the own file's descriptor, its lock held
    bool m_recovered = false;
};
