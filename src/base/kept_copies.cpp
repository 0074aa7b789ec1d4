#include "base/kept_copies.h"

#include "base/file.h"
#include "base/file_identity.h"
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
#include <map>
#include <vector>

namespace {

// A copy's record of its file as an identity. The record of earlier versions,
// "<device> <inode> <path>", reads as that device and inode without a birth
// time.
bool RecordedIdentity(const std::string& record, LRV_FileIdentity* out)
{
    if (ParseIdentity(record, out))
        return true;
    const char* end = record.data() + record.size();
    uint64_t device = 0, inode = 0;
    const auto d = std::from_chars(record.data(), end, device);
    if (d.ec != std::errc() || d.ptr == end || *d.ptr != ' ')
        return false;
    const auto i = std::from_chars(d.ptr + 1, end, inode);
    if (i.ec != std::errc() || i.ptr == end || *i.ptr != ' ')
        return false;
    *out = LRV_FileIdentity();
    out->volume = out->device = device;
    out->inode = inode;
    return true;
}

// A kept copy as a search sees it.
struct Copy {
    std::string path;
    struct stat st {};
    bool recorded = false; // it records its file (KeptFor)
    LRV_FileIdentity of;   // that file
    bool answered = false;
};

// Looks at the kept copy at path: false when its name is no kept copy's, it
// is no regular file or its writer holds its lock (it is being written
// through).
bool LookAtKeptCopy(const std::string& path, Copy& out)
{
    std::string stem, pid;
    if (!ParseWriterName(SplitFolder(path).second, kKeptMark, stem, pid))
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fstat(fd, &out.st) == 0 && S_ISREG(out.st.st_mode);
    // Trying the lock takes it for a moment; closing gives it back.
    if (ok && flock(fd, LOCK_EX | LOCK_NB) != 0)
        ok = errno != EWOULDBLOCK;
    std::string record;
    out.recorded = ok && ReadFileFact(fd, LRV_FileFact::KeptFor, &record) == LRV_FactRead::Value &&
                   RecordedIdentity(record, &out.of);
    out.answered = ok && FileHasFact(fd, LRV_FileFact::Answered);
    close(fd);
    out.path = path;
    return ok;
}

// Up to size bytes from the start of the open file.
std::string FirstBytes(int fd, size_t size)
{
    std::string bytes(size, '\0');
    size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, bytes.data() + got, size - got, off_t(got));
        if (n <= 0)
            break;
        got += size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

// Whether the file open as fd begins as the copy at path does (its first
// kKeptHeadBytes, or all of a shorter copy), and whether it holds the copy's
// content whole.
struct Likeness {
    bool begins = false;
    bool whole = false;
};
Likeness Compare(int fd, const std::string& copy)
{
    Likeness out;
    std::string quiet; // a copy that is no file is no copy: nothing to say
    const int c = OpenFileToRead(copy, &quiet, O_NOFOLLOW);
    struct stat sf, sc;
    if (c < 0)
        return out;
    if (fstat(fd, &sf) == 0 && fstat(c, &sc) == 0 && sc.st_size > 0) {
        const size_t head = size_t(std::min<off_t>(sc.st_size, off_t(kKeptHeadBytes)));
        const std::string mine = FirstBytes(c, head);
        out.begins = mine.size() == head && FirstBytes(fd, head) == mine;
        out.whole = out.begins && sf.st_size == sc.st_size;
        std::vector<char> x(size_t(1) << 20), y(x.size());
        for (off_t at = off_t(head); out.whole && at < sc.st_size;) {
            const size_t want = size_t(std::min<off_t>(off_t(x.size()), sc.st_size - at));
            out.whole = pread(fd, x.data(), want, at) == ssize_t(want) && pread(c, y.data(), want, at) == ssize_t(want) &&
                        std::memcmp(x.data(), y.data(), want) == 0;
            at += off_t(want);
        }
    }
    close(c);
    return out;
}

// The regular file path stands for (links followed into target), open for
// reading, and what it is; -1 when there is none.
int OpenFileOf(const std::string& path, std::string& target, LRV_FileIdentity& identity)
{
    if (!ResolveLinks(path, target, true))
        return -1;
    std::string quiet; // the opening of what is no file says why
    const int fd = OpenFileToRead(target, &quiet);
    if (fd >= 0 && !IdentityOfFile(fd, &identity)) {
        close(fd);
        return -1;
    }
    return fd;
}

// A copy judged for one file.
struct Judged {
    Copy copy;
    LRV_Sameness whose = LRV_Sameness::Other; // how sure it is the file's
    bool pending = false;                     // the file waits for it
    bool held = false;                        // the file holds it whole
};

// Every kept copy that may be the file's (open as fd, of identity, at
// target): those beside it, the one it names, and those the notes of the
// record folder name; each judged.
std::vector<Judged> JudgeCopies(int fd, const LRV_FileIdentity& identity, const std::string& target)
{
    // The copies named, and how sure each note is of this file.
    std::map<std::string, LRV_Sameness> named;
    const auto name = [&](const std::string& copy, LRV_Sameness sure) {
        LRV_Sameness& s = named[AbsolutePath(copy)];
        s = std::max(s, sure);
    };
    std::string note;
    LRV_Sameness sure = LRV_Sameness::Other;
    if (ReadFileFact(fd, LRV_FileFact::KeptCopy, &note, &sure) == LRV_FactRead::Value)
        name(note, sure);
    for (const LRV_RecordedFact& r : RecordedFacts(LRV_FileFact::KeptCopy))
        name(r.value, CompareIdentity(r.identity, identity, true));
    std::vector<std::string> paths;
    const auto [folder, own] = SplitFolder(target);
    const std::string absoluteFolder = SplitFolder(AbsolutePath(target)).first;
    for (const LRV_WriterName& w : WriterNamesIn(folder, kKeptMark))
        paths.push_back(w.path);
    // Those named after the file.
    std::vector<std::string> ofItsName;
    for (const LRV_WriterName& w : WriterNamesOf(target, kKeptMark))
        ofItsName.push_back(w.path);
    for (const auto& [copy, s] : named) {
        // A copy beside the file is named by the folder part of its own path.
        const auto [copyFolder, copyName] = SplitFolder(copy);
        paths.push_back(copyFolder == absoluteFolder ? folder + copyName : copy);
    }
    std::vector<Judged> out;
    for (const std::string& path : paths) {
        Judged j;
        if (!LookAtKeptCopy(path, j.copy) || std::any_of(out.begin(), out.end(), [&](const Judged& o) {
                return o.copy.st.st_dev == j.copy.st.st_dev && o.copy.st.st_ino == j.copy.st.st_ino;
            }))
            continue;
        const auto n = named.find(AbsolutePath(path));
        const LRV_Sameness note = n != named.end() ? n->second : LRV_Sameness::Other;
        // A look-alike of the program's names that nothing records is nobody's.
        if (!j.copy.recorded && n == named.end())
            continue;
        const LRV_Sameness recorded =
            j.copy.recorded ? CompareIdentity(j.copy.of, identity, false) : LRV_Sameness::Other;
        // The first bytes tell which content the file was being given, not
        // which file: they count for a copy that is the file's by its note,
        // its record or its name (another file's copy may hold the same).
        const bool linked = note != LRV_Sameness::Other || recorded != LRV_Sameness::Other ||
                            std::find(ofItsName.begin(), ofItsName.end(), path) != ofItsName.end();
        if (!linked)
            continue;
        const Likeness like = Compare(fd, path);
        j.held = like.whole;
        j.pending = like.begins || note != LRV_Sameness::Other;
        j.whose = like.begins ? LRV_Sameness::Same : std::max(note, recorded);
        out.push_back(std::move(j));
    }
    std::sort(out.begin(), out.end(),
              [](const Judged& a, const Judged& b) { return LaterTime(a.copy.st.st_mtim, b.copy.st.st_mtim); });
    return out;
}

} // namespace

