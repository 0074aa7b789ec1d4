#include "base/file_safety/kept_copies.h"

#include "base/file.h"
#include "base/file_safety/file_identity.h"
#include "base/file_safety/file_records.h"
#include "base/log.h"
#include "base/move_file.h"
#include "base/file_safety/replace_names.h"
#include "base/text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// What is known of one copy for one file.
struct Evidence {
    bool inUse = false;       // its writer holds its lock
    bool beside = false;      // it lies in the folder of the file's path
    bool namedAfter = false;  // and its name is one of the file's, as a writer names it
    bool begins = false;      // the file begins as the copy does
    bool whole = false;       // the file holds the copy's content byte for byte
    bool named = false;       // the file's note names it
    bool earlierNote = false; // that note holds no identity (an earlier version's)
    LRV_Sameness madeFor = LRV_Sameness::Other; // the note was made for this file
    bool asItWas = false;                        // the file is as it was noted
    bool answered = false; // the user answered for it when its file's open offered it
};

struct Judgement {
    LRV_KeptVerdict verdict;
    bool ofTheFile;
};

// The one decision, in the order the evidence counts.
Judgement Judge(const Evidence& e)
{
    using V = LRV_KeptVerdict;
    // The file's own copy, made for it: its note names it, or it lies beside
    // it under its name. A copy the file leads to by content alone may be
    // another file's as well (a copy of the file, or another file given the
    // same content) and is never its to settle.
    const bool noteOfTheFile = e.named && (e.earlierNote || e.madeFor != LRV_Sameness::Other);
    const bool own = noteOfTheFile || e.namedAfter;
    // Its writer still writes it.
    if (e.inUse)
        return {V::Nothing, false};
    // The file holds its content whole: nothing to give.
    if (e.whole)
        return {V::Nothing, own};
    // The content first: it tells what the file was being given, and a copy
    // beside the file, or named by the file's own note, is one it was being
    // given from.
    if (e.begins && (e.beside || noteOfTheFile))
        return {V::Offered, own};
    // A copy the user answered for, beside the file under its name, stays
    // the file's for its next whole save to settle, though a later save cut
    // short left the file leading to another.
    if (!e.named)
        return {V::Nothing, e.namedAfter && e.answered};
    // Named by a note of an earlier version, which tells nothing of the
    // file.
    if (e.earlierNote)
        return {V::Asked, true};
    // The note was made for another file (taken along by a copy of it).
    if (!noteOfTheFile)
        return {V::Nothing, false};
    // The file's note names it: asked when the file changed since, or
    // without birth times to tell it from another file on its inode.
    if (!e.asItWas)
        return {V::Asked, true};
    return {e.madeFor == LRV_Sameness::Same ? V::Offered : V::Asked, true};
}

// The file's note, judged against the file as it is now.
struct Note {
    bool present = false;
    bool known = false; // it holds the identity of the file it was made for
    std::string copy;   // the copy it names (an absolute path)
    LRV_Sameness madeFor = LRV_Sameness::Other;
    bool asItWas = false;
};

Note ReadNote(int fd, const LRV_FileIdentity& now)
{
    Note note;
    std::string text;
    if (ReadFileFact(fd, LRV_FileFact::KeptCopy, &text) != LRV_FactRead::Value)
        return note;
    note.present = true;
    LRV_FileIdentity noted;
    note.known = ParseKeptCopyNote(text, &noted, &note.copy);
    if (note.known) {
        note.madeFor = CompareIdentity(noted, now, false);
        note.asItWas = CompareIdentity(noted, now, true) != LRV_Sameness::Other;
    }
    return note;
}

// A kept copy, open for reading, as a search sees it.
struct Copy {
    int fd = -1;
    struct stat st {};
    bool inUse = false;
    bool answered = false;
};

