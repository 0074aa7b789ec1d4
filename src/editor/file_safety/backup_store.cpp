#include "editor/file_safety/backup_store.h"

#include "base/file_safety/file_identity.h"
#include "base/file_safety/file_records.h"
#include "base/log.h"
#include "base/move_file.h"
#include "base/file_safety/path_answers.h"
#include "editor/file_safety/backup_files.h"
#include "editor/editor_globals.h"
#include "editor/scene_file.h"
#include "platform/file_system.h"
#include "platform/trash.h"
#include "scene/vox_head.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

namespace fs = std::filesystem;

namespace {

using NameKind = QD_BackupStore::NameKind;
using State = QD_BackupStore::State;

// Set-aside backups that stay in the cache besides those just set aside;
// older ones go to the trash.
constexpr size_t kSetAsideKept = 2;
// Attempts at a set-aside name that another copy of the program may take
// at the same moment.
constexpr int kSetAsideAttempts = 8;
// Unsaved names tried for a run's backup: far more than copies ever run.
constexpr int kUnsavedNames = 10000;
// How long a look at the file a backup recorded may take: a share whose
// server is gone never answers.
constexpr double kRecordedFileWait = 2.0;

const char kCopyWord[] = "copy-"; // "backup-unsaved-copy-<k>.vox"
// The mark file of earlier versions, beside the kept backup it marked.
const char kOldMarkSuffix[] = ".unsaved";
// Files of a recorded file's folder looked at for that file renamed: far
// more than a folder of scenes holds, few enough to look at quickly.
constexpr int kFilesLookedAtBeside = 4096;

std::string Expanded(const char* path)
{
    std::string p = path;
    ExpandRootPath(g_editorGlobals, p);
    return p;
}

std::string KeptPath()
{
    return Expanded(kKeptBackupPath);
}

std::string CacheFolder()
{
    return fs::path(Expanded(kUnsavedBackupPath)).parent_path().string();
}

// The unsaved backup's path without ".vox": the stem of every unsaved and
// set-aside name.
std::string UnsavedStem()
{
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    return unsaved.substr(0, unsaved.size() - 4);
}

// "backup-unsaved.vox" for 0, "backup-unsaved-copy-<k>.vox" after it.
std::string UnsavedName(int k)
{
    std::string name = UnsavedStem();
    if (k > 0)
        name.append("-").append(kCopyWord).append(std::to_string(k));
    return name.append(".vox");
}

std::string SetAsideName(long long n)
{
    return UnsavedStem() + "-" + std::to_string(n) + ".vox";
}

bool IsDigits(const std::string& s)
{
    return !s.empty() && s.size() <= 15 && s.find_first_not_of("0123456789") == std::string::npos;
}

// What a name of the cache folder is; false for a name of no backup. A
// set-aside name's number goes to n.
bool KindOfName(const std::string& name, NameKind& kind, long long& n)
{
    const std::string stem = fs::path(UnsavedStem()).filename().string();
    if (name == fs::path(KeptPath()).filename().string()) {
        kind = NameKind::Kept;
        return true;
    }
    if (name == stem + ".vox") {
        kind = NameKind::Unsaved;
        return true;
    }
    const std::string prefix = stem + "-";
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".vox") != 0)
        return false;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    const std::string copy = kCopyWord;
    if (middle.compare(0, copy.size(), copy) == 0 && IsDigits(middle.substr(copy.size()))) {
        kind = NameKind::Unsaved;
        return true;
    }
    if (!IsDigits(middle))
        return false;
    kind = NameKind::SetAside;
    n = std::stoll(middle);
    return true;
}

// The backups of the cache folder that are files, as their names say (their
// states not yet read).
std::vector<QD_BackupStore::Entry> ListBackups()
{
    std::vector<QD_BackupStore::Entry> out;
    const std::string folder = CacheFolder();
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        QD_BackupStore::Entry l{(fs::path(folder) / e.path().filename()).string(), NameKind::Kept, State::SetAside};
        struct stat st;
        if (KindOfName(e.path().filename().string(), l.kind, l.number) && lstat(l.path.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode)) {
            l.modified = st.st_mtim;
            out.push_back(std::move(l));
        }
    }
    return out;
}

