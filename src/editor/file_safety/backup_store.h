#pragma once

// The automatic backups in the program's cache folder, and whose each one
// is. Several copies of the program may run at once on one program folder;
// each keeps its unsaved work in a backup of its own, and the work of a copy
// that ended without quitting (a crash, a kill) is given back at the next
// start without a file to open, whichever copies ran or quit in between.
// The store is the one place that reads the cache folder and decides: the
// start-up, the automatic backup, the quit and the recovered work's save or
// "no" ask it; those that choose among the backups decide from one scan of
// the folder (Scan: every backup, the kind of its name and its state).
//
// Names in the cache folder (NameKind):
//   Unsaved   backup-unsaved.vox           the unsaved backup of a run: the
//                                          first name free when the run
//                                          writes its first backup
//             backup-unsaved-copy-<k>.vox  the same, for a run that found the
//                                          names before it taken (k = 1, 2, ...)
//   Kept      backup.vox                   the kept backup: the backup of a run
//                                          that quit, or crashed work given
//                                          back at start-up (then saying so)
//   SetAside  backup-unsaved-<n>.vox       crashed work set aside by a start
//                                          that opened a file, or a quit's
//                                          backup that could not be kept (n
//                                          one above the highest)
//
// Whose work a backup holds is one decision (WhoseWork), from what the
// backup recorded of the user's file when the work was last in step with
// it: its name, its identity (device, inode, birth time where kept) and the
// digest of its bytes. The file at the recorded name is the work's, whatever
// another program did to its bytes since (then the save asks); so is that
// file under another name, found by its identity: renamed, moved within its
// file system, a second name. Only when the recorded name holds no file and
// the identity is not found beside it may a file whose bytes are those the
// work had be taken as the file moved (to another file system, say). A
// file holding those bytes while the work's file is still there (or could
// be) is a copy: never given the work. Files that do not carry the
// program's mark are recorded and decided the same way. A start or an open
// of the work's file gets the work back as that file's, also work set aside
// by an earlier start; two works of one file are both that file's, the
// newest given back first. The recorded paths are looked at in one place
// (LookAtRecorded), the only access a start makes on behalf of a file the
// user did not name.
//
//   what happened to the file   the file where it is   a byte copy of it made
//   since the work last had it  now                    before
//   nothing                     its (given back)       a copy (set aside, said)
//   renamed in its folder       its, by identity       a copy
//   moved to another folder     its, by identity       its: neither name nor
//                                                      identity is found
//   moved to another file       gone from sight        its, its bytes verified
//   system (copied, removed)
//   removed                     -                      its, its bytes verified
//   replaced by another program its, at its name (the  a copy
//                               save asks)
//   rewritten in place          its (the save asks)    a copy
//   a second name, a link       its                    a copy
//   no mark of this program     as any other file      as any other file
//   no extended attributes      as any other           as any other
//   unreachable                 (the bounded look at recorded paths)
// Given back: at a start with the file or its open; a copy and another
// scene's work are set aside at a start with that file and said so, the
// copy's naming both files.
// (the unit table of the decision: tests/editor/file_safety/backup_files_test.cpp).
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
// set-aside name; only the kept backup of a quit is replaced, and only while
// this run holds its lock. A run writes a backup only under a name that
// still names the file it holds locked: when its own backup was removed or
// replaced meanwhile, it takes a new name.
//
// Crashed work: a backup says whether it holds it in its own content, where
// every file system keeps it. Every automatic backup is written saying its
// work is unsaved (scene/vox_head.h); it says, in place, that its work was
// settled once the work it holds needs no giving back: a quit kept it, the
// user saved the work or said no to it, or the work went back to the state
// last saved (SettleOwnWork). With the word its content mark is written
// anew, so that the digest of the backup's bytes stays its mark. The word
// is turned through the file this run holds, verified by its identity,
// never through /proc. A kept backup that does not say so is crashed work
// however its time or its disk changed: nothing but a settled word proves a
// quit's. The word is a property of the file, not of the name: it moves
// with the file, and a run changes it only through the descriptor whose
// lock it holds, so no copy changes that of a file another copy put under
// the kept name meanwhile. Crashed work says so before it moves to the kept
// name (a crash between the two leaves it under an unsaved name, which is
// crashed work all the same); where it cannot be said, it is given back
// where it lies, under its unsaved name. An earlier version's backup says
// nothing: one rule, once, serves it: its work counts as crashed, given
// back, and once settled it is set aside, never offered again. The mark
// file "backup.vox.unsaved" that earlier versions kept beside the kept
// backup is removed at start-up: nothing reads it.
//
// The states of a backup, as the store reads them (Scan):
//   Own          locked by this run: its unsaved backup, or the kept backup
//                holding crashed work it gave back and has not yet backed up
//                again, saved or declined (then Recovered())
//   Live         locked by another running copy: never written, moved, set
//                aside or taken
//   Unknown      its lock cannot be tried (the file system refuses locks):
//                whose it is cannot be told. Left as a Live one is; start-up
//                and the quit log it and tell the user where it is
//   Crashed      an unsaved backup no run holds, not saying its work was
//                settled: the work of a copy that ended without quitting.
//                Offered at the next start without a file (the newest first;
//                others wait for later starts) and at a start or an open of
//                its file; set aside by a start with another file
//   Settled      an unsaved backup no run holds that says its work was
//                settled: a copy that ended without quitting after its work
//                went back to the state last saved. Nothing to give back:
//                the first backup of a run takes it over, in place
//   CrashedKept  the kept backup, no run holds it, not saying its work was
//                settled: crashed work given back by a run that ended before
//                backing it up again, saving it or declining it. As Crashed,
//                after any Crashed one
//   CleanKept    the kept backup, no run holds it, saying its work was
//                settled: a quit's. The
//                first backup of a run moves it onto its own unsaved name (it
//                is the older work), a quit replaces it
//   SetAside     backup-unsaved-<n>.vox: never written again, and offered
//                again only at an open of its file while it says its work is
//                unsaved (work set aside by a start with another file, or
//                older work of the file opened). After
//                each step that sets backups aside, the two newest stay and
//                so do all it set aside (the log, and at start-up the window,
//                has just named them); older ones go to the trash (each
//                logged)
// Temporary files in the cache that a killed write left are removed at
// start-up (RemoveLeftTemporariesIn: marked, or known by their names, and
// their writers gone), and the records of files that are gone are swept
// (SweepFileRecords). At start-up nothing but the file the user names is
// touched without a bound: the file a crashed backup recorded is looked at
// only once it answered a look within a short wait (base/file_safety/path_answers.h).

