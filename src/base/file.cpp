#include "base/file.h"

#include "base/file_safety/file_records.h"
#include "base/file_safety/kept_copies.h"
#include "base/move_file.h"
#include "base/file_safety/replace_names.h"
#include "base/file_safety/save_steps.h"
#include "base/text.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

std::string NotRegularFileReason(unsigned mode)
{
    if (S_ISREG(mode))
        return std::string();
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a named pipe";
    if (S_ISSOCK(mode))
        return "it is a socket";
    return "it is a device"; // character and block devices
}

std::string WhyNoRegularFile(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    return NotRegularFileReason(st.st_mode);
}

namespace {

// errno for a file of a mode that holds no bytes to read or replace.
int NotRegularFileError(mode_t mode)
{
    return S_ISDIR(mode) ? EISDIR : S_ISFIFO(mode) || S_ISSOCK(mode) ? ESPIPE : ENODEV;
}

// A refusal, errno set to error: the reason goes to why, or, for a caller
// that takes none, to an error line naming the path.
void Refuse(const std::string& path, const std::string& reason, int error, const char* doing, std::string* why)
{
    if (why)
        *why = reason;
    else
        LogError("cannot %s %s: %s", doing, EscapeLineBreaks(path).c_str(), reason.c_str());
    errno = error;
}

// Opens path with flags (O_NONBLOCK added until it is known to be a regular
// file); -1 with errno and why set when it is none or does not open. What
// the path names is looked at first, so that a device is never opened at
// all, then the file opened is looked at again (it may have been replaced
// in between).
int OpenRegular(const std::string& path, int flags, const char* doing, std::string* why)
{
    struct stat st;
    const bool noFollow = (flags & O_NOFOLLOW) != 0;
    if ((noFollow ? lstat(path.c_str(), &st) : stat(path.c_str(), &st)) == 0 && !S_ISREG(st.st_mode) &&
        !(noFollow && S_ISLNK(st.st_mode))) {
        Refuse(path, NotRegularFileReason(st.st_mode), NotRegularFileError(st.st_mode), doing, why);
        return -1;
    }
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    const auto fail = [&](int error) {
        if (fd >= 0)
            close(fd);
        Refuse(path, std::strerror(error), error, doing, why);
        return -1;
    };
    if (fd < 0)
        return fail(errno);
    struct stat opened;
    if (fstat(fd, &opened) != 0)
        return fail(errno);
    if (!S_ISREG(opened.st_mode)) {
        close(fd);
        Refuse(path, NotRegularFileReason(opened.st_mode), NotRegularFileError(opened.st_mode), doing, why);
        return -1;
    }
    const int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return fail(errno);
    return fd;
}

bool OpenWithMode(FILE** slot, const std::string& path, const char* mode, bool forReading, std::string* why)
{
    if (!CloseFile(slot))
        return false;
    // A write opens no file of another kind either (a pipe without a reader
    // would wait for one): the file is emptied once it is known to be one.
    const int fd = forReading ? OpenFileToRead(path, why)
                              : OpenRegular(path, O_WRONLY | O_CREAT, "write", why);
    if (fd < 0)
        return false;
    if (!forReading && ftruncate(fd, 0) != 0) {
        close(fd);
        return false;
    }
    FILE* f = fdopen(fd, mode);
    if (!f) {
        close(fd);
        return false;
    }
    *slot = f;
    return true;
}

} // namespace

int OpenFileToRead(const std::string& path, std::string* why, int flags)
{
    return OpenRegular(path, O_RDONLY | (flags & O_NOFOLLOW), "read", why);
}

