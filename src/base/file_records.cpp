/*
 * Attaches small facts to files and to names, and reads them back. A file's fact goes into an
 * extended attribute, or, where that cannot be set, into a record file named by device and inode;
 * a name's fact always goes into a record file named by a hash of the absolute path. The record
 * folder is process-wide state set by SetFileRecordFolder; while it is empty, only attributes
 * work. Each record repeats in its content whom it belongs to, and readers check that before they
 * believe it.
 */
#include "base/file_records.h"

#include "base/replace_names.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

struct FactName {
    const char* word;
    const char* attribute;
    bool steady; // its file does not change while it carries the fact
};

const FactName& NameOf(LRV_FileFact fact)
{
    // The enum's value is the index, so the rows must stand in the order of LRV_FileFact's values;
    // a new fact needs its row at the matching place.
    static const FactName names[] = {
        {"unfinished", "user.quadrell.unfinished", false}, {"kept-for", "user.quadrell.kept-for", true},
        {"kept-copy", "user.quadrell.kept-copy", false},   {"crashed", "user.quadrell.crashed", true},
        {"answered", "user.quadrell.answered", true},
    };
    return names[static_cast<int>(fact)];
}

// Longer than any fact's text can be: a path and a record's numbers.
constexpr size_t kMaxValue = size_t(PATH_MAX) + 64;

// The string is made at first use, so even a call during static initialisation finds it built. No
// lock guards it: set the folder before other threads use facts.
std::string& Folder()
{
    static std::string folder;
    return folder;
}

// Device 2049, inode 77 and the word kept-copy give "<folder>/2049-77.kept-copy". A rename within
// the file system changes neither number, so the record is still found.
std::string RecordPath(const struct stat& st, LRV_FileFact fact)
{
    return Folder() + "/" + std::to_string(uint64_t(st.st_dev)) + "-" + std::to_string(uint64_t(st.st_ino)) + "." +
           NameOf(fact).word;
}

// FNV-1a: the name of a path's record.
std::string PathKey(const std::string& path)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Sixteen hex digits, padded with zeros, and the ending zero byte. Two paths may share a key,
    // which is why the record also holds the path itself.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string NameRecordPath(const std::string& absolute, LRV_FileFact fact)
{
    return Folder() + "/name-" + PathKey(absolute) + "." + NameOf(fact).word;
}

void SyncFolder(const std::string& folder)
{
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

// Writes a record file whole and syncs it (and its folder, for a new name).
bool WriteRecord(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    // The error is not looked at, since without the folder the open below fails.
    std::filesystem::create_directories(Folder(), ec);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    // write may take fewer bytes than asked, so the loop goes on from done; a result of 0 or less
    // ends it as a failure.
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    // fsync and close stand left of the && so that both run after a failed write too; the other
    // way round the descriptor would stay open.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(path.c_str());
        return false;
    }
    SyncFolder(Folder());
    return true;
}

// The bytes of a record file, at most a header and a fact's text; false when
// there is none.
bool ReadRecord(const std::string& path, std::string& bytes)
{
    // O_NONBLOCK keeps the open from waiting if a named pipe stands at that name.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // The 256 bytes beyond the longest fact are room for the header. A read error ends the loop
    // like the end of the file; the lengths in the header then show that bytes are missing.
    std::vector<char> buffer(kMaxValue + 256);
    size_t size = 0;
    for (ssize_t n; size < buffer.size() && (n = read(fd, buffer.data() + size, buffer.size() - size)) > 0;)
        size += size_t(n);
    close(fd);
    bytes.assign(buffer.data(), size);
    return true;
}

// The numbers of a record's first line, and where its text starts.
bool ParseHeader(const std::string& bytes, std::vector<uint64_t>& numbers, size_t count, size_t& text)
{
    const size_t line = bytes.find('\n');
    if (line == std::string::npos)
        return false;
    const char* at = bytes.data();
    const char* end = bytes.data() + line;
    numbers.clear();
    // With count 5, "2049 77 5 0 3" gives five numbers. A missing number fails in from_chars on
    // the empty rest, and a sixth leaves at short of end, which is refused below.
    for (size_t i = 0; i < count; ++i) {
        uint64_t n = 0;
        const auto r = std::from_chars(at, end, n);
        if (r.ec != std::errc() || (r.ptr != end && *r.ptr != ' '))
            return false;
        numbers.push_back(n);
        at = r.ptr == end ? end : r.ptr + 1;
    }
    if (at != end)
        return false;
    text = line + 1;
    return true;
}

// The fact's text from the record file of the file of st; false when there
// is none, it is cut short or it is another file's.
bool ReadFolderRecord(const struct stat& st, LRV_FileFact fact, std::string* value)
{
    std::string bytes;
    std::vector<uint64_t> n;
    size_t text = 0;
    // The order of the tests matters: n and text are filled only once ParseHeader has succeeded.
    // The numbers are device, inode, modification seconds and nanoseconds, and the length of the
    // text.
    if (Folder().empty() || !ReadRecord(RecordPath(st, fact), bytes) || !ParseHeader(bytes, n, 5, text) ||
        n[0] != uint64_t(st.st_dev) || n[1] != uint64_t(st.st_ino) || bytes.size() - text != n[4])
        return false;
    // A fact that is not steady skips this test, as writing to its file moves the modification
    // time while the fact still holds.
    if (NameOf(fact).steady &&
        (n[2] != uint64_t(int64_t(st.st_mtim.tv_sec)) || n[3] != uint64_t(int64_t(st.st_mtim.tv_nsec))))
        return false; // another file under that inode number, or this one changed since
    if (value)
        *value = bytes.substr(text);
    return true;
}

} // namespace