#include "base/file.h"
#include "base/file_safety/file_identity.h"
#include "editor/scene_file.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

// Whose crash work is, for the file at path (an absolute or relative path
// the user names), from what its backup recorded of its file (file,
// identity, digest; see the table above).
enum class QD_WorkOf {
    Other, // another file's
    Its,   // the work's own file: at the recorded name, found by the recorded
           // identity, or moved where its identity is not found (its bytes
           // verified, its name and identity gone)
    Copy   // another file holding the bytes the work had: not the work's
};
QD_WorkOf WhoseWork(const QD_BackupSource& recorded, const std::string& path);

// The calls with which the store moves and locks the backups: the system's,
// unless a test gives others (a step of its own between two of the store's,
// a lock that fails).
struct QD_BackupCalls {
    // Moves a file to a name nothing has (RenameWithoutReplacing); false
    // with errno set when it did not move.
    std::function<bool(const std::string& from, const std::string& to)> moveToFreeName;
    // Moves a file over the one that has the name (rename(2)).
    std::function<bool(const std::string& from, const std::string& to)> moveOver;
    // Tries the exclusive lock of an open file without waiting (flock): 0,
    // or -1 with errno set (EWOULDBLOCK when another holds it).
    std::function<int(int fd)> tryLock;
};
QD_BackupCalls SystemBackupCalls();