bool KeepCompleteCopy(int copy, const std::string& temporary, int file, const std::string& target,
                      std::string* kept)
{
    const std::string keptName = KeptNameOf(temporary);
    // The copy records whose content it keeps, and the file names the copy
    // before the copy has that name: whenever the write is cut short from
    // here on, the file leads to a complete copy of its new content.
    LRV_FileIdentity of;
    int error = 0;
    std::string why;
    if (!IdentityOfFile(file, &of) ||
        !SetFileFact(copy, LRV_FileFact::KeptFor, IdentityText(of), keptName) ||
        !SetFileFact(file, LRV_FileFact::KeptCopy, AbsolutePath(keptName), target)) {
        error = errno ? errno : EIO;
        why = WhyNoRecord(error);
    }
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
                 EscapeLineBreaks(keptName).c_str(), why.empty() ? std::strerror(error) : why.c_str());
        return false;
    }
    SyncFolder(FolderOfFile(keptName));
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

LRV_KeptCopy PendingKeptCopy(const std::string& path)
{
    std::string target;
    LRV_FileIdentity identity;
    const int fd = OpenFileOf(path, target, identity);
    if (fd < 0)
        return {};
    const std::vector<Judged> copies = JudgeCopies(fd, identity, target);
    close(fd);
    const Judged* best = nullptr;
    for (const Judged& j : copies)
        if (j.pending && !j.held && j.whose != LRV_Sameness::Other && (!best || j.whose > best->whose))
            best = &j;
    if (!best)
        return {};
    return {best->copy.path, best->copy.answered, false, best->whose != LRV_Sameness::Same};
}

std::vector<LRV_KeptCopy> LeftKeptCopies(const std::string& path)
{
    std::string target;
    LRV_FileIdentity identity;
    const int fd = OpenFileOf(path, target, identity);
    if (fd < 0)
        return {};
    std::vector<LRV_KeptCopy> out;
    for (Judged& j : JudgeCopies(fd, identity, target)) {
        const bool likely = j.whose == LRV_Sameness::Likely;
        if (j.whose == LRV_Sameness::Same || (likely && (j.copy.answered || j.pending)))
            out.push_back({std::move(j.copy.path), j.copy.answered, j.held, likely});
    }
    close(fd);
    return out;
}

void NoteKeptCopyAnswered(const std::string& copy)
{
    const int fd = open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    SetFileFact(fd, LRV_FileFact::Answered, "yes", copy);
    close(fd);
}
