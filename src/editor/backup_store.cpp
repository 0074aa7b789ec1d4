#include "editor/backup_store.h"

#include "base/log.h"
#include "editor/backup_files.h"
#include "editor/editor_globals.h"
#include "platform/file_system.h"
#include "platform/trash.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Set-aside backups that stay in the cache; older ones go to the trash.
constexpr size_t kSetAsideKept = 2;
// Attempts at a set-aside name that another copy of the program may take
// at the same moment.
constexpr int kSetAsideAttempts = 8;
// Unsaved names tried for a run's backup: far more than copies ever run.
constexpr int kUnsavedNames = 10000;

const char kMarkerText[] =
    "backup.vox beside this file holds the work of a run that ended without quitting.\n"
    "It is offered again at start-up until that work is saved or the user says no to it.\n";
const char kCopyWord[] = "copy-"; // "backup-unsaved-copy-<k>.vox"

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

// "backup-unsaved.vox" for 0, "backup-unsaved-copy-<k>.vox" after it.
std::string UnsavedName(int k)
{
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    if (k == 0)
        return unsaved;
    return unsaved.substr(0, unsaved.size() - 4) + "-" + kCopyWord + std::to_string(k) + ".vox";
}

// The mark of a kept backup that holds crashed work.
std::string MarkerPath()
{
    return KeptPath() + ".unsaved";
}

bool Marked()
{
    return FileExists(MarkerPath());
}

bool Mark()
{
    return ReplaceFileWith(MarkerPath(), [](FILE* f) { return std::fputs(kMarkerText, f) >= 0; });
}

void Unmark()
{
    std::error_code ec;
    fs::remove(MarkerPath(), ec);
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(fs::path(a), fs::path(b), ec);
}

// A file's lock, tried without waiting: fd is the open file with the lock
// taken (-1 when not); held is true when another process holds it.
struct TriedLock {
    int fd = -1;
    bool held = false;
};

TriedLock TryLock(const std::string& path)
{
    TriedLock out;
    // A file renamed while its lock was taken is looked up again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return out;
        struct stat locked, named;
        if (fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            close(fd);
            return out;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            out.held = true;
            return out;
        }
        if (stat(path.c_str(), &named) == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
            out.fd = fd;
            return out;
        }
        close(fd);
    }
    return out;
}

bool IsDigits(const std::string& s)
{
    return !s.empty() && s.size() <= 15 && s.find_first_not_of("0123456789") == std::string::npos;
}

// What a name of the cache folder is: 'k' the kept backup, 'u' an unsaved
// backup, 's' a set-aside one (its number in n), 0 anything else.
char KindOfName(const std::string& name, long long& n)
{
    const std::string unsaved = fs::path(Expanded(kUnsavedBackupPath)).filename().string();
    const std::string stem = unsaved.substr(0, unsaved.size() - 4) + "-";
    if (name == fs::path(KeptPath()).filename().string())
        return 'k';
    if (name == unsaved)
        return 'u';
    if (name.size() <= stem.size() + 4 || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - 4, 4, ".vox") != 0)
        return 0;
    const std::string middle = name.substr(stem.size(), name.size() - stem.size() - 4);
    const std::string copy = kCopyWord;
    if (middle.compare(0, copy.size(), copy) == 0 && IsDigits(middle.substr(copy.size())))
        return 'u';
    if (!IsDigits(middle))
        return 0;
    n = std::stoll(middle);
    return 's';
}

struct Listed {
    std::string path;
    char kind; // as KindOfName
    long long number = 0;
    timespec modified{};
};

// The backups of the cache folder that are files, as their names say.
std::vector<Listed> ListBackups()
{
    std::vector<Listed> out;
    const std::string folder = CacheFolder();
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        Listed l;
        l.path = (fs::path(folder) / e.path().filename()).string();
        l.kind = KindOfName(e.path().filename().string(), l.number);
        struct stat st;
        if (l.kind && lstat(l.path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            l.modified = st.st_mtim;
            out.push_back(std::move(l));
        }
    }
    return out;
}

bool Newer(const Listed& a, const Listed& b)
{
    return a.modified.tv_sec != b.modified.tv_sec ? a.modified.tv_sec > b.modified.tv_sec
                                                   : a.modified.tv_nsec > b.modified.tv_nsec;
}

// The set-aside backups by number.
std::map<long long, std::string> SetAsideBackups()
{
    std::map<long long, std::string> out;
    for (const Listed& l : ListBackups())
        if (l.kind == 's')
            out[l.number] = l.path;
    return out;
}

// The name after the newest set-aside backup.
std::string NextSetAsideName()
{
    const std::map<long long, std::string> taken = SetAsideBackups();
    const long long n = taken.empty() ? 1 : taken.rbegin()->first + 1;
    const std::string unsaved = Expanded(kUnsavedBackupPath);
    return unsaved.substr(0, unsaved.size() - 4) + "-" + std::to_string(n) + ".vox";
}