class QD_BackupStore {
public:
    enum class NameKind { Kept, Unsaved, SetAside };
    enum class State { Own, Live, Unknown, Crashed, Settled, CrashedKept, CleanKept, SetAside };
    struct Entry {
        std::string path; // expanded
        NameKind kind;
        State state;
        long long number = 0; // of a set-aside name
        timespec modified{};
    };

    explicit QD_BackupStore(QD_BackupCalls calls = SystemBackupCalls());
    // The run ends: every lock is released.
    ~QD_BackupStore();
    QD_BackupStore(const QD_BackupStore&) = delete;
    QD_BackupStore& operator=(const QD_BackupStore&) = delete;

    // The backups of the cache folder and their states now, in no order.
    std::vector<Entry> Scan() const;

    // Start-up without a file to open: the crashed work to give back (see
    // the states), or empty when there is none. Temporary files a killed
    // write left go first. Crashed work in an unsaved backup becomes the
    // kept backup saying its work is unsaved (a crashed kept backup in its
    // way is set aside), or, when the kept backup's name is another run's,
    // the word cannot be said or
    // the move fails, stays where it lies; either way this run owns it.
    // Crashed work whose recorded file does not answer within a short wait
    // (a share whose server is gone) is passed over: it stays where it
    // lies, and a trouble says that its file "cannot be reached". So it is
    // wherever the store looks for the work of a file.
    std::string TakeCrashedWork();
    // An open of a file (at start-up or later): the newest crashed work of
    // that file (WhoseWork), taken as TakeCrashedWork takes it, this run
    // owning it from then on (the backup it owned before is left to the next
    // run, its work settled by then); empty when there is none. Set-aside
    // backups are never offered again.
    std::string TakeCrashedWorkFor(const std::string& file);
    // Crashed work set aside by a start, and whose it is: of the file opened
    // (older work of it), of a file the opened one is a copy of, or of
    // another scene; file is the file the backup recorded (empty: none).
    struct SetAsideWork {
        std::string path;
        QD_WorkOf of;
        std::string file;
    };
    // Start-up with a file to open: the crashed work of other files is not
    // offered then; it is set aside and the log says where (an error line
    // names a file that could not be moved). The new names, in order. The
    // newest crashed work of the file being opened stays for its open to
    // give back (older work of it is set aside, offered at a later open of
    // the file, as the work of other files is at the opens of theirs). A
    // backup that is the file being opened is not moved: this run takes it
    // over as its own.
    std::vector<SetAsideWork> SetAsideCrashedWork(const std::string& opening);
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
    // run owning nothing yet, or whose own backup is no longer under its
    // name (a warning names it), with the first free unsaved name, which the
    // new file takes only while it is free (the next when it was taken
    // meanwhile). A name other than "backup-unsaved.vox" is logged as a
    // warning when first taken. Crashed work given back that cannot move
    // is not written over: false then. path receives the file written or
    // tried.
    bool WriteBackup(const std::function<bool(const std::string&, const LRV_ReplaceHow&)>& write, std::string* path);

    // The work this run's backup holds needs no giving back: the user saved
    // it or said no to it, or it went back to the state last saved. The
    // backup says so in place, so that a crash then
    // gives nothing back; the next backup of changed work says it is unsaved
    // again. Nothing when this run owns no backup or it says so already.
    // An earlier version's backup, which has no word for it, is set aside
    // instead (SetAsideOwn). False when the word
    // could not be put in the file (or the backup could not be set aside).
    bool SettleOwnWork();
    // Whether this run's backup holds work that a crash would give back:
    // written since, or given back and not yet settled.
    bool OwnHoldsUnsavedWork() const { return !m_own.empty() && m_ownUnsaved; }
    // The quit, after the user has been asked: the work is settled and this run's own backup becomes the kept backup, replacing a
    // quit's (CleanKept); crashed work there is set aside first, and where
    // another run holds the kept backup (or the move fails) this one is set
    // aside instead. The backups of other runs are never touched. False when
    // this run owned none or its backup could be neither kept nor set aside
    // (an error line, and a trouble to tell, name where it stays). Every lock
    // is released.
    bool RotateBackupFiles();