std::string ReadFileHead(int fd, size_t size)
{
    std::string bytes(size, '\0');
    size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, bytes.data() + got, size - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

bool CloseFile(FILE** slot)
{
    if (!slot || !*slot)
        return true;
    int r = std::fclose(*slot);
    *slot = nullptr;
    return r == 0;
}

bool OpenFileForWriting(FILE** slot, const std::string& path)
{
    return OpenWithMode(slot, path, "wb", false, nullptr);
}

bool OpenFileForReading(FILE** slot, const std::string& path, std::string* why)
{
    return OpenWithMode(slot, path, "rb", true, why);
}

bool OpenStreamOfFile(FILE** slot, int fd)
{
    if (!slot || !CloseFile(slot))
        return false;
    const int own = fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    FILE* file = fdopen(own, "rb");
    if (!file) {
        close(own);
        return false;
    }
    if (fseeko(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    *slot = file;
    return true;
}

bool OpenTextFileForWriting(FILE** slot, const std::string& path)
{
    return OpenWithMode(slot, path, "w", false, nullptr);
}

bool PrintToFile(FILE** slot, const char* format, ...)
{
    if (!slot || !*slot)
        return false;
    va_list args;
    va_start(args, format);
    int r = std::vfprintf(*slot, format, args);
    va_end(args);
    return r >= 0;
}

int64_t StreamBytesLeft(FILE* file)
{
    if (!file)
        return -1;
    const off_t start = ftello(file);
    if (start < 0 || fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(file);
    if (fseeko(file, start, SEEK_SET) != 0 || end < start)
        return -1;
    return int64_t(end - start);
}

namespace {

template <typename Byte>
bool ReadWholeFileInto(std::vector<Byte>* out, const std::string& path, std::string* why)
{
    out->clear();
    FILE* f = nullptr;
    if (!OpenFileForReading(&f, path, why))
        return false;

    bool ok = false;
    if (fseeko(f, 0, SEEK_END) == 0) {
        off_t size = ftello(f);
        if (size >= 0 && size <= kMaxWholeFileSize && fseeko(f, 0, SEEK_SET) == 0) {
            size_t n = static_cast<size_t>(size);
            try {
                out->assign(n + 1, 0);
                ok = n == 0 || std::fread(out->data(), 1, n, f) == n;
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
    }
    std::fclose(f);
    if (!ok) {
        out->clear();
        out->shrink_to_fit();
    }
    return ok;
}

} // namespace

bool ReadWholeFile(std::vector<char>* out, const std::string& path, std::string* why)
{
    return ReadWholeFileInto(out, path, why);
}

bool ReadWholeFile(std::vector<uint8_t>* out, const std::string& path, std::string* why)
{
    return ReadWholeFileInto(out, path, why);
}

void SyncFolder(const std::string& folder)
{
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

int OpenUnnamedFile(const std::string& folder)
{
#ifdef O_TMPFILE
    return open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
#else
    errno = EOPNOTSUPP;
    return -1;
#endif
}

bool NoUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

int MakeScratchFile(const std::string& folder)
{
    const int fd = OpenUnnamedFile(folder);
    if (fd >= 0 || !NoUnnamedFiles(errno))
        return fd;
    std::string pattern = (folder.empty() ? std::string(".") : folder) + "/.quadrell-scratch-XXXXXX";
    const int made = mkostemp(pattern.data(), O_CLOEXEC);
    if (made >= 0)
        unlink(pattern.c_str());
    return made;
}

std::string FolderOfFile(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

namespace {

mode_t NewFileMode(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Whether the user may change an existing file. Root may write anything, so
// a file without any write bit counts as read-only for root too: it was
// made so on purpose, and a save must not silently replace it.
bool MayChangeFile(const std::string& path, const struct stat& st)
{
    if (access(path.c_str(), W_OK) != 0)
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// Attempts at a temporary file's name that another file took meanwhile.
constexpr int kNameAttempts = 16;

// Gives the open file without a name (O_TMPFILE) the path; false with errno
// set when it did not take it.
bool LinkUnnamedFile(int fd, const std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// Whether an entry of that name exists (a kept copy of an earlier writer
// whose process id and random part the new name repeats).
bool NameIsTaken(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Makes the one temporary file beside target, locked by this process and
// marked as a temporary file of a replacement (Unfinished, its own name)
// from the moment it has its name: made without a name, marked and locked,
// then named; where the folder's file system cannot do that, the mark is
// recorded under the name before the file is made. The open descriptor and
// the name; -1 with errno set when no file could be made.
int MakeMarkedTemporary(const std::string& target, std::string& temporary)
{
    const std::string prefix = TemporaryNamePrefix(target);
    const std::string folder = SplitFolder(target).first;
    int fd = OpenUnnamedFile(folder);
    if (fd >= 0) {
        flock(fd, LOCK_EX);
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const std::string name = prefix + RandomNamePart();
            if (NameIsTaken(KeptNameOf(name)))
                continue;
            SetFileFact(fd, LRV_FileFact::Unfinished, SplitFolder(name).second, name);
            if (LinkUnnamedFile(fd, name)) {
                temporary = name;
                return fd;
            }
            if (errno != EEXIST)
                break;
        }
        struct stat st;
        if (fstat(fd, &st) == 0)
            ForgetFileFacts(st);
        close(fd);
    }
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        const std::string name = prefix + RandomNamePart();
        if (NameIsTaken(KeptNameOf(name)))
            continue;
        const std::string own = SplitFolder(name).second;
        SetNameFact(name, LRV_FileFact::Unfinished, own);
        const int made = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (made < 0) {
            error = errno;
            ClearNameFact(name, LRV_FileFact::Unfinished);
            continue;
        }
        flock(made, LOCK_EX);
        // Once the file carries its mark, the mark under its name is no
        // longer needed.
        if (SetFileFact(made, LRV_FileFact::Unfinished, own))
            ClearNameFact(name, LRV_FileFact::Unfinished);
        temporary = name;
        return made;
    }
    errno = error;
    return -1;
}

// Whether a process id can be a writer's at all (not beyond the system's
// largest).
bool PossibleProcessId(pid_t pid)
{
    long max = 4194304;
    if (FILE* f = std::fopen("/proc/sys/kernel/pid_max", "r")) {
        long n = 0;
        if (std::fscanf(f, "%ld", &n) == 1 && n > 0)
            max = n;
        std::fclose(f);
    }
    return pid > 0 && pid <= max;
}

// Whether the file open as fd may still be written: by this process, by
// another that is running (the pid in its name), or by any writer holding
// its lock (one in another process namespace). Where the file system keeps
// no locks (ENOLCK), no writer holds one, and the process id tells.
bool WriterMayBeRunning(pid_t pid, int fd)
{
    if (pid == getpid() || kill(pid, 0) == 0 || errno == EPERM)
        return true;
    return flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// Removes a temporary file that no writer may be writing any more and that
// is the program's own: it carries the mark that names it, or (byName: in a
// folder of the program's own) its name is one a writer could have given it.
void RemoveIfLeft(const LRV_WriterName& w, bool byName)
{
    std::string quiet; // what is no regular file is no temporary file
    const int fd = OpenFileToRead(w.path, &quiet, O_NOFOLLOW);
    if (fd < 0)
        return;
    struct stat st;
    std::string mark;
    const bool regular = fstat(fd, &st) == 0;
    const bool marked = regular && ((ReadFileFact(fd, LRV_FileFact::Unfinished, &mark) == LRV_FactRead::Value &&
                                     mark == w.name) ||
                                    (ReadNameFact(w.path, LRV_FileFact::Unfinished, &mark) == LRV_FactRead::Value &&
                                     mark == w.name));
    if ((marked || (regular && byName && PossibleProcessId(w.pid))) && !WriterMayBeRunning(w.pid, fd) &&
        unlink(w.path.c_str()) == 0) {
        ForgetFileFacts(st);
        ClearNameFact(w.path, LRV_FileFact::Unfinished);
        LogInfoPath("a temporary file of an unfinished save is removed", w.path);
    }
    close(fd);
}

// The temporary files of one target (its links followed).
void RemoveLeftTemporariesOf(const std::string& target)
{
    for (const LRV_WriterName& w : WriterNamesOf(target, kTemporaryMark))
        RemoveIfLeft(w, false);
}

// Copies the bytes [from, to) of the file open as in to the same place of
// the file open as out; 0, else the error number.
int CopyBytes(int in, int out, off_t from, off_t to)
{
    std::vector<char> buffer(size_t(std::min<off_t>(std::max<off_t>(to - from, 1), off_t(1) << 20)));
    for (off_t at = from; at < to;) {
        const ssize_t n = pread(in, buffer.data(), size_t(std::min<off_t>(off_t(buffer.size()), to - at)), at);
        if (n <= 0)
            return n < 0 ? errno : EIO;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = pwrite(out, buffer.data() + done, size_t(n - done), at + done);
            if (w <= 0)
                return w < 0 ? errno : EIO;
            done += w;
        }
        at += n;
    }
    return 0;
}

// Whether the file open as fd (file: what it is) can grow to size bytes, as
// far as can be told without changing anything of it: the process's
// file-size limit, and the free space of its file system where that tells
// any (a ramfs tells none). 0, else EFBIG or ENOSPC.
int RoomFor(int fd, const struct stat& file, off_t size)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && rlim_t(size) > limit.rlim_cur)
        return EFBIG;
    const off_t used = off_t(file.st_blocks) * 512;
    struct statvfs fs;
    if (size <= used || fstatvfs(fd, &fs) != 0 || fs.f_blocks == 0)
        return 0;
    const unsigned long long unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    const unsigned long long free = (geteuid() == 0 ? fs.f_bfree : fs.f_bavail) * unit;
    return static_cast<unsigned long long>(size - used) > free ? ENOSPC : 0;
}

// Room on the disk for the file open as fd to grow to size bytes, reserved
// without changing its size or bytes (its time changes); 0, else the error
// number (a full disk, a quota). Also 0 where the file system reserves no
// room (NFS of version 3, many FUSE file systems, a ramfs): RoomFor looked
// at its free space instead.
int ReserveRoom(int fd, off_t size)
{
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0)
        return 0;
    const int error = errno;
    return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL ? 0 : error;
}

// Whether held is a descriptor of the file (a lock its holder has on it
// serves a write through it).
bool HeldIsFile(int held, const struct stat& file)
{
    struct stat st;
    return held >= 0 && fstat(held, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}

// A new file takes the owner and group of the file it replaces, as far as
// the process may set them; true when it has both.
bool TakeOwner(int fd, const struct stat& old)
{
    struct stat now;
    if (fstat(fd, &now) != 0)
        return false;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid)
        return true;
    if (fchown(fd, old.st_uid, old.st_gid) == 0)
        return true;
    if (now.st_gid != old.st_gid)
        (void)fchown(fd, uid_t(-1), old.st_gid); // a member of the group keeps the group
    return false;
}

} // namespace

std::string WhyNotReplaceable(const std::string& path, std::string* target)
{
    std::string file;
    if (!ResolveLinks(path, file, true))
        return "its links cannot be followed";
    if (target)
        *target = file;
    struct stat st;
    if (stat(file.c_str(), &st) != 0)
        return std::string();
    if (!S_ISREG(st.st_mode))
        return NotRegularFileReason(st.st_mode);
    return MayChangeFile(file, st) ? std::string() : "it is read-only";
}

void RemoveLeftTemporaries(const std::string& path)
{
    std::string target;
    if (ResolveLinks(path, target, true))
        RemoveLeftTemporariesOf(target);
}

void RemoveLeftTemporariesIn(const std::string& folder)
{
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';
    for (const LRV_WriterName& w : WriterNamesIn(prefix, kTemporaryMark))
        RemoveIfLeft(w, true);
}

bool LRV_ReplaceFile::Begin(const std::string& path, const LRV_ReplaceHow& how)
{
    if (file)
        Commit(false);
    temporary.clear();
    m_how = how;
    m_nameTaken = false;
    if (m_how.lock)
        *m_how.lock = -1;
    if (!ResolveLinks(path, target))
        return false;
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (m_how.noReplace && lstat(target.c_str(), &st) == 0) {
        m_nameTaken = true;
        return false; // the name is another's
    }
    if (!exists && stat(target.c_str(), &st) == 0) {
        // A folder, a pipe or a device in its place is never replaced.
        LogError("cannot replace %s: %s", EscapeLineBreaks(target).c_str(), NotRegularFileReason(st.st_mode).c_str());
        return false;
    }
    if (exists && !MayChangeFile(target, st)) {
        LogError("cannot replace the read-only file %s", EscapeLineBreaks(target).c_str());
        return false;
    }
    RemoveLeftTemporariesOf(target);
    // The lock tells a later clean-up that this file is still being written,
    // the mark that the file is a temporary file of this helper at all.
    const int fd = MakeMarkedTemporary(target, temporary);
    if (fd < 0) {
        LogError("cannot create a temporary file beside %s: %s", EscapeLineBreaks(target).c_str(), std::strerror(errno));
        return false;
    }
    m_sameOwner = !exists || TakeOwner(fd, st);
    fchmod(fd, NewFileMode(target)); // after the owner: a change of owner clears set-id bits
    m_held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    file = m_held >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        close(fd);
        Discard();
        return false;
    }
    PassSaveStep("temporary", target);
    return true;
}

void LRV_ReplaceFile::Discard()
{
    if (!temporary.empty()) {
        struct stat st;
        const bool known = m_held >= 0 && fstat(m_held, &st) == 0;
        if (unlink(temporary.c_str()) == 0 && known)
            ForgetFileFacts(st);
        ClearNameFact(temporary, LRV_FileFact::Unfinished);
    }
    temporary.clear();
    if (m_held >= 0)
        close(m_held); // releases the lock
    m_held = -1;
}

int LRV_ReplaceFile::Sync(int fd) const
{
    return m_how.sync ? m_how.sync(fd) : fsync(fd);
}

bool LRV_ReplaceFile::WriteThrough()
{
    const off_t size = lseek(m_held, 0, SEEK_END);
    const int out = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat file {};
    int error = size < 0 || out < 0 || fstat(out, &file) != 0 ? errno : 0;
    std::string why;
    // One write through a file at a time: another running now would find
    // its note taken off by the first to finish. A lock the caller holds on
    // the file serves; where the file system keeps no locks (ENOLCK: a
    // network file system without a lock service), none can be taken by
    // anyone, and the write goes on.
    if (!error && !HeldIsFile(m_how.held, file) && flock(out, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        const std::string other = KeptCopyBeingWritten(out);
        why = other.empty() ? "another process holds its lock"
                            : "another save is writing it through (its new content is kept in " + other + ")";
        error = EBUSY;
    }
    // Nothing of the file changes before its copy is kept, so a full disk is
    // found from what can be looked at.
    if (!error)
        error = RoomFor(out, file, size);
    if (error) {
        if (out >= 0)
            close(out);
        LogError("cannot replace %s: %s", EscapeLineBreaks(target).c_str(),
                 EscapeLineBreaks(why.empty() ? std::strerror(error) : why).c_str());
        return false; // the temporary file goes
    }
    // From here the temporary file is the only complete copy of the new
    // bytes: under its kept name no clean-up removes it, and the file names
    // it until its new bytes are on the disk. Without that, nothing is
    // written through and the target stays as it was.
    std::string kept;
    if (!KeepCompleteCopy(m_held, temporary, out, target, &kept)) {
        close(out);
        return false; // the temporary file goes
    }
    temporary = kept;
    PassSaveStep("kept", target);
    // Room for the new bytes past the old end, where the file system
    // reserves it: that changes the file's time, so the file is noted again
    // as it is now (a note of the file as it was would have its copy asked
    // about after a crash, not offered). No room there (a quota, a disk
    // filled meanwhile), or no note of the file as it is, takes the copy
    // back: nothing has been written through yet.
    if (size > file.st_size) {
        error = ReserveRoom(out, size);
        std::string why;
        if (!error) {
            errno = 0;
            if (!NoteKeptCopy(out, kept, target)) {
                error = errno ? errno : EIO;
                why = "its complete copy cannot be noted again: " + WhyNoRecord(error);
            } else if (fsync(out) != 0) {
                error = errno;
            }
        }
        if (error) {
            SettleKeptCopy(out);
            RemoveKeptCopy(kept, m_held);
            temporary.clear();
            close(out);
            LogError("cannot replace %s: %s", EscapeLineBreaks(target).c_str(),
                     why.empty() ? std::strerror(error) : EscapeLineBreaks(why).c_str());
            return false;
        }
    }
    // The first bytes go first and reach the disk on their own: from then
    // on, whenever the write is cut short, the file begins as its copy does
    // (base/file_safety/kept_copies.h).
    const off_t head = std::min<off_t>(size, off_t(kFileHeadBytes));
    error = CopyBytes(m_held, out, 0, head);
    if (!error && Sync(out) != 0)
        error = errno;
    if (!error)
        PassSaveStep("first-bytes", target);
    if (!error)
        error = CopyBytes(m_held, out, head, size);
    if (!error && ftruncate(out, size) != 0)
        error = errno;
    if (!error)
        PassSaveStep("through", target);
    if (!error && Sync(out) != 0)
        error = errno;
    // Only the new content on the disk settles the copy: until then the file
    // names it, also when the last sync or the close fails.
    if (!error)
        SettleKeptCopy(out);
    if (close(out) != 0 && !error)
        error = errno;
    if (error) {
        LogError("cannot write %s through its own file: %s; the new content is kept in %s",
                 EscapeLineBreaks(target).c_str(), std::strerror(error), EscapeLineBreaks(temporary).c_str());
        temporary.clear(); // kept for the user
        return false;
    }
    PassSaveStep("replaced", target);
    RemoveKeptCopy(kept, m_held);
    temporary.clear();
    return true;
}

bool LRV_ReplaceFile::RenameOver()
{
    return m_how.noReplace ? RenameWithoutReplacing(temporary, target)
                           : std::rename(temporary.c_str(), target.c_str()) == 0;
}

bool LRV_ReplaceFile::Commit(bool ok)
{
    if (!file)
        return false;
    if (std::fflush(file) != 0 || std::ferror(file))
        ok = false;
    if (ok && Sync(fileno(file)) != 0)
        ok = false;
    if (std::fclose(file) != 0)
        ok = false;
    file = nullptr;
    if (ok)
        PassSaveStep("written", target);
    bool renamed = false;
    m_nameTaken = false;
    if (ok) {
        // A rename gives the target's names a new file: where it has other
        // names (hard links) or the new file lacks its owner, the new bytes
        // go into the target file itself.
        struct stat st;
        const bool exists = stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (exists && !m_how.noReplace && (st.st_nlink > 1 || !m_sameOwner)) {
            ok = WriteThrough();
        } else if (!RenameOver()) {
            m_nameTaken = errno == EEXIST && m_how.noReplace;
            if (!m_nameTaken)
                LogError("cannot replace %s: %s", EscapeLineBreaks(target).c_str(), std::strerror(errno));
            ok = false;
        } else {
            renamed = true;
            // The file replaced is gone, and with it what was recorded of it;
            // the new one is no longer a temporary file.
            if (exists)
                ForgetFileFacts(st);
            ClearFileFact(m_held, LRV_FileFact::Unfinished);
            ClearNameFact(temporary, LRV_FileFact::Unfinished);
            temporary.clear();
            SyncFolder(FolderOfFile(target));
            PassSaveStep("replaced", target);
        }
    }
    if (renamed && m_how.lock) {
        *m_how.lock = m_held; // the new file, still locked
        m_held = -1;
    }
    Discard();
    return ok;
}

LRV_ReplaceFile::~LRV_ReplaceFile()
{
    if (file)
        Commit(false);
    Discard();
}