// All but the newest set-aside backups go to the trash, each named on the log.
void TrashOlderSetAside()
{
    const std::map<long long, std::string> all = SetAsideBackups();
    size_t older = all.size() > kSetAsideKept ? all.size() - kSetAsideKept : 0;
    for (auto it = all.begin(); older > 0; ++it, --older)
        if (MoveToTrash(it->second))
            LogInfoPath("an older set-aside backup is moved to the trash", it->second);
}

// A backup moved to the next set-aside name (never over another file); the
// log says where, with the text. The new path; empty when it could not be
// moved.
std::string SetAside(const std::string& file, const char* text)
{
    for (int attempt = 0; attempt < kSetAsideAttempts; ++attempt) {
        const std::string aside = NextSetAsideName();
        if (RenameFile(file, aside)) {
            LogInfoPath(text, aside);
            TrashOlderSetAside();
            return aside;
        }
        // Only a name taken in the meantime is worth another attempt.
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(aside, ec)))
            break;
    }
    return std::string();
}

const char kEarlierWorkKept[] = "the unsaved work of an earlier run is kept as";
const char kEarlierWorkStays[] = "the unsaved work of an earlier run could not be set aside, it stays in";

} // namespace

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
}

bool QD_BackupStore::IsOwn(const std::string& path) const
{
    struct stat mine, named;
    return m_lock >= 0 && fstat(m_lock, &mine) == 0 && stat(path.c_str(), &named) == 0 &&
           mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
}

void QD_BackupStore::Own(const std::string& path, int fd, bool recovered)
{
    Release();
    m_own = path;
    m_lock = fd;
    m_recovered = recovered;
}

std::vector<QD_BackupStore::Entry> QD_BackupStore::Scan() const
{
    std::vector<Entry> out;
    for (const Listed& l : ListBackups()) {
        Entry e{l.path, State::SetAside};
        if (l.kind != 's') {
            if (IsOwn(l.path)) {
                e.state = State::Own;
            } else {
                // Looking takes the lock for a moment: a run taking this
                // backup at the same moment leaves it for a later start.
                const TriedLock lock = TryLock(l.path);
                if (lock.fd >= 0)
                    close(lock.fd);
                e.state = lock.held       ? State::Live
                          : l.kind == 'u' ? State::Crashed
                          : Marked()      ? State::CrashedKept
                                          : State::CleanKept;
            }
        }
        out.push_back(std::move(e));
    }
    return out;
}

std::string QD_BackupStore::TakeCrashedWork()
{
    RemoveLeftTemporariesIn(CacheFolder());
    std::vector<Listed> unsaved;
    for (Listed& l : ListBackups())
        if (l.kind == 'u' && !IsOwn(l.path))
            unsaved.push_back(std::move(l));
    std::sort(unsaved.begin(), unsaved.end(), Newer);
    std::string chosen;
    int fd = -1;
    for (const Listed& l : unsaved) {
        const TriedLock lock = TryLock(l.path);
        if (lock.fd >= 0) {
            chosen = l.path;
            fd = lock.fd;
            break;
        }
    }
    const std::string kept = KeptPath();
    if (chosen.empty()) {
        // Crashed work given back once and lost to a second crash.
        if (!Marked())
            return std::string();
        const TriedLock lock = TryLock(kept);
        if (lock.fd < 0)
            return std::string();
        Own(kept, lock.fd, true);
        return kept;
    }
    // The work becomes the marked kept backup, unless another run holds that
    // name: then it is opened where it lies.
    TriedLock old = TryLock(kept);
    if (old.held) {
        Own(chosen, fd, false);
        return chosen;
    }
    if (old.fd >= 0 && Marked()) {
        // Older crashed work makes way for the newer.
        if (SetAside(kept, kEarlierWorkKept).empty()) {
            LogErrorPath(kEarlierWorkStays, kept);
            close(old.fd);
            Own(chosen, fd, false);
            return chosen;
        }
        close(old.fd);
        old.fd = -1;
    }
    // Marked first: a crash between the two steps leaves the work marked. A
    // quit's backup in the way is the older work: it is replaced.
    const bool moved =
        Mark() && (old.fd >= 0 ? std::rename(chosen.c_str(), kept.c_str()) == 0 : RenameFile(chosen, kept));
    if (old.fd >= 0)
        close(old.fd);
    if (!moved) {
        Unmark();
        Own(chosen, fd, false);
        return chosen;
    }
    Own(kept, fd, true);
    return kept;
}