// Opens the kept copy at path: false when its name is no kept copy's or it
// is no regular file. Trying its lock takes it for a moment; the close gives
// it back.
bool OpenKeptCopy(const std::string& path, Copy& out)
{
    std::string stem, pid, quiet; // a copy that is no file is no copy: nothing to say
    if (!ParseWriterName(SplitFolder(path).second, kKeptMark, stem, pid))
        return false;
    out.fd = OpenFileToRead(path, &quiet, O_NOFOLLOW);
    if (out.fd < 0)
        return false;
    if (fstat(out.fd, &out.st) != 0) {
        close(out.fd);
        out.fd = -1;
        return false;
    }
    // Where the file system keeps no locks, no writer holds one either.
    out.inUse = flock(out.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    out.answered = FileHasFact(out.fd, LRV_FileFact::Answered);
    return true;
}

// Whether the file open as fd begins as the copy does (its first
// kFileHeadBytes, or all of a shorter copy), and whether it holds the copy's
// content whole.
void Compare(int fd, const Copy& copy, Evidence& e)
{
    struct stat sf;
    if (fstat(fd, &sf) != 0 || copy.st.st_size <= 0)
        return;
    const size_t head = size_t(std::min<off_t>(copy.st.st_size, off_t(kFileHeadBytes)));
    const std::string mine = ReadFileHead(copy.fd, head);
    e.begins = mine.size() == head && ReadFileHead(fd, head) == mine;
    e.whole = e.begins && sf.st_size == copy.st.st_size;
    if (!e.whole || copy.st.st_size <= off_t(head))
        return;
    // Only a file that begins as the copy and has its size is read further.
    std::vector<char> x(size_t(std::min<off_t>(copy.st.st_size - off_t(head), off_t(1) << 20))), y(x.size());
    for (off_t at = off_t(head); e.whole && at < copy.st.st_size;) {
        const size_t want = size_t(std::min<off_t>(off_t(x.size()), copy.st.st_size - at));
        e.whole = pread(fd, x.data(), want, at) == ssize_t(want) &&
                  pread(copy.fd, y.data(), want, at) == ssize_t(want) && std::memcmp(x.data(), y.data(), want) == 0;
        at += off_t(want);
    }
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

} // namespace

bool NoteKeptCopy(int file, const std::string& kept, const std::string& target)
{
    LRV_FileIdentity now;
    if (!IdentityOfFile(file, &now))
        return false;
    // Which file and what it held, not its change time: the note's own
    // setting changes that.
    now.changeSeconds = now.changeNanoseconds = 0;
    return SetFileFact(file, LRV_FileFact::KeptCopy, KeptCopyNoteText(now, AbsolutePath(kept)), target);
}

bool KeepCompleteCopy(int copy, const std::string& temporary, int file, const std::string& target,
                      std::string* kept)
{
    const std::string keptName = KeptNameOf(temporary);
    // The file names the copy before the copy has that name: whenever the
    // write is cut short from here on, the file leads to a complete copy of
    // its new content.
    int error = 0;
    std::string why;
    errno = 0;
    if (!NoteKeptCopy(file, keptName, target)) {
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

namespace {

// Every kept copy that may be the file's, judged for the file open as fd
// (at target, as identity tells it): JudgeKeptCopies, for one descriptor.
std::vector<LRV_KeptCopy> JudgeKeptCopiesOf(int fd, const std::string& target, const LRV_FileIdentity& identity)
{
    const Note note = ReadNote(fd, identity);
    const std::string notedName = SplitFolder(note.copy).second;
    // The copies beside the file, then the one its note names (the same
    // file, found twice, counts once: as one beside it).
    std::vector<std::pair<std::string, bool>> paths;
    for (const LRV_WriterName& w : WriterNamesIn(SplitFolder(target).first, kKeptMark))
        paths.emplace_back(w.path, true);
    // A copy beside the file under its name, or under another of its names
    // there (a save through its second name made it).
    std::vector<std::string> ofItsName;
    for (const LRV_WriterName& w : WriterNamesOf(target, kKeptMark))
        ofItsName.push_back(w.path);
    struct stat file {};
    fstat(fd, &file);
    const auto namedAfter = [&](const std::string& copyPath) {
        std::string stem, pid;
        struct stat st;
        const auto [folder, name] = SplitFolder(copyPath);
        return std::find(ofItsName.begin(), ofItsName.end(), copyPath) != ofItsName.end() ||
               (ParseWriterName(name, kKeptMark, stem, pid) && lstat((folder + stem).c_str(), &st) == 0 &&
                st.st_dev == file.st_dev && st.st_ino == file.st_ino);
    };
    if (note.present)
        paths.emplace_back(note.copy, false);
    std::vector<LRV_KeptCopy> out;
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (const auto& [copyPath, beside] : paths) {
        Copy copy;
        if (!OpenKeptCopy(copyPath, copy))
            continue;
        const std::pair<dev_t, ino_t> id{copy.st.st_dev, copy.st.st_ino};
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
            close(copy.fd);
            continue;
        }
        seen.push_back(id);
        Evidence e;
        e.inUse = copy.inUse;
        e.beside = beside;
        e.namedAfter = beside && namedAfter(copyPath);
        e.named = note.present && (beside ? SplitFolder(copyPath).second == notedName : true);
        e.earlierNote = e.named && !note.known;
        e.madeFor = e.named ? note.madeFor : LRV_Sameness::Other;
        e.asItWas = e.named && note.asItWas;
        e.answered = copy.answered;
        Compare(fd, copy, e);
        close(copy.fd);
        const Judgement j = Judge(e);
        LRV_KeptCopy c;
        c.path = copyPath;
        c.verdict = j.verdict;
        c.answered = copy.answered;
        c.held = e.whole;
        c.noted = e.named;
        c.ofTheFile = j.ofTheFile;
        c.modified = copy.st.st_mtim;
        out.push_back(std::move(c));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const LRV_KeptCopy& a, const LRV_KeptCopy& b) { return LaterTime(a.modified, b.modified); });
    return out;
}

} // namespace

std::vector<LRV_KeptCopy> JudgeKeptCopies(const std::string& path)
{
    std::string target;
    LRV_FileIdentity identity;
    const int fd = OpenFileOf(path, target, identity);
    if (fd < 0)
        return {};
    std::vector<LRV_KeptCopy> out = JudgeKeptCopiesOf(fd, target, identity);
    close(fd);
    return out;
}

LRV_KeptCopy PendingKeptCopy(const std::string& path)
{
    LRV_KeptCopy best;
    const auto rank = [](const LRV_KeptCopy& c) { return 2 * int(c.verdict) + (c.ofTheFile ? 1 : 0); };
    for (LRV_KeptCopy& c : JudgeKeptCopies(path))
        if (c.verdict != LRV_KeptVerdict::Nothing && rank(c) > rank(best))
            best = std::move(c);
    return best;
}

std::vector<LRV_KeptCopy> LeftKeptCopies(const std::string& path)
{
    std::vector<LRV_KeptCopy> out;
    for (LRV_KeptCopy& c : JudgeKeptCopies(path))
        if (c.ofTheFile)
            out.push_back(std::move(c));
    return out;
}

std::vector<std::string> SettleHeldKeptCopies(const std::string& path,
                                              const std::function<bool(const std::string&)>& dispose)
{
    // The file judged is the file synced and settled: one descriptor, so
    // that a file put under the name meanwhile has no copy taken for it.
    std::string target;
    LRV_FileIdentity identity;
    const int fd = OpenFileOf(path, target, identity);
    if (fd < 0)
        return {};
    std::vector<LRV_KeptCopy> held;
    for (LRV_KeptCopy& c : JudgeKeptCopiesOf(fd, target, identity))
        if (c.held && c.ofTheFile)
            held.push_back(std::move(c));
    // The content goes to the disk before the last copy of it may go.
    if (held.empty() || fsync(fd) != 0) {
        close(fd);
        return {};
    }
    std::vector<std::string> gone;
    bool noted = false;
    for (const LRV_KeptCopy& c : held)
        if (dispose(c.path)) {
            gone.push_back(c.path);
            noted = noted || c.noted;
        }
    if (noted)
        SettleKeptCopy(fd);
    close(fd);
    return gone;
}

void NoteKeptCopyAnswered(const std::string& copy)
{
    std::string quiet;
    const int fd = OpenFileToRead(copy, &quiet, O_NOFOLLOW);
    if (fd < 0)
        return;
    SetFileFact(fd, LRV_FileFact::Answered, "yes", copy);
    close(fd);
}

std::string KeptCopyBeingWritten(int fd)
{
    LRV_FileIdentity identity;
    if (!IdentityOfFile(fd, &identity))
        return std::string();
    const Note note = ReadNote(fd, identity);
    Copy copy;
    if (!note.present || (note.known && note.madeFor == LRV_Sameness::Other) || !OpenKeptCopy(note.copy, copy))
        return std::string();
    close(copy.fd);
    return copy.inUse ? note.copy : std::string();
}
