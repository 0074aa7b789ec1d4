#include "base/file_safety/file_records.h"

#include "base/file.h"
#include "base/file_safety/replace_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

struct FactName {
    const char* word;
    const char* attribute;
    // A record of it is believed only while its file is as it was: the
    // file does not change while it carries the fact. (The note of a file
    // written through carries the file as it was in its text.)
    bool steady;
};

constexpr LRV_FileFact kFacts[] = {LRV_FileFact::Unfinished, LRV_FileFact::KeptCopy, LRV_FileFact::Answered};

const FactName& NameOf(LRV_FileFact fact)
{
    static const FactName names[] = {
        {"unfinished", "user.quadrell.unfinished", false},
        {"kept-copy", "user.quadrell.kept-copy", false},
        {"answered", "user.quadrell.answered", true},
    };
    return names[static_cast<int>(fact)];
}

// Longer than any fact's text can be: a path and a record's numbers.
constexpr size_t kMaxValue = size_t(PATH_MAX) + 64;
// Longer than any record file: its lines, a path and a text.
constexpr size_t kMaxRecord = 2 * kMaxValue + 512;
// The first line of every record file of this form.
constexpr char kRecordLine[] = "quadrell record 2";
// Entries of a folder looked through for a file whose record is swept.
constexpr size_t kSweepLook = 1000;

std::string& Folder()
{
    static std::string folder;
    return folder;
}