std::vector<std::string> QD_BackupStore::SetAsideCrashedWork(const std::string& opening)
{
    RemoveLeftTemporariesIn(CacheFolder());
    std::vector<Listed> crashed;
    for (Listed& l : ListBackups())
        if (l.kind != 's' && !IsOwn(l.path))
            crashed.push_back(std::move(l));
    // The older work first, under the lower numbers: the kept backup, then
    // the unsaved ones from the oldest.
    std::sort(crashed.begin(), crashed.end(), [](const Listed& a, const Listed& b) {
        return a.kind != b.kind ? a.kind == 'k' : Newer(b, a);
    });
    std::vector<std::string> asides;
    for (const Listed& l : crashed) {
        const bool kept = l.kind == 'k';
        const TriedLock lock = TryLock(l.path);
        if (lock.fd < 0)
            continue; // another run's, or gone
        if (kept && !Marked()) {
            close(lock.fd); // a quit's backup: no crashed work
            continue;
        }
        if (SameFile(opening, l.path)) {
            // Opened as it is, and carried on by this run's backups.
            Own(l.path, lock.fd, kept);
            continue;
        }
        const std::string aside = SetAside(l.path, kEarlierWorkKept);
        close(lock.fd);
        if (aside.empty()) {
            LogErrorPath(kEarlierWorkStays, l.path);
            continue;
        }
        if (kept)
            Unmark();
        asides.push_back(aside);
    }
    return asides;
}

std::string QD_BackupStore::SetAsideOwn()
{
    if (m_own.empty())
        return std::string();
    const bool kept = m_own == KeptPath();
    const std::string aside = SetAside(m_own, kEarlierWorkKept);
    if (aside.empty())
        LogErrorPath(kEarlierWorkStays, m_own); // still crashed work, marked as before
    else if (kept)
        Unmark();
    Release();
    return aside;
}

bool QD_BackupStore::MoveOwnToUnsavedName()
{
    for (int k = 0; k < kUnsavedNames; ++k) {
        const std::string name = UnsavedName(k);
        if (RenameFile(m_own, name)) {
            m_own = name;
            return true;
        }
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(name, ec)))
            return false;
    }
    return false;
}

bool QD_BackupStore::WriteBackup(const std::function<bool(const std::string&, const LRV_ReplaceHow&)>& write,
                                 std::string* path)
{
    const std::string kept = KeptPath();
    if (m_own.empty()) {
        // A quit's backup is the older work: it makes way, moved onto this
        // run's name, and is written over.
        const TriedLock lock = TryLock(kept);
        if (lock.fd >= 0 && !Marked()) {
            Own(kept, lock.fd, false);
            if (!MoveOwnToUnsavedName())
                Release();
        } else if (lock.fd >= 0) {
            close(lock.fd);
        }
    } else if (m_own == kept && MoveOwnToUnsavedName()) {
        // The crashed work given back goes on under this run's name; when it
        // cannot move, its backups go where it is, still marked.
        Unmark();
        m_recovered = false;
    }

    int lock = -1;
    LRV_ReplaceHow how;
    how.lock = &lock;
    if (!m_own.empty()) {
        *path = m_own;
        if (!write(m_own, how))
            return false;
        if (lock >= 0) {
            close(m_lock);
            m_lock = lock; // the new file, locked before it took the name
        }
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
                Own(name, lock, false);
            if (k > 0)
                LogWarningPath("the automatic backups of this run go to", name);
            return true;
        }
        if (!fs::exists(fs::symlink_status(name, ec)))
            return false; // a failure of its own, not a name taken meanwhile
    }
    return false;
}

void QD_BackupStore::SettleRecoveredWork()
{
    if (!m_recovered)
        return;
    m_recovered = false;
    if (m_own == KeptPath())
        Unmark();
}

bool QD_BackupStore::RotateBackupFiles()
{
    SettleRecoveredWork();
    if (m_own.empty())
        return false;
    const std::string kept = KeptPath();
    if (m_own != kept) {
        TriedLock old = TryLock(kept);
        bool keep = !old.held;
        if (old.fd >= 0 && Marked()) {
            // Another run's crashed work: set aside, never replaced.
            keep = !SetAside(kept, kEarlierWorkKept).empty();
            if (keep) {
                Unmark();
                close(old.fd);
                old.fd = -1;
            } else {
                LogErrorPath(kEarlierWorkStays, kept);
            }
        }
        if (keep) {
            // A quit's backup there is the older: it is replaced.
            keep = old.fd >= 0 ? std::rename(m_own.c_str(), kept.c_str()) == 0 : RenameFile(m_own, kept);
        }
        // Where the kept name is another run's, this backup stays apart.
        if (!keep)
            SetAside(m_own, "the backup of this run is kept as");
        if (old.fd >= 0)
            close(old.fd);
    }
    Release();
    return true;
}