// The set-aside backups by number.
std::map<long long, std::string> SetAsideBackups()
{
    std::map<long long, std::string> out;
    for (const QD_BackupStore::Entry& l : ListBackups())
        if (l.kind == NameKind::SetAside)
            out[l.number] = l.path;
    return out;
}

// The set-aside backups beyond the kSetAsideKept newest go to the trash, each
// named on the log; those just set aside (now) stay, however many.
void TrashOlderSetAside(const std::vector<std::string>& now)
{
    size_t newer = 0;
    const std::map<long long, std::string> all = SetAsideBackups();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const bool justSetAside = std::find(now.begin(), now.end(), it->second) != now.end();
        if (newer++ < kSetAsideKept || justSetAside)
            continue;
        if (MoveToTrash(it->second))
            LogInfoPath("an older set-aside backup is moved to the trash", it->second);
    }
}

// Whether the path names the file open as fd.
bool NamesFile(const std::string& path, int fd)
{
    struct stat open, named;
    return fd >= 0 && fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Whether two open descriptors are the one file.
bool SameOpenFile(int a, int b)
{
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The file of fd opened again by its name for the access given (O_RDONLY,
// O_WRONLY), when fd is not open for it: -1 when the name no longer names
// that file. fd itself when it serves.
int OpenAgainFor(int fd, const std::string& path, int access)
{
    const int mode = fcntl(fd, F_GETFL);
    if (mode >= 0 && ((mode & O_ACCMODE) == O_RDWR || (mode & O_ACCMODE) == access))
        return fd;
    const int out = open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (out >= 0 && !SameOpenFile(out, fd)) {
        close(out);
        return -1;
    }
    return out;
}

// Puts the word of a backup's work (scene/vox_head.h) into the backup open
// as fd under path, in place, with the content mark that its bytes now give
// (so that the digest of the backup's bytes stays its mark), and syncs it;
// false when the file holds no such word (an earlier version's) or it
// cannot be written. A descriptor open for reading only (the lock taken on
// a backup found) is not written through: the file is opened again by its
// name, and written only when that name still names the file of fd.
bool SayBackupWork(int fd, const std::string& path, const char* word)
{
    QD_VoxHeadValue at;
    if (fd < 0 || !ReadVoxHeadValue(fd, kVoxBackupWorkKey, &at))
        return false;
    if (at.value == word)
        return true;
    if (at.value.size() != std::strlen(word))
        return false;
    const int out = OpenAgainFor(fd, path, O_WRONLY);
    if (out < 0)
        return false;
    bool ok = pwrite(out, word, at.value.size(), off_t(at.offset)) == ssize_t(at.value.size());
    // The mark is the digest of the bytes with the mark's own as zeros: the
    // bytes as they are now give the new one.
    QD_VoxHeadValue mark;
    const int in = ok ? OpenAgainFor(fd, path, O_RDONLY) : -1;
    if (in >= 0 && ReadVoxHeadValue(in, kVoxDigestKey, &mark) && IsVoxDigestText(mark.value)) {
        const std::string now = DigestOfFileBytes(in);
        ok = now.size() == mark.value.size() &&
             pwrite(out, now.data(), now.size(), off_t(mark.offset)) == ssize_t(now.size());
    }
    if (in >= 0 && in != fd)
        close(in);
    ok = fsync(out) == 0 && ok;
    if (out != fd)
        close(out);
    return ok;
}

// The identity of the file a path leads to (links followed); false when
// there is none.
bool IdentityFollowing(const std::string& path, LRV_FileIdentity* out)
{
    std::error_code ec;
    const fs::path real = fs::canonical(fs::path(path), ec);
    return !ec && IdentityOfPath(real.string(), out);
}

// What is there now of the file a backup recorded: the file under the
// recorded name, and, when none is, where a file of the recorded identity
// lies beside it (renamed in its folder).
struct RecordedLook {
    bool named = false;
    LRV_FileIdentity atName;
    std::string foundAt; // empty: not found beside
};

// The one look at the paths a backup recorded (the recorded name and its
// folder): at start-up it is the only file system access on behalf of a
// file the user did not name.
RecordedLook LookAtRecorded(const QD_BackupSource& recorded)
{
    RecordedLook look;
    if (recorded.file.empty())
        return look;
    look.named = IdentityFollowing(recorded.file, &look.atName);
    if (look.named || !recorded.identity)
        return look;
    const std::string folder = fs::path(recorded.file).parent_path().string();
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return look;
    int looked = 0;
    while (const dirent* e = readdir(dir)) {
        if (++looked > kFilesLookedAtBeside)
            break;
        if (e->d_ino != recorded.identity->inode || (e->d_type != DT_REG && e->d_type != DT_UNKNOWN))
            continue;
        const std::string path = (fs::path(folder) / e->d_name).string();
        LRV_FileIdentity now;
        if (IdentityOfPath(path, &now) && CompareIdentity(*recorded.identity, now, false) != LRV_Sameness::Other) {
            look.foundAt = path;
            break;
        }
    }
    closedir(dir);
    return look;
}

// Whether the crashed work in the backup at path is the work of file, by
// what the backup recorded of its file (WhoseWork).
QD_WorkOf WorkOfBackup(const std::string& backup, const std::string& file)
{
    QD_BackupSource recorded;
    return ReadBackupOwner(backup, &recorded) ? WhoseWork(recorded, file) : QD_WorkOf::Other;
}

// Whether the file the backup at path recorded answers a look within
// kRecordedFileWait (base/file_safety/path_answers.h): start-up touches nothing but the
// file the user names without a bound. A backup of no file answers. One
// that does not is said in troubles, naming the file; a file said there
// and not yet told is not waited for again (a start with a file to open
// looks twice), while a later look, after the user was told, waits anew.
bool RecordedFileAnswers(const std::string& backup, std::vector<std::string>& troubles)
{
    QD_BackupSource source;
    if (!ReadBackupOwner(backup, &source) || source.file.empty())
        return true;
    const std::string& recorded = source.file;
    // Named as recorded (an absolute path): the real path of its folder
    // would be a look at it.
    const std::string told = "The unsaved work of \"" + recorded +
                             "\" that an earlier run left when it ended without quitting is not opened: the file "
                             "cannot be reached (it did not answer within " +
                             std::to_string(int(kRecordedFileWait)) + " seconds). The work stays in \"" +
                             ShownPath(CacheFolder()) + "\", and a later start or open of the file offers it.";
    if (std::find(troubles.begin(), troubles.end(), told) != troubles.end())
        return false;
    if (PathAnswers(recorded, kRecordedFileWait))
        return true;
    LogErrorPath("the file of an earlier run's unsaved work cannot be reached, the work stays in the cache folder",
                 recorded);
    troubles.push_back(told);
    return false;
}

// Crashed work whose recorded file does not answer is passed over as work
// whose owner cannot be told is (Unknown): it is neither given back nor set
// aside, and stays where it lies for a later start or open of its file.
// setAsideToo (an open, which offers set-aside work of its file again): so
// is set-aside work whose file does not answer (unreachable).
template <class Found>
void PassOverUnreachable(std::vector<Found>& found, std::vector<std::string>& troubles, bool setAsideToo = false)
{
    for (Found& f : found) {
        const State state = f.entry.state;
        if (state == State::Crashed || state == State::CrashedKept) {
            if (!RecordedFileAnswers(f.entry.path, troubles))
                f.entry.state = State::Unknown;
        } else if (state == State::SetAside && setAsideToo) {
            f.unreachable = !RecordedFileAnswers(f.entry.path, troubles);
        }
    }
}

// Whether the backup open as fd says its work was settled.
bool SaysSettled(int fd)
{
    QD_VoxHeadValue work;
    return ReadVoxHeadValue(fd, kVoxBackupWorkKey, &work) && work.value == kBackupWorkSettled;
}

// Whether the backup open as fd says its work is unsaved: crashed work,
// when no run holds it.
bool SaysUnsaved(int fd)
{
    QD_VoxHeadValue work;
    return ReadVoxHeadValue(fd, kVoxBackupWorkKey, &work) && work.value == kBackupWorkUnsaved;
}

// Whether the kept backup open as fd holds crashed work rather than a
// quit's: a backup tells by its content, which says whether its work was
// settled (a quit kept it, the user saved or declined the work given back,
// or the work went back to the state last saved). One of an earlier
// version, which says nothing, proves no quit: its work counts as crashed,
// given back once (SettleOwnWork then sets it aside once its work is
// settled).
bool HoldsCrashedWork(int fd)
{
    QD_VoxHeadValue work;
    return !ReadVoxHeadValue(fd, kVoxBackupWorkKey, &work) || work.value != kBackupWorkSettled;
}

// A file's lock, tried without waiting: fd is the open file with the lock
// taken (-1 when not); held is true when another process holds it, error
// the reason when the lock could not be tried at all.
struct TriedLock {
    int fd = -1;
    bool held = false;
    int error = 0;
};

TriedLock TryLock(const QD_BackupCalls& calls, const std::string& path)
{
    TriedLock out;
    // A file renamed while its lock was taken is looked up again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string quiet; // what is no regular file is no backup
        const int fd = OpenFileToRead(path, &quiet, O_NOFOLLOW);
        if (fd < 0)
            return out;
        if (calls.tryLock(fd) != 0) {
            const int error = errno;
            close(fd);
            if (error == EINTR)
                continue;
            if (error == EWOULDBLOCK)
                out.held = true;
            else
                out.error = error;
            return out;
        }
        if (NamesFile(path, fd)) {
            out.fd = fd;
            return out;
        }
        close(fd);
    }
    return out;
}

// An open file whose lock this process holds; closing it ends the lock.
class HeldLock {
public:
    HeldLock() = default;
    explicit HeldLock(int fd)
        : m_fd(fd)
    {
    }
    HeldLock(HeldLock&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    HeldLock& operator=(HeldLock&& other) noexcept
    {
        if (this != &other) {
            if (m_fd >= 0)
                close(m_fd);
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    ~HeldLock()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    int Fd() const { return m_fd; }
    // Hands the descriptor on: the caller closes it.
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

// What a killed run or an earlier version left in the cache folder that no
// backup needs: temporary files of killed writes, the records of files that
// are gone, and the mark file earlier versions kept beside the kept backup
// (a kept backup that says nothing of its work counts as crashed work
// whatever marks it).
void RemoveLeftovers()
{
    RemoveLeftTemporariesIn(CacheFolder());
    SweepFileRecords();
    std::error_code ec;
    fs::remove(KeptPath() + kOldMarkSuffix, ec);
}

// What the user is told of a file the store had to leave where it is.
std::string StaysIn(const char* what, const std::string& path)
{
    return std::string(what) + " It stays in \"" + ShownPath(path) + "\".";
}

const char kEarlierWorkKept[] = "the unsaved work of an earlier run is kept as";
const char kEarlierWorkStays[] = "the unsaved work of an earlier run could not be set aside, it stays in";
const char kEarlierWorkTold[] = "The unsaved work of an earlier run could not be set aside.";

} // namespace

struct QD_BackupStore::Found {
    Entry entry;
    HeldLock lock;            // taken for Crashed, CrashedKept and CleanKept
    bool unreachable = false; // set aside, its file did not answer a look
};

QD_WorkOf WhoseWork(const QD_BackupSource& recorded, const std::string& path)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(path), ec);
    LRV_FileIdentity at;
    if (ec || !IdentityFollowing(absolute.string(), &at))
        return QD_WorkOf::Other;
    // The file by the name the work knew it by, or by its identity under any
    // name: the work's, whatever was done to its bytes.
    if (!recorded.file.empty() && absolute.lexically_normal() == fs::path(recorded.file))
        return QD_WorkOf::Its;
    if (recorded.identity && CompareIdentity(*recorded.identity, at, false) != LRV_Sameness::Other)
        return QD_WorkOf::Its;
    const RecordedLook look = LookAtRecorded(recorded);
    if (look.named && look.atName.device == at.device && look.atName.inode == at.inode)
        return QD_WorkOf::Its; // another name of the file under the recorded one
    // Another file holding the bytes the work had: a copy, unless the work's
    // file is gone from its name and its identity is not found beside its
    // old place (moved to another file system, say).
    if (recorded.digest.empty() || DigestOfFileAt(absolute.string()) != recorded.digest)
        return QD_WorkOf::Other;
    return !look.named && look.foundAt.empty() ? QD_WorkOf::Its : QD_WorkOf::Copy;
}

QD_BackupCalls SystemBackupCalls()
{
    QD_BackupCalls calls;
    calls.moveToFreeName = RenameWithoutReplacing;
    calls.moveOver = [](const std::string& from, const std::string& to) {
        return std::rename(from.c_str(), to.c_str()) == 0;
    };
    calls.tryLock = [](int fd) { return flock(fd, LOCK_EX | LOCK_NB); };
    return calls;
}

QD_BackupStore::QD_BackupStore(QD_BackupCalls calls)
    : m_calls(std::move(calls))
{
}

QD_BackupStore::~QD_BackupStore()
{
    Release();
}

void QD_BackupStore::Release()
{
    if (m_lock >= 0)
        close(m_lock);
    m_lock = -1;
    m_own.clear();
    m_recovered = false;
    m_ownUnsaved = false;
}

void QD_BackupStore::Own(const std::string& path, int fd, bool recovered, bool unsaved)
{
    Release();
    m_own = path;
    m_lock = fd;
    m_recovered = recovered;
    m_ownUnsaved = unsaved;
}

std::vector<QD_BackupStore::Found> QD_BackupStore::ScanHeld(std::vector<std::string>* troubles) const
{
    std::vector<Found> out;
    for (Entry& e : ListBackups()) {
        Found f{std::move(e), HeldLock()};
        Entry& l = f.entry;
        if (NamesFile(l.path, m_lock)) {
            l.state = State::Own;
        } else if (l.kind == NameKind::SetAside) {
            l.state = State::SetAside;
        } else {
            // Looking takes the lock: a run taking this backup at the same
            // moment leaves it for a later start.
            const TriedLock lock = TryLock(m_calls, l.path);
            if (lock.held) {
                l.state = State::Live;
            } else if (lock.error) {
                l.state = State::Unknown;
                if (troubles) {
                    LogErrorPath(("whose backup this is cannot be told, its lock cannot be tried (" +
                                  std::string(std::strerror(lock.error)) + "); it is left where it is")
                                     .c_str(),
                                 l.path);
                    troubles->push_back("Whose the backup \"" + ShownPath(l.path) +
                                        "\" is cannot be told: the file system refuses its lock (" +
                                        std::strerror(lock.error) + "). It is left where it is.");
                }
            } else if (lock.fd < 0) {
                continue; // gone meanwhile
            } else {
                f.lock = HeldLock(lock.fd);
                l.state = l.kind == NameKind::Unsaved ? (SaysSettled(lock.fd) ? State::Settled : State::Crashed)
                          : HoldsCrashedWork(lock.fd)   ? State::CrashedKept
                                                        : State::CleanKept;
            }
        }
        out.push_back(std::move(f));
    }

    return out;
}

bool QD_BackupStore::HoldsOwnName(const std::vector<Found>& found) const
{
    return std::any_of(found.begin(), found.end(),
                       [&](const Found& f) { return f.entry.state == State::Own && f.entry.path == m_own; });
}

std::vector<QD_BackupStore::Entry> QD_BackupStore::Scan() const
{
    std::vector<Entry> out;
    for (Found& f : ScanHeld(nullptr))
        out.push_back(std::move(f.entry));
    return out;
}

std::vector<std::string> QD_BackupStore::TakeTroubles()
{
    return std::exchange(m_troubles, {});
}

std::string QD_BackupStore::SetAsideLocked(const std::string& path, const char* kept, const char* stays,
                                           const char* told)
{
    for (int attempt = 0; attempt < kSetAsideAttempts; ++attempt) {
        long long n = 1;
        const std::map<long long, std::string> taken = SetAsideBackups();
        if (!taken.empty())
            n = taken.rbegin()->first + 1;
        const std::string aside = SetAsideName(n);
        if (m_calls.moveToFreeName(path, aside)) {
            LogInfoPath(kept, aside);
            return aside;
        }
        // Only a name taken in the meantime is worth another attempt.
        if (errno != EEXIST)
            break;
    }
    LogErrorPath(stays, path);
    if (told)
        m_troubles.push_back(StaysIn(told, path));
    return std::string();
}

std::string QD_BackupStore::TakeCrashedWork()
{
    RemoveLeftovers();
    std::vector<Found> found = ScanHeld(&m_troubles);
    PassOverUnreachable(found, m_troubles);
    Found* newest = nullptr;
    Found* kept = nullptr;
    for (Found& f : found) {
        if (f.entry.state == State::Crashed && (!newest || LaterTime(f.entry.modified, newest->entry.modified)))
            newest = &f;
        if (f.entry.kind == NameKind::Kept)
            kept = &f;
    }
    return GiveBack(found, newest, kept);
}

namespace {

// The rank of crashed work among the works of one file, the newest first:
// an unsaved name's (the work of a run that ended), the kept backup's
// (given back before and lost to a second crash), then work set aside.
int NewnessRank(State state)
{
    return state == State::Crashed ? 0 : state == State::CrashedKept ? 1 : 2;
}

} // namespace

QD_BackupStore::Found* QD_BackupStore::WorkOfFileFound(std::vector<Found>& found, const std::string& file,
                                                       bool setAsideToo) const
{
    Found* newest = nullptr;
    for (Found& f : found) {
        const State state = f.entry.state;
        if (state == State::SetAside && setAsideToo && f.lock.Fd() < 0 && !f.unreachable) {
            // Work set aside by a start with another file (or older work of
            // this one) is this file's still: its lock is taken to look.
            const TriedLock lock = TryLock(m_calls, f.entry.path);
            if (lock.fd < 0)
                continue;
            f.lock = HeldLock(lock.fd);
            if (!SaysUnsaved(lock.fd)) {
                f.lock = HeldLock();
                continue;
            }
        } else if (state != State::Crashed && state != State::CrashedKept) {
            continue;
        }
        if (WorkOfBackup(f.entry.path, file) != QD_WorkOf::Its)
            continue;
        if (!newest || NewnessRank(state) < NewnessRank(newest->entry.state) ||
            (state == newest->entry.state && LaterTime(f.entry.modified, newest->entry.modified)))
            newest = &f;
    }
    return newest;
}

std::string QD_BackupStore::TakeCrashedWorkFor(const std::string& file)
{
    std::vector<Found> found = ScanHeld(&m_troubles);
    PassOverUnreachable(found, m_troubles, true);
    Found* work = WorkOfFileFound(found, file, true);
    if (work && work->entry.state == State::CrashedKept)
        return GiveBack(found, nullptr, work);
    return GiveBack(found, work, nullptr);
}

std::string QD_BackupStore::GiveBack(std::vector<Found>& found, Found* newest, Found* kept)
{
    const std::string keptPath = KeptPath();
    if (!newest) {
        // Crashed work given back once and lost to a second crash.
        if (!kept || kept->entry.state != State::CrashedKept)
            return std::string();
        Own(keptPath, kept->lock.Release(), true, true);
        return keptPath;
    }
    const std::string chosen = newest->entry.path;
    const int fd = newest->lock.Fd();
    std::vector<std::string> asides;
    // The work becomes the marked kept backup, unless another run holds that
    // name or older crashed work there cannot make way: then it is opened
    // where it lies.
    const bool moved = MoveToKeptName(found, chosen, fd, true, asides);
    TrashOlderSetAside(asides);
    if (!moved) {
        Own(chosen, newest->lock.Release(), false, true);
        return chosen;
    }
    Own(keptPath, newest->lock.Release(), true, true);
    return keptPath;
}

bool QD_BackupStore::MoveToKeptName(std::vector<Found>& found, const std::string& from, int fd, bool mark,
                                    std::vector<std::string>& asides)
{
    const std::string keptPath = KeptPath();
    const auto kept =
        std::find_if(found.begin(), found.end(), [](const Found& f) { return f.entry.kind == NameKind::Kept; });
    const State there = kept != found.end() ? kept->entry.state : State::SetAside;
    if (there == State::CrashedKept) {
        // Older crashed work makes way, set aside, never replaced.
        const std::string aside =
            SetAsideLocked(keptPath, kEarlierWorkKept, kEarlierWorkStays, kEarlierWorkTold);
        if (aside.empty())
            return false;
        asides.push_back(aside);
    } else if (kept != found.end() && there != State::CleanKept) {
        return false; // another run's, or whose it is cannot be told
    }
    // Crashed work says so by its content (a backup the quit had settled
    // and a kill kept from its name is given back as unsaved work too); an
    // earlier version's, which has no word, is crashed work under the kept
    // name all the same.
    QD_VoxHeadValue word;
    if (mark && !SayBackupWork(fd, from, kBackupWorkUnsaved) && ReadVoxHeadValue(fd, kVoxBackupWorkKey, &word))
        return false;
    // A quit's backup there is the older work: it is replaced while its lock
    // is held.
    return there == State::CleanKept ? m_calls.moveOver(from, keptPath) : m_calls.moveToFreeName(from, keptPath);
}

std::vector<QD_BackupStore::SetAsideWork> QD_BackupStore::SetAsideCrashedWork(const std::string& opening)
{
    RemoveLeftovers();
    std::vector<Found> found = ScanHeld(&m_troubles);
    PassOverUnreachable(found, m_troubles);
    std::vector<Found*> crashed;
    for (Found& f : found)
        if (f.entry.state == State::Crashed || f.entry.state == State::CrashedKept)
            crashed.push_back(&f);
    // The newest crashed work of the file being opened stays for its open.
    const Found* opened = WorkOfFileFound(found, opening, false);
    // The older work first, under the lower numbers: the kept backup, then
    // the unsaved ones from the oldest.
    std::sort(crashed.begin(), crashed.end(), [](const Found* a, const Found* b) {
        return a->entry.kind != b->entry.kind ? a->entry.kind == NameKind::Kept
                                              : LaterTime(b->entry.modified, a->entry.modified);
    });
    std::vector<SetAsideWork> out;
    std::vector<std::string> asides;
    for (Found* f : crashed) {
        if (SameFileAt(opening, f->entry.path)) {
            // Opened as it is, and carried on by this run's backups.
            Own(f->entry.path, f->lock.Release(), f->entry.state == State::CrashedKept, true);
            continue;
        }
        if (f == opened)
            continue;
        // Whose it is, for the user: the opened file's older work, work of
        // which the opened file is a copy, or another scene's.
        QD_BackupSource recorded;
        const bool read = ReadBackupOwner(f->entry.path, &recorded);
        const QD_WorkOf of = read ? WhoseWork(recorded, opening) : QD_WorkOf::Other;
        const std::string aside =
            SetAsideLocked(f->entry.path, kEarlierWorkKept, kEarlierWorkStays, kEarlierWorkTold);
        if (aside.empty())
            continue;
        asides.push_back(aside);
        out.push_back(SetAsideWork{aside, of, recorded.file});
    }
    TrashOlderSetAside(asides);
    return out;
}

std::string QD_BackupStore::SetAsideOwn()
{
    if (m_own.empty())
        return std::string();
    // Where it cannot move it stays crashed work (marked as before in the
    // kept backup): the caller names where.
    const std::string aside = SetAsideLocked(m_own, kEarlierWorkKept, kEarlierWorkStays, nullptr);
    Release();
    TrashOlderSetAside({aside});
    return aside;
}

bool QD_BackupStore::MoveOwnToUnsavedName()
{
    for (int k = 0; k < kUnsavedNames; ++k) {
        const std::string name = UnsavedName(k);
        if (m_calls.moveToFreeName(m_own, name)) {
            m_own = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool QD_BackupStore::WriteBackup(const std::function<bool(const std::string&, const LRV_ReplaceHow&)>& write,
                                 std::string* path)
{
    std::vector<Found> found = ScanHeld(nullptr);
    if (!m_own.empty() && !HoldsOwnName(found)) {
        // Removed or replaced by someone else: the name may be another
        // run's by now.
        LogWarningPath("the backup of this run is no longer in its place, a new one is written", m_own);
        Release();
    }
    if (m_own.empty()) {
        // Settled work of a run that ended is the older work: it is written
        // over where it lies; else a quit's backup makes way, moved onto this
        // run's name, and is written over.
        const auto settled = std::find_if(found.begin(), found.end(),
                                          [](const Found& f) { return f.entry.state == State::Settled; });
        const auto clean = std::find_if(found.begin(), found.end(),
                                        [](const Found& f) { return f.entry.state == State::CleanKept; });
        if (settled != found.end()) {
            Own(settled->entry.path, settled->lock.Release(), false, false);
        } else if (clean != found.end()) {
            Own(clean->entry.path, clean->lock.Release(), false, false);
            if (!MoveOwnToUnsavedName())
                Release();
        }
    } else if (m_own == KeptPath()) {
        // The crashed work given back goes on under this run's name. Where it
        // cannot move it stays whole: a new file under the kept name would be
        // written over it.
        if (!MoveOwnToUnsavedName()) {
            *path = m_own;
            return false;
        }
        m_recovered = false;
    }
    found.clear(); // the other backups' locks end

    int lock = -1;
    LRV_ReplaceHow how;
    how.lock = &lock;
    if (!m_own.empty()) {
        *path = m_own;
        // The lock this run holds on its backup serves a write through it
        // (the backup has a second name: a tool that joins equal files).
        how.held = m_lock;
        if (!write(m_own, how))
            return false;
        if (lock >= 0) {
            close(m_lock);
            m_lock = lock; // the new file, locked before it took the name
        }
        m_ownUnsaved = true;
        return true;
    }
    how.noReplace = true;
    for (int k = 0; k < kUnsavedNames; ++k) {
        const std::string name = UnsavedName(k);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(name, ec)))
            continue;
        *path = name;
        if (write(name, how)) {
            if (lock >= 0)
                Own(name, lock, false, true);
            if (k > 0)
                LogWarningPath("the automatic backups of this run go to", name);
            return true;
        }
        if (!fs::exists(fs::symlink_status(name, ec)))
            return false; // a failure of its own, not a name taken meanwhile
    }
    return false;
}

LRV_FileIdentity QD_BackupStore::IdentityOfWorkFile(const std::string& file, const LRV_FileIdentity& stamp)
{
    if (m_workIdentity.device == stamp.device && m_workIdentity.inode == stamp.inode && m_workIdentity.inode != 0)
        return m_workIdentity;
    // A stamp of this version tells which file it was taken of; one an
    // earlier version's backup gave back has no file system id or birth
    // time: the file at that name tells them while it is that file.
    LRV_FileIdentity identity = stamp;
    if (stamp.volume == 0 && (file.empty() || !IdentityFollowing(file, &identity) ||
                              identity.device != stamp.device || identity.inode != stamp.inode)) {
        identity = LRV_FileIdentity();
        identity.exists = true;
        identity.volume = identity.device = stamp.device;
        identity.inode = stamp.inode;
    }
    // Which file, not what it held when looked at.
    identity.size = identity.seconds = identity.nanoseconds = 0;
    identity.changeSeconds = identity.changeNanoseconds = 0;
    m_workIdentity = identity;
    return identity;
}

bool QD_BackupStore::SettleOwnWork()
{
    // The work is in the user's file (or gave way): a backup that fails
    // after this fails for other work, and is news again.
    m_writeFailing = false;
    if (m_own.empty() || !m_ownUnsaved)
        return true;
    m_recovered = false;
    QD_VoxHeadValue work;
    if (ReadVoxHeadValue(m_lock, kVoxBackupWorkKey, &work)) {
        if (!SayBackupWork(m_lock, m_own, kBackupWorkSettled))
            return false;
    } else {
        // An earlier version's backup has no word to say it with, and would
        // be given back at every start: it goes aside, where nothing offers
        // it again (set-aside work is offered only when it says it is
        // unsaved).
        return !SetAsideOwn().empty();
    }
    m_ownUnsaved = false;
    return true;
}

bool QD_BackupStore::RotateBackupFiles()
{
    SettleOwnWork();
    if (m_own.empty())
        return false;
    std::vector<Found> found = ScanHeld(&m_troubles);
    if (!HoldsOwnName(found)) {
        LogWarningPath("the backup of this run is no longer in its place, none is kept", m_own);
        Release();
        return false;
    }
    bool kept = true;
    const std::string keptPath = KeptPath();
    std::vector<std::string> asides;
    // A quit's backup holds no crashed work, and says so before it takes
    // the kept name.
    SayBackupWork(m_lock, m_own, kBackupWorkSettled);
    if (m_own != keptPath) {
        const bool moved = MoveToKeptName(found, m_own, m_lock, false, asides);
        // Where the kept name is another run's, this backup stays apart.
        if (!moved) {
            const std::string aside =
                SetAsideLocked(m_own, "the backup of this run is kept as",
                               "the backup of this run could not be kept, it stays in",
                               "The backup of this run could not be kept: the next start offers it as unsaved work.");
            kept = !aside.empty();
            if (kept)
                asides.push_back(aside);
        }
    }
    TrashOlderSetAside(asides);
    Release();
    return kept;
}