// "i<inode>-<volume>.<word>": one record of each fact of a file (a file
// system mounted again under another id gives another name).
std::string RecordPath(const LRV_FileIdentity& identity, LRV_FileFact fact)
{
    return Folder() + "/i" + std::to_string(identity.inode) + "-" + std::to_string(identity.volume) + "." +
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
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string NameRecordPath(const std::string& absolute, LRV_FileFact fact)
{
    return Folder() + "/name-" + PathKey(absolute) + "." + NameOf(fact).word;
}

// Writes a record file whole under a temporary name, syncs it and renames
// it into place; false with errno set when it did not take its place.
bool WriteRecord(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(Folder(), ec);
    const std::string temporary = TemporaryNamePrefix(path) + RandomNamePart();
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    int error = 0;
    for (size_t done = 0; !error && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += size_t(n);
    }
    if (!error && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && std::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    SyncFolder(Folder());
    return true;
}

// The record file at path, read as far as a record can reach; false when
// there is none (or it is no regular file).
bool ReadRecord(const std::string& path, LRV_FileRecord* out)
{
    std::string quiet; // what is no record file records nothing
    const int fd = OpenFileToRead(path, &quiet, O_NOFOLLOW);
    if (fd < 0)
        return false;
    const std::string bytes = ReadFileHead(fd, kMaxRecord + 1);
    close(fd);
    return bytes.size() <= kMaxRecord && ParseFileRecord(bytes, out);
}

// The names of the record folder's entries.
std::vector<std::string> RecordNames()
{
    std::vector<std::string> out;
    if (Folder().empty())
        return out;
    DIR* dir = opendir(Folder().c_str());
    if (!dir)
        return out;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.')
            out.emplace_back(e->d_name);
    closedir(dir);
    return out;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The records of one fact (every fact: all) of the files of an inode number.
template <typename Each>
void ForRecordsOfInode(uint64_t inode, const LRV_FileFact* fact, Each each)
{
    // Built piece by piece: GCC 12 warns falsely (-Wrestrict) on "i" + a
    // temporary string.
    std::string prefix = "i";
    prefix += std::to_string(inode);
    prefix += '-';
    for (const std::string& name : RecordNames()) {
        std::string stem, pid;
        if (name.compare(0, prefix.size(), prefix) != 0 || ParseWriterName(name, kTemporaryMark, stem, pid) ||
            (fact && !EndsWith(name, std::string(".") + NameOf(*fact).word)))
            continue;
        LRV_FileRecord record;
        const std::string path = Folder() + "/" + name;
        if (ReadRecord(path, &record) && !record.name && record.identity.inode == inode &&
            (!fact || record.fact == *fact))
            each(path, record);
    }
}

// The name the open file has now, as the system gives it; empty for one
// without a name.
std::string NameOfOpenFile(int fd)
{
    char text[PATH_MAX + 1];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(self.c_str(), text, sizeof text - 1);
    if (n <= 0 || size_t(n) >= sizeof text - 1 || text[0] != '/')
        return std::string();
    const std::string name(text, size_t(n));
    return EndsWith(name, " (deleted)") ? std::string() : name;
}

bool IsRunning(pid_t pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

// Whether the folder may hold the file of the identity: some entry of it is
// that file, or it cannot be seen (renamed, unmounted, refused), or it is
// too large to look through (more than kSweepLook entries).
bool FolderMayHold(const std::string& folder, const LRV_FileIdentity& identity)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return true;
    bool found = false;
    size_t looked = 0;
    while (const dirent* e = readdir(dir)) {
        if (++looked > kSweepLook) {
            found = true;
            break;
        }
        LRV_FileIdentity now;
        if (e->d_ino == identity.inode && IdentityOfPath(folder + e->d_name, &now) &&
            CompareIdentity(identity, now, false) != LRV_Sameness::Other) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Whether a record of the sweep may still be of a file that is there. Only
// files of the record folder's own file system (of the device here) are
// looked for, so that no look waits on a disk or a share that does not
// answer; a record under a path is its maker's to take back.
bool RecordStays(const LRV_FileRecord& record, uint64_t here)
{
    if (record.name || record.where.empty() || record.identity.device != here)
        return true;
    // A writer still running (its process id in the name) is making it.
    std::string stem, pid;
    const std::string name = SplitFolder(record.where).second;
    if ((ParseWriterName(name, kTemporaryMark, stem, pid) || ParseWriterName(name, kKeptMark, stem, pid)) &&
        IsRunning(pid_t(std::strtol(pid.c_str(), nullptr, 10))))
        return true;
    LRV_FileIdentity now;
    if (IdentityOfPath(record.where, &now) && CompareIdentity(record.identity, now, false) != LRV_Sameness::Other)
        return true;
    // A file written through that moved away keeps its note while its copy
    // is there.
    std::string copy;
    struct stat st;
    if (record.fact == LRV_FileFact::KeptCopy) {
        ParseKeptCopyNote(record.value, nullptr, &copy);
        if (lstat(copy.c_str(), &st) == 0)
            return true;
    }
    return FolderMayHold(SplitFolder(record.where).first, record.identity);
}

// Numbers of a record line, separated by one blank.
bool ParseSizes(std::string_view line, uint64_t& a, uint64_t& b)
{
    const char* end = line.data() + line.size();
    const auto first = std::from_chars(line.data(), end, a);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ' ')
        return false;
    const auto second = std::from_chars(first.ptr + 1, end, b);
    return second.ec == std::errc() && second.ptr == end;
}

} // namespace

const char* FactWord(LRV_FileFact fact)
{
    return NameOf(fact).word;
}

void SetFileRecordFolder(const std::string& folder)
{
    Folder() = folder;
    while (Folder().size() > 1 && Folder().back() == '/')
        Folder().pop_back();
}

const std::string& FileRecordFolder()
{
    return Folder();
}

bool ParseFileRecord(std::string_view bytes, LRV_FileRecord* out)
{
    // Four lines, then the path and the text, of the sizes the fourth gives.
    std::string_view lines[4];
    size_t at = 0;
    for (std::string_view& line : lines) {
        const size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos)
            return false;
        line = bytes.substr(at, end - at);
        at = end + 1;
    }
    LRV_FileRecord record;
    bool known = false;
    for (LRV_FileFact fact : kFacts)
        if (lines[1] == NameOf(fact).word) {
            record.fact = fact;
            known = true;
        }
    const std::string_view file = "file ";
    record.name = lines[2] == "name";
    uint64_t whereSize = 0, valueSize = 0;
    if (lines[0] != kRecordLine || !known ||
        (!record.name && (lines[2].substr(0, file.size()) != file ||
                          !ParseIdentity(lines[2].substr(file.size()), &record.identity))) ||
        !ParseSizes(lines[3], whereSize, valueSize) || whereSize > kMaxValue || valueSize > kMaxValue ||
        bytes.size() - at != whereSize + valueSize)
        return false;
    record.where.assign(bytes.substr(at, size_t(whereSize)));
    record.value.assign(bytes.substr(at + size_t(whereSize)));
    *out = std::move(record);
    return true;
}

std::string FileRecordBytes(const LRV_FileRecord& record)
{
    return std::string(kRecordLine) + "\n" + NameOf(record.fact).word + "\n" +
           (record.name ? std::string("name") : "file " + IdentityText(record.identity)) + "\n" +
           std::to_string(record.where.size()) + " " + std::to_string(record.value.size()) + "\n" + record.where +
           record.value;
}

bool SetFileFact(int fd, LRV_FileFact fact, const std::string& value, const std::string& where)
{
    LRV_FileIdentity identity;
    if (fd < 0 || !IdentityOfFile(fd, &identity))
        return false;
    if (fsetxattr(fd, NameOf(fact).attribute, value.data(), value.size(), 0) == 0) {
        // An older record of its own would speak for it.
        ForRecordsOfInode(identity.inode, &fact, [&](const std::string& path, const LRV_FileRecord& r) {
            if (CompareIdentity(r.identity, identity, false) != LRV_Sameness::Other)
                unlink(path.c_str());
        });
        return true;
    }
    if (Folder().empty()) {
        errno = ENOTSUP;
        return false;
    }
    LRV_FileRecord record;
    record.fact = fact;
    record.identity = identity;
    record.where = where.empty() ? NameOfOpenFile(fd) : AbsolutePath(where);
    record.value = value;
    return WriteRecord(RecordPath(identity, fact), FileRecordBytes(record));
}

std::string WhyNoRecord(int error)
{
    if (Folder().empty() || error == ENOTSUP)
        return "the file system keeps no record of whose it is";
    const std::string folder = AbsolutePath(Folder() + "/");
    if (error == ENOSPC || error == EDQUOT)
        return "there is no room where the records of whose it is are kept (" + folder + ": " + std::strerror(error) +
               ")";
    return "the record of whose it is cannot be written in " + folder + " (" + std::strerror(error) + ")";
}

LRV_FactRead ReadFileFact(int fd, LRV_FileFact fact, std::string* value)
{
    std::vector<char> text(kMaxValue);
    const ssize_t n = fd >= 0 ? fgetxattr(fd, NameOf(fact).attribute, text.data(), text.size()) : -1;
    if (n >= 0) {
        if (value)
            value->assign(text.data(), size_t(n));
        return LRV_FactRead::Value;
    }
    // Absent, or refused by the file system: the record folder may hold it.
    if (fd >= 0 && errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EPERM)
        return LRV_FactRead::Unreadable;
    LRV_FileIdentity identity;
    if (fd < 0 || !IdentityOfFile(fd, &identity))
        return LRV_FactRead::None;
    LRV_Sameness best = LRV_Sameness::Other;
    ForRecordsOfInode(identity.inode, &fact, [&](const std::string&, const LRV_FileRecord& r) {
        const LRV_Sameness s = CompareIdentity(r.identity, identity, NameOf(fact).steady);
        if (s > best) {
            best = s;
            if (value)
                *value = r.value;
        }
    });
    return best == LRV_Sameness::Other ? LRV_FactRead::None : LRV_FactRead::Value;
}

bool FileHasFact(int fd, LRV_FileFact fact)
{
    return ReadFileFact(fd, fact, nullptr) == LRV_FactRead::Value;
}

void ClearFileFact(int fd, LRV_FileFact fact)
{
    LRV_FileIdentity identity;
    if (fd < 0 || !IdentityOfFile(fd, &identity))
        return;
    (void)fremovexattr(fd, NameOf(fact).attribute);
    bool removed = false;
    ForRecordsOfInode(identity.inode, &fact, [&](const std::string& path, const LRV_FileRecord& r) {
        if (CompareIdentity(r.identity, identity, false) != LRV_Sameness::Other)
            removed = unlink(path.c_str()) == 0 || removed;
    });
    if (removed)
        SyncFolder(Folder());
}

void ForgetFileFacts(const struct stat& st)
{
    ForRecordsOfInode(uint64_t(st.st_ino), nullptr, [&](const std::string& path, const LRV_FileRecord& r) {
        if (r.identity.device == uint64_t(st.st_dev))
            unlink(path.c_str());
    });
}

bool SetNameFact(const std::string& path, LRV_FileFact fact, const std::string& value)
{
    if (Folder().empty())
        return false;
    LRV_FileRecord record;
    record.fact = fact;
    record.name = true;
    record.where = AbsolutePath(path);
    record.value = value;
    return WriteRecord(NameRecordPath(record.where, fact), FileRecordBytes(record));
}

LRV_FactRead ReadNameFact(const std::string& path, LRV_FileFact fact, std::string* value)
{
    if (Folder().empty())
        return LRV_FactRead::None;
    const std::string absolute = AbsolutePath(path);
    LRV_FileRecord record;
    if (!ReadRecord(NameRecordPath(absolute, fact), &record) || !record.name || record.fact != fact ||
        record.where != absolute)
        return LRV_FactRead::None;
    if (value)
        *value = record.value;
    return LRV_FactRead::Value;
}

void ClearNameFact(const std::string& path, LRV_FileFact fact)
{
    if (!Folder().empty())
        unlink(NameRecordPath(AbsolutePath(path), fact).c_str());
}

void SweepFileRecords()
{
    struct stat here;
    if (Folder().empty() || stat(Folder().c_str(), &here) != 0)
        return;
    bool removed = false;
    for (const std::string& name : RecordNames()) {
        const std::string path = Folder() + "/" + name;
        std::string stem, pid;
        LRV_FileRecord record;
        if (ParseWriterName(name, kTemporaryMark, stem, pid)) {
            // A record file a killed writer did not rename into place.
            if (!IsRunning(pid_t(std::strtol(pid.c_str(), nullptr, 10))))
                removed = unlink(path.c_str()) == 0 || removed;
        } else if (ReadRecord(path, &record) && !RecordStays(record, uint64_t(here.st_dev))) {
            removed = unlink(path.c_str()) == 0 || removed;
        }
    }
    if (removed)
        SyncFolder(Folder());
}

std::string KeptCopyNoteText(const LRV_FileIdentity& file, const std::string& copy)
{
    return IdentityText(file) + "\n" + copy;
}

bool ParseKeptCopyNote(std::string_view text, LRV_FileIdentity* file, std::string* copy)
{
    const size_t line = text.find('\n');
    LRV_FileIdentity identity;
    const bool known = line != std::string_view::npos && ParseIdentity(text.substr(0, line), &identity);
    if (copy)
        copy->assign(known ? text.substr(line + 1) : text);
    if (known && file)
        *file = identity;
    return known;
}