const char* FactWord(LRV_FileFact fact)
{
    return NameOf(fact).word;
}

void SetFileRecordFolder(const std::string& folder)
{
    Folder() = folder;
    // "/a/b//" becomes "/a/b", while a lone "/" stays.
    while (Folder().size() > 1 && Folder().back() == '/')
        Folder().pop_back();
}

const std::string& FileRecordFolder()
{
    return Folder();
}

bool SetFileFact(int fd, LRV_FileFact fact, const std::string& value)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return false;
    // Flags of 0 let the call create the attribute or replace an older value.
    if (fsetxattr(fd, NameOf(fact).attribute, value.data(), value.size(), 0) == 0) {
        if (!Folder().empty())
            unlink(RecordPath(st, fact).c_str()); // an older record of its own would speak for it
        return true;
    }
    if (Folder().empty())
        return false;
    // The times pass through uint64_t as in ReadFolderRecord, so a time before 1970 compares equal
    // too: -1 is written as 18446744073709551615.
    const std::string header = std::to_string(uint64_t(st.st_dev)) + " " + std::to_string(uint64_t(st.st_ino)) + " " +
                               std::to_string(uint64_t(int64_t(st.st_mtim.tv_sec))) + " " +
                               std::to_string(uint64_t(int64_t(st.st_mtim.tv_nsec))) + " " +
                               std::to_string(value.size()) + "\n";
    return WriteRecord(RecordPath(st, fact), header + value);
}

// The attribute is asked first and the record folder second. Unreadable keeps a failed look apart
// from None, so that a caller need not take an error for the absence of the fact; value is set
// only with Value.
LRV_FactRead ReadFileFact(int fd, LRV_FileFact fact, std::string* value)
{
    std::vector<char> text(kMaxValue);
    // An attribute longer than the buffer fails with ERANGE and so ends as Unreadable.
    const ssize_t n = fd >= 0 ? fgetxattr(fd, NameOf(fact).attribute, text.data(), text.size()) : -1;
    if (n >= 0) {
        if (value)
            value->assign(text.data(), size_t(n));
        return LRV_FactRead::Value;
    }
    // Absent, or refused by the file system: the record folder may hold it.
    if (fd >= 0 && errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EPERM)
        return LRV_FactRead::Unreadable;
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && ReadFolderRecord(st, fact, value))
        return LRV_FactRead::Value;
    return LRV_FactRead::None;
}

// A path that does not open, whatever the reason, gives None and not Unreadable; a symbolic link
// is one such case, because of O_NOFOLLOW.
LRV_FactRead ReadFileFactAt(const std::string& path, LRV_FileFact fact, std::string* value)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return LRV_FactRead::None;
    const LRV_FactRead read = ReadFileFact(fd, fact, value);
    close(fd);
    return read;
}

// Unreadable counts as false here; a caller that must tell it from None uses ReadFileFact.
bool FileHasFact(int fd, LRV_FileFact fact)
{
    return ReadFileFact(fd, fact, nullptr) == LRV_FactRead::Value;
}

void ClearFileFact(int fd, LRV_FileFact fact)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return;
    (void)fremovexattr(fd, NameOf(fact).attribute);
    // The fact may be in either place, so the record is removed whatever became of the attribute.
    // The folder is synced only when a name really went.
    if (!Folder().empty() && unlink(RecordPath(st, fact).c_str()) == 0)
        SyncFolder(Folder());
}

// Needs only the numbers in st, so it also serves for a file already removed. Its inode number may
// be given to a new file, which would otherwise find the old records under its own name. A new
// fact must be added to this list too.
void ForgetFileFacts(const struct stat& st)
{
    if (Folder().empty())
        return;
    for (LRV_FileFact fact : {LRV_FileFact::Unfinished, LRV_FileFact::KeptFor, LRV_FileFact::KeptCopy,
                              LRV_FileFact::Crashed, LRV_FileFact::Answered})
        unlink(RecordPath(st, fact).c_str());
}

bool SetNameFact(const std::string& path, LRV_FileFact fact, const std::string& value)
{
    if (Folder().empty())
        return false;
    const std::string absolute = AbsolutePath(path);
    // Path and value follow the header with nothing between them, parted by the two lengths:
    // "/a/b" with the value "xy" is written as "4 2", a line break and "/a/bxy".
    return WriteRecord(NameRecordPath(absolute, fact), std::to_string(absolute.size()) + " " +
                                                           std::to_string(value.size()) + "\n" + absolute + value);
}

LRV_FactRead ReadNameFact(const std::string& path, LRV_FileFact fact, std::string* value)
{
    if (Folder().empty())
        return LRV_FactRead::None;
    const std::string absolute = AbsolutePath(path);
    std::string bytes;
    std::vector<uint64_t> n;
    size_t text = 0;
    // Comparing the stored path refuses the record of another path with the same key, and the sum
    // of the lengths refuses one cut short.
    if (!ReadRecord(NameRecordPath(absolute, fact), bytes) || !ParseHeader(bytes, n, 2, text) ||
        bytes.size() - text != n[0] + n[1] || bytes.compare(text, size_t(n[0]), absolute) != 0)
        return LRV_FactRead::None;
    if (value)
        *value = bytes.substr(text + size_t(n[0]));
    return LRV_FactRead::Value;
}

void ClearNameFact(const std::string& path, LRV_FileFact fact)
{
    // The path goes through AbsolutePath as in SetNameFact, so that both arrive at the same key.
    if (!Folder().empty())
        unlink(NameRecordPath(AbsolutePath(path), fact).c_str());
}
