#include "editor/backup_store.h"

#include "base/file_records.h"
#include "base/file_stamp.h"
#include "base/log.h"
#include "base/move_file.h"
#include "base/path_answers.h"
#include "editor/backup_files.h"
#include "editor/editor_globals.h"
#include "editor/scene_file.h"
#include "platform/file_system.h"
#include "platform/trash.h"
#include "scene/vox_head.h"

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

const char kCrashedWorkText[] = "the work of a run that ended without quitting";
const char kCopyWord[] = "copy-"; // "backup-unsaved-copy-<k>.vox"
// The mark file of earlier versions, beside the kept backup it marked.
const char kOldMarkSuffix[] = ".unsaved";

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

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(fs::path(a), fs::path(b), ec);
}

// The crash mark of the file open as fd (its record, base/file_records.h);
// only ever through the descriptor whose lock this run holds.
bool IsMarked(int fd)
{
    return FileHasFact(fd, LRV_FileFact::Crashed);
}

// Whether two open descriptors are the one file.
bool SameOpenFile(int a, int b)
{
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Puts the word of a backup's work (scene/vox_head.h) into the backup open
// as fd under path, in place, and syncs it; false when the file holds no
// such word (an earlier version's) or it cannot be written. A descriptor
// open for reading only (the lock taken on a backup found) is not written
// through: the file is opened again by its name, and written only when that
// name still names the file of fd.
bool SayBackupWork(int fd, const std::string& path, const char* word)
{
    QD_VoxHeadValue at;
    if (fd < 0 || !ReadVoxHeadValue(fd, kVoxBackupWorkKey, &at))
        return false;
    if (at.value == word)
        return true;
    if (at.value.size() != std::strlen(word))
        return false;
    const int mode = fcntl(fd, F_GETFL);
    int out = mode >= 0 && (mode & O_ACCMODE) != O_RDONLY ? fd : -1;
    if (out < 0) {
        out = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (out < 0)
            return false;
        if (!SameOpenFile(out, fd)) {
            close(out);
            return false;
        }
    }
    bool ok = pwrite(out, word, at.value.size(), off_t(at.offset)) == ssize_t(at.value.size());
    ok = fsync(out) == 0 && ok;
    if (out != fd)
        close(out);
    return ok;
}

// Whether the crashed work in the backup at path is the work of file
// (WorkOfFile, by what the backup recorded).
bool IsWorkOf(const std::string& backup, const std::string& file)
{
    std::string recorded, digest;
    return ReadBackupOwner(backup, &recorded, &digest) && WorkOfFile(recorded, digest, file) != QD_WorkOf::Other;
}

// Whether the file the backup at path recorded answers a look within
// kRecordedFileWait (base/path_answers.h): start-up touches nothing but the
// file the user names without a bound. A backup of no file answers. One
// that does not is said in troubles, naming the file; a file said there
// and not yet told is not waited for again (a start with a file to open
// looks twice), while a later look, after the user was told, waits anew.
bool RecordedFileAnswers(const std::string& backup, std::vector<std::string>& troubles)
{
    std::string recorded, digest;
    if (!ReadBackupOwner(backup, &recorded, &digest) || recorded.empty())
        return true;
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
template <class Found>
void PassOverUnreachable(std::vector<Found>& found, std::vector<std::string>& troubles)
{
    for (Found& f : found)
        if ((f.entry.state == State::Crashed || f.entry.state == State::CrashedKept) &&
            !RecordedFileAnswers(f.entry.path, troubles))
            f.entry.state = State::Unknown;
}

// Whether the backup open as fd says its work was settled.
bool SaysSettled(int fd)
{
    QD_VoxHeadValue work;
    return ReadVoxHeadValue(fd, kVoxBackupWorkKey, &work) && work.value == kBackupWorkSettled;
}

// Whether the kept backup open as fd holds crashed work rather than a
// quit's: a backup tells by its content, which says whether its work was
// settled (a quit kept it, the user saved or declined the work given back,
// or the work went back to the state last saved). One of an earlier
// version, which says nothing, was a quit's only where its file system
// keeps the mark and it carries none; where no mark is kept, nothing proves
// a quit, and the work counts as crashed (SettleOwnWork then sets it aside
// once its work is settled).
bool HoldsCrashedWork(int fd)
{
    QD_VoxHeadValue work;
    if (ReadVoxHeadValue(fd, kVoxBackupWorkKey, &work))
        return work.value != kBackupWorkSettled;
    return IsMarked(fd) || !FileKeepsAttributes(fd);
}

bool SetMark(int fd)
{
    return SetFileFact(fd, LRV_FileFact::Crashed, kCrashedWorkText);
}

void ClearMark(int fd)
{
    if (fd >= 0)
        ClearFileFact(fd, LRV_FileFact::Crashed);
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
    HeldLock lock; // taken for Crashed, CrashedKept and CleanKept
};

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
        if (l.kind == NameKind::SetAside) {
            l.state = State::SetAside;
        } else if (NamesFile(l.path, m_lock)) {
            l.state = State::Own;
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

    // The mark file of earlier versions: the kept backup it marks, an
    // earlier version's that says nothing of its work and looks like a
    // quit's, takes the mark of its own (or, where none can be set, becomes
    // crashed work by its name), and the file goes. It goes as well where
    // it marks nothing: no kept backup, one that is crashed work already or
    // this run's, or one that says its work was settled (a quit's since).
    // Only another run's kept backup keeps it, for that run to read.
    const std::string oldMark = KeptPath() + kOldMarkSuffix;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(oldMark, ec)))
        return out;
    auto kept = std::find_if(out.begin(), out.end(), [](const Found& f) { return f.entry.kind == NameKind::Kept; });
    QD_VoxHeadValue work;
    bool taken = kept == out.end() || kept->entry.state == State::CrashedKept || kept->entry.state == State::Own ||
                 (kept->entry.state == State::CleanKept && ReadVoxHeadValue(kept->lock.Fd(), kVoxBackupWorkKey, &work));
    if (!taken && kept->entry.state == State::CleanKept) {
        if (SetMark(kept->lock.Fd())) {
            kept->entry.state = State::CrashedKept;
            taken = true;
        }
        for (int k = 0; !taken && k < kUnsavedNames; ++k) {
            const std::string name = UnsavedName(k);
            if (m_calls.moveToFreeName(kept->entry.path, name)) {
                kept->entry = Entry{name, NameKind::Unsaved, State::Crashed, 0, kept->entry.modified};
                taken = true;
            } else if (errno != EEXIST) {
                break;
            }
        }
    }
    if (taken)
        fs::remove(oldMark, ec);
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

std::string QD_BackupStore::SetAsideLocked(const std::string& path, int fd, const char* kept, const char* stays,
                                           const char* told)
{
    for (int attempt = 0; attempt < kSetAsideAttempts; ++attempt) {
        long long n = 1;
        const std::map<long long, std::string> taken = SetAsideBackups();
        if (!taken.empty())
            n = taken.rbegin()->first + 1;
        const std::string aside = SetAsideName(n);
        if (m_calls.moveToFreeName(path, aside)) {
            ClearMark(fd);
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
    RemoveLeftTemporariesIn(CacheFolder());
    SweepFileRecords();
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

QD_BackupStore::Found* QD_BackupStore::WorkOfFileFound(std::vector<Found>& found, const std::string& file)
{
    Found* newest = nullptr;
    for (Found& f : found) {
        if ((f.entry.state != State::Crashed && f.entry.state != State::CrashedKept) || !IsWorkOf(f.entry.path, file))
            continue;
        // The work of an unsaved name is newer than that given back before.
        const bool kept = f.entry.state == State::CrashedKept;
        if (!newest || (newest->entry.state == State::CrashedKept && !kept) ||
            (newest->entry.state == f.entry.state && LaterTime(f.entry.modified, newest->entry.modified)))
            newest = &f;
    }
    return newest;
}

std::string QD_BackupStore::TakeCrashedWorkFor(const std::string& file)
{
    std::vector<Found> found = ScanHeld(&m_troubles);
    PassOverUnreachable(found, m_troubles);
    Found* work = WorkOfFileFound(found, file);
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
        ClearMark(fd);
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
            SetAsideLocked(keptPath, kept->lock.Fd(), kEarlierWorkKept, kEarlierWorkStays, kEarlierWorkTold);
        if (aside.empty())
            return false;
        asides.push_back(aside);
    } else if (kept != found.end() && there != State::CleanKept) {
        return false; // another run's, or whose it is cannot be told
    }
    // Crashed work says so by its content (a backup the quit had settled
    // and a kill kept from its name is given back as unsaved work too); the
    // mark only helps, and is what an earlier version's backup has.
    if (mark) {
        const bool said = SayBackupWork(fd, from, kBackupWorkUnsaved);
        if (!SetMark(fd) && !said)
            return false;
    }
    // A quit's backup there is the older work: it is replaced while its lock
    // is held.
    return there == State::CleanKept ? m_calls.moveOver(from, keptPath) : m_calls.moveToFreeName(from, keptPath);
}

std::vector<std::string> QD_BackupStore::SetAsideCrashedWork(const std::string& opening)
{
    RemoveLeftTemporariesIn(CacheFolder());
    SweepFileRecords();
    std::vector<Found> found = ScanHeld(&m_troubles);
    PassOverUnreachable(found, m_troubles);
    std::vector<Found*> crashed;
    for (Found& f : found)
        if (f.entry.state == State::Crashed || f.entry.state == State::CrashedKept)
            crashed.push_back(&f);
    // The crashed work of the file being opened stays for its open.
    const Found* opened = WorkOfFileFound(found, opening);
    // The older work first, under the lower numbers: the kept backup, then
    // the unsaved ones from the oldest.
    std::sort(crashed.begin(), crashed.end(), [](const Found* a, const Found* b) {
        return a->entry.kind != b->entry.kind ? a->entry.kind == NameKind::Kept
                                              : LaterTime(b->entry.modified, a->entry.modified);
    });
    std::vector<std::string> asides;
    for (Found* f : crashed) {
        if (SameFile(opening, f->entry.path)) {
            // Opened as it is, and carried on by this run's backups.
            Own(f->entry.path, f->lock.Release(), f->entry.state == State::CrashedKept, true);
            continue;
        }
        if (f == opened)
            continue;
        const std::string aside =
            SetAsideLocked(f->entry.path, f->lock.Fd(), kEarlierWorkKept, kEarlierWorkStays, kEarlierWorkTold);
        if (!aside.empty())
            asides.push_back(aside);
    }
    TrashOlderSetAside(asides);
    return asides;
}

std::string QD_BackupStore::SetAsideOwn()
{
    if (m_own.empty())
        return std::string();
    // Where it cannot move it stays crashed work (marked as before in the
    // kept backup): the caller names where.
    const std::string aside = SetAsideLocked(m_own, m_lock, kEarlierWorkKept, kEarlierWorkStays, nullptr);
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
        // The crashed work given back goes on under this run's name, and only
        // then loses its mark. Where it cannot move it stays, marked and
        // whole: a new file under the kept name would carry no mark.
        if (!MoveOwnToUnsavedName()) {
            *path = m_own;
            return false;
        }
        ClearMark(m_lock);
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

bool QD_BackupStore::SettleOwnWork()
{
    // The work is in the user's file (or gave way): a backup that fails
    // after this fails for other work, and is news again.
    m_writeFailing = false;
    if (m_own.empty() || !m_ownUnsaved)
        return true;
    m_recovered = false;
    ClearMark(m_lock);
    QD_VoxHeadValue work;
    if (ReadVoxHeadValue(m_lock, kVoxBackupWorkKey, &work)) {
        if (!SayBackupWork(m_lock, m_own, kBackupWorkSettled))
            return false;
    } else if (HoldsCrashedWork(m_lock)) {
        // An earlier version's backup has no word to say it with, and where
        // no mark is kept it would be given back at every start: it goes
        // aside, where nothing offers it again.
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
    ClearMark(m_lock);
    SayBackupWork(m_lock, m_own, kBackupWorkSettled);
    if (m_own != keptPath) {
        const bool moved = MoveToKeptName(found, m_own, m_lock, false, asides);
        // Where the kept name is another run's, this backup stays apart.
        if (!moved) {
            const std::string aside =
                SetAsideLocked(m_own, m_lock, "the backup of this run is kept as",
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
