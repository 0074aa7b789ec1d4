#include "base/kept_copies.h"

#include "base/file_records.h"
#include "base/file_stamp.h"
#include "base/log.h"
#include "base/move_file.h"
#include "base/replace_names.h"
#include "base/text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The record of KeptFor for the file of st at target.
std::string KeptRecord(const struct stat& st, const std::string& target)
{
    return std::to_string(uint64_t(st.st_dev)) + " " + std::to_string(uint64_t(st.st_ino)) + " " +
           AbsolutePath(target);
}

// Whether a record of KeptFor names the file of st: its device and inode,
// and its path names that file still (from whichever of its names the file
// is looked at).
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
    if (device != uint64_t(st.st_dev) || inode != uint64_t(st.st_ino))
        return false;
    const std::string path(i.ptr + 1, end);
    struct stat named;
    return stat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino;
}

void SyncFolderOf(const std::string& path)
{
    const std::string folder = SplitFolder(path).first;
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

// A kept copy as a search sees it.
struct Copy {
    std::string path;
    struct stat st {};
    std::string record; // KeptFor
    bool answered = false;
};

// Looks at the kept copy at path: false when it is no regular file, its
// writer holds its lock (it is being written through) or it records no
// file.
bool LookAtKeptCopy(const std::string& path, Copy& out)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fstat(fd, &out.st) == 0 && S_ISREG(out.st.st_mode);
    // Trying the lock takes it for a moment; closing gives it back.
    if (ok && flock(fd, LOCK_EX | LOCK_NB) != 0)
        ok = errno != EWOULDBLOCK;
    ok = ok && ReadFileFact(fd, LRV_FileFact::KeptFor, &out.record) == LRV_FactRead::Value;
    out.answered = ok && FileHasFact(fd, LRV_FileFact::Answered);
    close(fd);
    out.path = path;
    return ok;
}

// Whether the two open files hold the same bytes.
bool SameBytes(int a, int b)
{
    struct stat sa, sb;
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || sa.st_size != sb.st_size)
        return false;
    std::vector<char> x(size_t(1) << 20), y(x.size());
    for (off_t at = 0; at < sa.st_size;) {
        const size_t want = size_t(std::min<off_t>(off_t(x.size()), sa.st_size - at));
        if (pread(a, x.data(), want, at) != ssize_t(want) || pread(b, y.data(), want, at) != ssize_t(want) ||
            std::memcmp(x.data(), y.data(), want) != 0)
            return false;
        at += off_t(want);
    }
    return true;
}

// Whether the file open as fd holds the content of the copy at path.
bool HoldsContent(int fd, const std::string& copy)
{
    const int c = open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (c < 0)
        return false;
    const bool same = SameBytes(fd, c);
    close(c);
    return same;
}

// The kept copy the file open as fd (of st, at target) names, when that copy
// is the file's.
bool NamedKeptCopy(int fd, const struct stat& st, const std::string& target, Copy& out)
{
    std::string named, stem, pid;
    if (ReadFileFact(fd, LRV_FileFact::KeptCopy, &named) != LRV_FactRead::Value ||
        !ParseWriterName(SplitFolder(named).second, kKeptMark, stem, pid) || !LookAtKeptCopy(named, out) ||
        !RecordNames(out.record, st))
        return false;
    // Beside the file: as the file's own path names its folder.
    const auto [folder, name] = SplitFolder(named);
    if (SplitFolder(AbsolutePath(target)).first == folder)
        out.path = SplitFolder(target).first + name;
    return true;
}

// The regular file path stands for (links followed into target), open for
// reading, and what it is; -1 when there is none.
int OpenFileOf(const std::string& path, std::string& target, struct stat& st)
{
    if (!ResolveLinks(path, target, true))
        return -1;
    const int fd = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool KeepCompleteCopy(int copy, const std::string& temporary, int file, const struct stat& st,
                      const std::string& target, std::string* kept)
{
    const std::string keptName = KeptNameOf(temporary);
    // The copy records whose content it keeps, and the file names the copy
    // before the copy has that name: whenever the write is cut short from
    // here on, the file leads to a complete copy of its new content.
    const bool recorded = SetFileFact(copy, LRV_FileFact::KeptFor, KeptRecord(st, target)) &&
                          SetFileFact(file, LRV_FileFact::KeptCopy, AbsolutePath(keptName));
    int error = recorded ? 0 : errno ? errno : EIO;
    if (!error && (fsync(copy) != 0 || fsync(file) != 0))
        error = errno;
    // Never over another copy: that may be the only complete content of a
    // save before.
    if (!error && !RenameWithoutReplacing(temporary, keptName))
        error = errno;
    if (error) {
        ClearFileFact(file, LRV_FileFact::KeptCopy);
        ClearFileFact(copy, LRV_FileFact::KeptFor);
        LogError("cannot replace %s: its complete copy cannot be kept as %s: %s", EscapeLineBreaks(target).c_str(),
                 EscapeLineBreaks(keptName).c_str(),
                 recorded ? std::strerror(error) : "the file system keeps no record of whose it is");
        return false;
    }
    SyncFolderOf(keptName);
    // A kept copy is no temporary file.
    ClearFileFact(copy, LRV_FileFact::Unfinished);
    ClearNameFact(temporary, LRV_FileFact::Unfinished);
    *kept = keptName;
    return true;
}

void SettleKeptCopy(int file)
{
    ClearFileFact(file, LRV_FileFact::KeptCopy);
    fsync(file);
}

void RemoveKeptCopy(const std::string& kept, int copy)
{
    struct stat st;
    const bool known = fstat(copy, &st) == 0;
    if (unlink(kept.c_str()) == 0 && known)
        ForgetFileFacts(st);
}

std::string PendingKeptCopy(const std::string& path)
{
    std::string target;
    struct stat st;
    const int fd = OpenFileOf(path, target, st);
    if (fd < 0)
        return {};
    Copy named;
    const bool found = NamedKeptCopy(fd, st, target, named);
    close(fd);
    return found ? named.path : std::string();
}

std::vector<LRV_KeptCopy> LeftKeptCopies(const std::string& path)
{
    std::string target;
    struct stat st;
    const int fd = OpenFileOf(path, target, st);
    if (fd < 0)
        return {};
    std::vector<Copy> copies;
    for (const LRV_WriterName& w : WriterNamesIn(SplitFolder(target).first, kKeptMark)) {
        Copy copy;
        if (LookAtKeptCopy(w.path, copy) && RecordNames(copy.record, st))
            copies.push_back(std::move(copy));
    }
    Copy named;
    if (NamedKeptCopy(fd, st, target, named) && std::none_of(copies.begin(), copies.end(), [&](const Copy& c) {
            return c.st.st_dev == named.st.st_dev && c.st.st_ino == named.st.st_ino;
        }))
        copies.push_back(std::move(named));
    std::sort(copies.begin(), copies.end(),
              [](const Copy& a, const Copy& b) { return LaterTime(a.st.st_mtim, b.st.st_mtim); });
    std::vector<LRV_KeptCopy> out;
    for (Copy& c : copies) {
        const bool held = HoldsContent(fd, c.path);
        out.push_back({std::move(c.path), c.answered, held});
    }
    close(fd);
    return out;
}

void NoteKeptCopyAnswered(const std::string& copy)
{
    const int fd = open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    SetFileFact(fd, LRV_FileFact::Answered, "yes");
    close(fd);
}