    // What went wrong since the last call that the user must be told, one
    // sentence each naming the file (the log has an error line for each): a
    // backup whose lock cannot be tried, crashed work that could not be set
    // aside, this run's backup that the quit could not keep.
    std::vector<std::string> TakeTroubles();

    // The file this run owns ("" for none) and whether it is crashed work
    // given back and not yet saved, declined or backed up again.
    const std::string& OwnPath() const { return m_own; }
    bool Recovered() const { return m_recovered; }

    // The identity a backup records of the file the work last read or saved
    // (stamp): which file the stamp was taken of (for an earlier version's
    // stamp, the file at that name looked at once while it is that file).
    LRV_FileIdentity IdentityOfWorkFile(const std::string& file, const LRV_FileIdentity& stamp);
    // The identity a backup recorded of the file of work given back: the one
    // IdentityOfWorkFile gives for that file from then on (its birth time
    // kept while the file is not at its name).
    void RememberWorkIdentity(const LRV_FileIdentity& identity) { m_workIdentity = identity; }

    // Whether the last automatic backup failed to reach the disk since one
    // reached it or the work was settled (SettleOwnWork: a save clears it);
    // the automatic backup tells the user when this changes.
    bool WriteFailing() const { return m_writeFailing; }
    void SetWriteFailing(bool failing) { m_writeFailing = failing; }

private:
    struct Found;
    // One scan of the cache folder; the locks of the backups no run holds
    // stay taken in what it gives back until the caller is done. A lock that
    // cannot be tried is logged and added to troubles when given.
    std::vector<Found> ScanHeld(std::vector<std::string>* troubles) const;
    // Whether the scan found this run's file under the name it owns.
    bool HoldsOwnName(const std::vector<Found>& found) const;
    // Moves a backup whose lock this run holds to the next set-aside name.
    // The new path, logged with kept; empty when it could not be moved: then
    // an error line with stays, and, when told is given, a trouble beginning
    // with it.
    std::string SetAsideLocked(const std::string& path, const char* kept, const char* stays, const char* told);
    // Moves a file this run holds locked (fd) to the kept name, as the kept
    // backup the scan found allows: a quit's is replaced while its lock is
    // held, crashed work there is set aside first (its new name added to
    // asides), a name another run holds is left. With mark, the file says
    // its work is unsaved just before it moves. False when it did not move.
    bool MoveToKeptName(std::vector<Found>& found, const std::string& from, int fd, bool mark,
                        std::vector<std::string>& asides);
    void Release();
    // Takes over a file whose lock was taken (fd): it becomes this run's.
    // unsaved: it holds work a crash would give back.
    void Own(const std::string& path, int fd, bool recovered, bool unsaved);
    // The crashed work of file among those found that its open gives back:
    // the newest of an unsaved name, else the kept backup's, else (with
    // setAsideToo) the newest set aside that says its work is unsaved (its
    // lock then taken); null when none.
    Found* WorkOfFileFound(std::vector<Found>& found, const std::string& file, bool setAsideToo) const;
    // Gives back the crashed work found (Crashed, else CrashedKept) as
    // TakeCrashedWork says; the path this run now owns.
    std::string GiveBack(std::vector<Found>& found, Found* newest, Found* kept);
    // Moves this run's file onto the first free unsaved name; false when
    // none took it.
    bool MoveOwnToUnsavedName();

    QD_BackupCalls m_calls;
    std::string m_own;
    int m_lock = -1; // the own file's descriptor, its lock held
    bool m_recovered = false;
    bool m_ownUnsaved = false; // the own file says its work is unsaved
    bool m_writeFailing = false;
    std::vector<std::string> m_troubles;
    LRV_FileIdentity m_workIdentity; // the last IdentityOfWorkFile
};
