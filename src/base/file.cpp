#include "base/file.h"

#include "base/file_stamp.h"
#include "base/move_file.h"
#include "base/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

namespace {

bool OpenWithMode(FILE** slot, const std::string& path, const char* mode, bool forReading)
{
    if (!CloseFile(slot))
        return false;
    FILE* f = std::fopen(path.c_str(), mode);
    if (!f)
        return false;
    if (forReading) {
        // A folder opens for reading here but holds no bytes to read.
        struct stat st;
        if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
            std::fclose(f);
            return false;
        }
    }
    *slot = f;
    return true;
}

} // namespace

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
    return OpenWithMode(slot, path, "wb", false);
}

bool OpenFileForReading(FILE** slot, const std::string& path)
{
    return OpenWithMode(slot, path, "rb", true);
}

bool OpenTextFileForWriting(FILE** slot, const std::string& path)
{
    return OpenWithMode(slot, path, "w", false);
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

bool ReadWholeFile(std::vector<char>* out, const std::string& path)
{
    out->clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;

    bool ok = false;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && fseeko(f, 0, SEEK_END) == 0) {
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

// Links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;

// The file a path stands for: symbolic links are followed to the file they
// finally name (which need not exist yet), so that replacing it keeps every
// link. A link's relative text is taken from the link's own folder. False
// when the links go round or cannot be read (an error line unless quiet).
bool ResolveLinks(const std::string& path, std::string& out, bool quiet = false)
{
    out = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st;
        if (lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        if (hop == kMaxLinkHops)
            break;
        std::vector<char> text(size_t(PATH_MAX) + 1);
        const ssize_t n = readlink(out.c_str(), text.data(), text.size());
        if (n <= 0 || size_t(n) >= text.size())
            break;
        const std::string link(text.data(), size_t(n));
        if (link[0] == '/' || out.find('/') == std::string::npos)
            out = link;
        else
            out = out.substr(0, out.find_last_of('/') + 1) + link;
    }
    if (!quiet)
        LogError("cannot follow the links of %s", EscapeLineBreaks(path).c_str());
    return false;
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

const char kTemporaryMark[] = ".tmp-";
const char kKeptMark[] = ".kept-";
const char kRandomPart[] = "XXXXXX";

// The name part of a path and its folder with the separator ("" for none).
std::pair<std::string, std::string> SplitFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

long NameMax(const std::string& folder)
{
    const long n = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return n > 0 ? n : NAME_MAX;
}

// What a writer's names add to the file's name for its process id: the
// longer of the two, the kept copy's ".kept-<pid>-XXXXXX", so that the
// temporary file's name can become the kept one within the same limit.
size_t NameBudget(const std::string& pid)
{
    return sizeof kKeptMark - 1 + pid.size() + 1 + sizeof kRandomPart - 1;
}

// The mkstemp template of the one temporary file beside target: its name
// followed by ".tmp-<pid>-XXXXXX", the name shortened (at a character
// boundary) so that the kept name fits the folder's limit on names too.
std::string TemporaryTemplate(const std::string& target)
{
    const auto [folder, whole] = SplitFolder(target);
    std::string name = whole;
    const std::string pid = std::to_string(getpid());
    const size_t nameMax = size_t(NameMax(folder));
    const size_t budget = NameBudget(pid);
    CutToUtf8Bytes(&name, nameMax > budget ? nameMax - budget : 0);
    return folder + name + kTemporaryMark + pid + "-" + kRandomPart;
}

// The kept name of a temporary file: ".tmp-" becomes ".kept-".
std::string KeptNameOf(const std::string& temporary)
{
    const size_t mark = temporary.rfind(kTemporaryMark);
    return temporary.substr(0, mark) + kKeptMark + temporary.substr(mark + sizeof kTemporaryMark - 1);
}

// Whether a file name is one of this helper's names with the mark (".tmp-"
// or ".kept-"): "<stem><mark><pid>-<six letters or digits>"; its stem and
// pid (as written) when it is.
bool ParseWriterName(const std::string& name, const char* mark, std::string& stem, std::string& pid)
{
    const size_t markSize = std::strlen(mark);
    const size_t at = name.rfind(mark);
    if (at == std::string::npos || at == 0)
        return false;
    const size_t digits = at + markSize;
    size_t dash = digits;
    while (dash < name.size() && name[dash] >= '0' && name[dash] <= '9')
        ++dash;
    const size_t randomSize = sizeof kRandomPart - 1;
    if (dash == digits || dash - digits > 9 || dash >= name.size() || name[dash] != '-' ||
        name.size() - dash - 1 != randomSize)
        return false;
    for (size_t i = dash + 1; i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    stem = name.substr(0, at);
    pid = name.substr(digits, dash - digits);
    return std::strtol(pid.c_str(), nullptr, 10) > 0;
}

// Whether a writer's name with this stem and pid belongs to the file name:
// the stem is the name, or the name cut so that the writer's names fit the
// folder's limit (a character may have been backed up over; earlier
// writers cut one byte less).
bool StemOf(const std::string& stem, const std::string& pid, const std::string& name, size_t nameMax)
{
    return stem == name || (stem.size() < name.size() && name.compare(0, stem.size(), stem) == 0 &&
                            stem.size() + NameBudget(pid) + 4 > nameMax);
}

// Whether the open file carries the writer's mark that names it.
bool CarriesUnfinishedMark(int fd, const std::string& name)
{
    std::vector<char> value(name.size() + 1);
    const ssize_t n = fgetxattr(fd, kUnfinishedMark, value.data(), value.size());
    return n == ssize_t(name.size()) && name.compare(0, name.size(), value.data(), size_t(n)) == 0;
}

// Whether the file open as fd may still be written: by this process, by
// another that is running (the pid in its name), or by any writer holding
// its lock (one in another process namespace).
bool WriterMayBeRunning(pid_t pid, int fd)
{
    if (pid == getpid() || kill(pid, 0) == 0 || errno == EPERM)
        return true;
    return flock(fd, LOCK_EX | LOCK_NB) != 0;
}

// Removes the temporary file at path when it carries its writer's mark and
// no writer may be writing it.
void RemoveIfLeft(const std::string& path, const std::string& name, pid_t pid)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && CarriesUnfinishedMark(fd, name) &&
        !WriterMayBeRunning(pid, fd) && unlink(path.c_str()) == 0)
        LogInfoPath("a temporary file of an unfinished save is removed", path);
    close(fd);
}

// The entries of a folder ("" for the working folder) that are writer names
// with the mark and whose stem and pid the test accepts: (path, name, pid).
template <typename Accept>
std::vector<std::tuple<std::string, std::string, pid_t>> WriterNamesWhere(const std::string& folder, const char* mark,
                                                                          Accept accept)
{
    std::vector<std::tuple<std::string, std::string, pid_t>> found;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return found;
    while (const dirent* e = readdir(dir)) {
        std::string stem, pid;
        const std::string name = e->d_name;
        if (ParseWriterName(name, mark, stem, pid) && accept(stem, pid))
            found.emplace_back(folder + name, name, pid_t(std::strtol(pid.c_str(), nullptr, 10)));
    }
    closedir(dir);
    return found;
}

// The writer's names with the mark that belong to one target (its links
// followed), as WriterNamesWhere lists them.
std::vector<std::tuple<std::string, std::string, pid_t>> WriterNamesOf(const std::string& target, const char* mark)
{
    const auto [folder, whole] = SplitFolder(target);
    const std::string& name = whole;
    const size_t nameMax = size_t(NameMax(folder));
    return WriterNamesWhere(folder, mark, [&](const std::string& stem, const std::string& pid) {
        return StemOf(stem, pid, name, nameMax);
    });
}

// The temporary files of one target (its links followed).
void RemoveLeftTemporariesOf(const std::string& target)
{
    for (const auto& [path, entry, pid] : WriterNamesOf(target, kTemporaryMark))
        RemoveIfLeft(path, entry, pid);
}

// What reading an extended attribute gave.
enum class AttributeRead { Value, None, Unreadable };

// An extended attribute of the open file: Value with its text; None when
// the file has none or its file system keeps none; Unreadable otherwise
// (longer than a path and a record's numbers can be, or any other error).
AttributeRead ReadAttribute(int fd, const char* name, std::string& value)
{
    std::vector<char> text(size_t(PATH_MAX) + 64);
    const ssize_t n = fgetxattr(fd, name, text.data(), text.size());
    if (n >= 0) {
        value.assign(text.data(), size_t(n));
        return AttributeRead::Value;
    }
    return errno == ENODATA || errno == ENOTSUP ? AttributeRead::None : AttributeRead::Unreadable;
}

// The path with its folder made absolute (links in the folder followed);
// as it is when the folder cannot be resolved.
std::string AbsolutePath(const std::string& path)
{
    const auto [folder, name] = SplitFolder(path);
    char* real = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (!real)
        return path;
    std::string out = real;
    std::free(real);
    if (out.back() != '/')
        out += '/';
    return out + name;
}

// The record of kKeptFor for the file of st at target.
std::string KeptRecord(const struct stat& st, const std::string& target)
{
    return std::to_string(uint64_t(st.st_dev)) + " " + std::to_string(uint64_t(st.st_ino)) + " " +
           AbsolutePath(target);
}

// Whether a record of kKeptFor names the file of st: its device and inode.
bool RecordNames(const std::string& record, const struct stat& st)
{
    const char* end = record.data() + record.size();
    uint64_t device = 0, inode = 0;
    const auto d = std::from_chars(record.data(), end, device);
    if (d.ec != std::errc() || d.ptr == end || *d.ptr != ' ')
        return false;
    const auto i = std::from_chars(d.ptr + 1, end, inode);
    if (i.ec != std::errc() || i.ptr == end || *i.ptr != ' ' || i.ptr + 1 == end)
        return false;
    return device == uint64_t(st.st_dev) && inode == uint64_t(st.st_ino);
}

// A kept copy as a search sees it.
struct KeptCopy {
    std::string path;
    struct stat st {};
    bool recorded = false; // it carries a record (record) of its file
    std::string record;
};

// Whether the kept copy open as fd may still be written through by pid. A
// copy of this process is in use only while its writer holds its lock: one
// that an earlier save of this run could not write through is left to the
// user as any other.
bool KeptCopyInUse(pid_t pid, int fd)
{
    return pid == getpid() ? flock(fd, LOCK_EX | LOCK_NB) != 0 : WriterMayBeRunning(pid, fd);
}

// Looks at the kept copy at path, written by pid: false when it is no
// regular file, its writer may still be writing it or its record does not
// read.
bool LookAtKeptCopy(const std::string& path, pid_t pid, KeptCopy& out)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fstat(fd, &out.st) == 0 && S_ISREG(out.st.st_mode) && !KeptCopyInUse(pid, fd);
    if (ok) {
        const AttributeRead read = ReadAttribute(fd, kKeptFor, out.record);
        out.recorded = read == AttributeRead::Value;
        ok = read != AttributeRead::Unreadable;
    }
    close(fd);
    out.path = path;
    return ok;
}

// The kept copies beside target (its links followed) that the test accepts
// (a KeptCopy, its stem and its writer's pid as written).
template <typename Accept>
std::vector<KeptCopy> KeptCopiesBeside(const std::string& target, Accept accept)
{
    std::vector<KeptCopy> out;
    const std::string folder = SplitFolder(target).first;
    for (const auto& [path, entry, pid] :
         WriterNamesWhere(folder, kKeptMark, [](const std::string&, const std::string&) { return true; })) {
        std::string stem, pidText;
        KeptCopy copy;
        if (ParseWriterName(entry, kKeptMark, stem, pidText) && LookAtKeptCopy(path, pid, copy) &&
            accept(copy, stem, pidText))
            out.push_back(std::move(copy));
    }
    return out;
}

// Whether a kept copy without a record belongs to the file name of the
// folder target lies in: its name carries that whole name, which is too
// short to have been cut (a cut stem of a longer name could equal it).
bool CarriesWholeName(const std::string& target, const std::string& stem, const std::string& pid)
{
    const auto [folder, name] = SplitFolder(target);
    return stem == name && stem.size() + NameBudget(pid) + 4 <= size_t(NameMax(folder));
}

// The kept copy the file open as fd (of st, at target) names as its own
// when that copy records the file; false otherwise.
bool NamedKeptCopy(int fd, const struct stat& st, const std::string& target, KeptCopy& out)
{
    std::string named, stem, pid;
    if (ReadAttribute(fd, kKeptCopy, named) != AttributeRead::Value ||
        !ParseWriterName(SplitFolder(named).second, kKeptMark, stem, pid) ||
        !LookAtKeptCopy(named, pid_t(std::strtol(pid.c_str(), nullptr, 10)), out) || !out.recorded ||
        !RecordNames(out.record, st))
        return false;
    // Beside the file: as the file's own path names its folder.
    const auto [folder, name] = SplitFolder(named);
    if (SplitFolder(AbsolutePath(target)).first == folder)
        out.path = SplitFolder(target).first + name;
    return true;
}

// The newest first.
void SortNewestFirst(std::vector<KeptCopy>& copies)
{
    std::sort(copies.begin(), copies.end(),
              [](const KeptCopy& a, const KeptCopy& b) { return LaterTime(a.st.st_mtim, b.st.st_mtim); });
}

// Room on the disk for the file open as fd, of oldSize bytes, to hold size
// bytes, taken before any of its bytes change; 0, else the error number,
// the file then cut back to its old size. Where the file system reserves
// no space (NFS of version 3, many FUSE file systems, older ZFS), a zero
// byte goes into every new block past the old end and is synced, so that a
// full disk shows there as well.
int ReserveRoom(int fd, off_t oldSize, off_t size)
{
    if (size <= 0 || fallocate(fd, 0, 0, size) == 0)
        return 0;
    int error = errno;
    if (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) {
        error = 0;
        struct statfs fs;
        const off_t block = fstatfs(fd, &fs) == 0 && fs.f_bsize >= 512 && fs.f_bsize < 4096 ? off_t(fs.f_bsize) : 4096;
        for (off_t at = oldSize; at < size && !error; at += block) {
            const off_t last = std::min(at + block, size) - 1; // the last byte of this stretch
            const ssize_t w = pwrite(fd, "", 1, last);
            if (w != 1)
                error = w < 0 ? errno : EIO;
        }
        if (!error && size > oldSize && fsync(fd) != 0)
            error = errno;
    }
    if (error)
        (void)ftruncate(fd, oldSize);
    return error;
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

void SyncFolderOf(const std::string& path)
{
    const int dir = open(FolderOfFile(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

} // namespace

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
    for (const auto& [path, entry, pid] :
         WriterNamesWhere(prefix, kTemporaryMark, [](const std::string&, const std::string&) { return true; }))
        RemoveIfLeft(path, entry, pid);
}

std::vector<std::string> LeftKeptCopies(const std::string& path)
{
    std::string target;
    if (!ResolveLinks(path, target, true))
        return {};
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    std::vector<KeptCopy> copies =
        KeptCopiesBeside(target, [&](const KeptCopy& copy, const std::string& stem, const std::string& pid) {
            return copy.recorded ? exists && RecordNames(copy.record, st) : CarriesWholeName(target, stem, pid);
        });
    const int fd = exists ? open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    KeptCopy named;
    if (fd >= 0 && NamedKeptCopy(fd, st, target, named) &&
        std::none_of(copies.begin(), copies.end(), [&](const KeptCopy& c) {
            return c.st.st_dev == named.st.st_dev && c.st.st_ino == named.st.st_ino;
        }))
        copies.push_back(named);
    if (fd >= 0)
        close(fd);
    SortNewestFirst(copies);
    std::vector<std::string> out;
    for (KeptCopy& c : copies)
        out.push_back(std::move(c.path));
    return out;
}

std::string PendingKeptCopy(const std::string& path)
{
    std::string target;
    if (!ResolveLinks(path, target, true))
        return {};
    const int fd = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st;
    KeptCopy named;
    const bool found = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && NamedKeptCopy(fd, st, target, named);
    close(fd);
    if (found)
        return named.path;
    std::vector<KeptCopy> unrecorded =
        KeptCopiesBeside(target, [&](const KeptCopy& copy, const std::string& stem, const std::string& pid) {
            return !copy.recorded && CarriesWholeName(target, stem, pid);
        });
    SortNewestFirst(unrecorded);
    return unrecorded.empty() ? std::string() : unrecorded.front().path;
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
    if (exists && !MayChangeFile(target, st)) {
        LogError("cannot replace the read-only file %s", EscapeLineBreaks(target).c_str());
        return false;
    }
    RemoveLeftTemporariesOf(target);
    const std::string pattern = TemporaryTemplate(target);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC); // no program started meanwhile inherits the lock
    if (fd < 0) {
        LogError("cannot create a temporary file beside %s: %s", EscapeLineBreaks(target).c_str(), std::strerror(errno));
        return false;
    }
    temporary = name.data();
    // The lock tells a later clean-up that this file is still being written,
    // the mark that the file is a temporary file of this helper at all.
    flock(fd, LOCK_EX);
    const std::string own = SplitFolder(temporary).second;
    (void)fsetxattr(fd, kUnfinishedMark, own.data(), own.size(), 0);
    m_sameOwner = !exists || TakeOwner(fd, st);
    fchmod(fd, NewFileMode(target)); // after the owner: a change of owner clears set-id bits
    m_held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    file = m_held >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        close(fd);
        if (m_held >= 0)
            close(m_held);
        m_held = -1;
        unlink(temporary.c_str());
        temporary.clear();
        return false;
    }
    return true;
}

bool LRV_ReplaceFile::WriteThrough()
{
    // From here the temporary file is the only complete copy of the new
    // bytes: under its kept name no clean-up removes it. Without that name
    // nothing is written through, and the target stays as it was.
    const std::string kept = KeptNameOf(temporary);
    if (rename(temporary.c_str(), kept.c_str()) != 0) {
        LogError("cannot replace %s: its complete copy cannot be kept as %s: %s", EscapeLineBreaks(target).c_str(),
                 EscapeLineBreaks(kept).c_str(), std::strerror(errno));
        return false; // the temporary file goes
    }
    temporary = kept;
    (void)fremovexattr(m_held, kUnfinishedMark); // a kept copy is no temporary file
    const off_t size = lseek(m_held, 0, SEEK_END);
    const int out = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat file {};
    int error = size < 0 || out < 0 || fstat(out, &file) != 0 ? errno : 0;
    // The copy records whose content it keeps, and the file names the copy
    // until it holds that content whole: from any name of the file the copy
    // is found, and never once the file is whole. Where the file system
    // keeps no such records, the copy still serves, found by its name.
    bool named = false;
    const std::string record = error ? std::string() : KeptRecord(file, target);
    if (!error && fsetxattr(m_held, kKeptFor, record.data(), record.size(), 0) == 0) {
        const std::string copy = AbsolutePath(kept);
        named = fsetxattr(out, kKeptCopy, copy.data(), copy.size(), 0) == 0;
        if (!named)
            (void)fremovexattr(m_held, kKeptFor);
    }
    // The kept name, the record and the file's note of the copy reach the
    // disk before the old bytes are touched.
    fsync(m_held);
    SyncFolderOf(kept);
    if (named)
        fsync(out);
    // Room for the whole new content first, so that a full disk fails
    // before the old bytes are touched.
    if (!error)
        error = ReserveRoom(out, file.st_size, size);
    if (error) {
        if (named)
            (void)fremovexattr(out, kKeptCopy);
        if (out >= 0)
            close(out);
        LogError("cannot replace %s: %s", EscapeLineBreaks(target).c_str(), std::strerror(error));
        return false; // the target is untouched; the copy goes
    }
    std::vector<char> buffer(size_t(1) << 20);
    for (off_t at = 0; at < size && !error;) {
        const ssize_t n = pread(m_held, buffer.data(), std::min<off_t>(off_t(buffer.size()), size - at), at);
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        for (ssize_t done = 0; done < n && !error;) {
            const ssize_t w = pwrite(out, buffer.data() + done, size_t(n - done), at + done);
            if (w <= 0)
                error = w < 0 ? errno : EIO;
            else
                done += w;
        }
        at += n;
    }
    if (!error && ftruncate(out, size) != 0)
        error = errno;
    if (!error && named)
        (void)fremovexattr(out, kKeptCopy); // whole: the copy has served
    if (!error && fsync(out) != 0)
        error = errno;
    if (close(out) != 0 && !error)
        error = errno;
    if (error) {
        LogError("cannot write %s through its own file: %s; the new content is kept in %s",
                 EscapeLineBreaks(target).c_str(), std::strerror(error), EscapeLineBreaks(temporary).c_str());
        temporary.clear(); // kept for the user
        return false;
    }
    unlink(temporary.c_str());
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
    if (ok && fsync(fileno(file)) != 0)
        ok = false;
    if (std::fclose(file) != 0)
        ok = false;
    file = nullptr;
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
            temporary.clear();
            (void)fremovexattr(m_held, kUnfinishedMark); // no longer a temporary file
            SyncFolderOf(target);
        }
    }
    if (!temporary.empty())
        unlink(temporary.c_str());
    temporary.clear();
    if (renamed && m_how.lock) {
        *m_how.lock = m_held; // the new file, still locked
        m_held = -1;
    }
    if (m_held >= 0)
        close(m_held); // releases the lock
    m_held = -1;
    return ok;
}

LRV_ReplaceFile::~LRV_ReplaceFile()
{
    if (file)
        Commit(false);
    if (m_held >= 0)
        close(m_held);
}
