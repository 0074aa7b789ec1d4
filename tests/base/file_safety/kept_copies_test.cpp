// Kept copies: the complete new content of a file that a replacement writes
// through the file itself, kept beside it until that write has reached the
// disk, and whose each copy is. Each behaviour holds on a file system with
// extended attributes and on one without (every attribute call failing with
// ENOTSUP, the facts then kept in the record folder).

#include "base/file.h"
#include "base/file_safety/file_identity.h"
#include "base/file_safety/file_records.h"
#include "base/file_safety/kept_copies.h"
#include "base/file_safety/save_steps.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "failing_system_calls.h"
#include "folder_mount.h"
#include "heap_watch.h"
#include "base/scratch_dir.h"
#include "base/writer_files.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

class KeptCopyTest : public FileSystemTest {
protected:
    std::vector<std::string> Paths(const std::vector<LRV_KeptCopy>& copies)
    {
        std::vector<std::string> out;
        for (const LRV_KeptCopy& c : copies)
            out.push_back(c.path);
        return out;
    }

    // The kept copies in the folder (names holding ".kept-").
    std::vector<std::string> KeptIn(const std::filesystem::path& folder)
    {
        std::vector<std::string> out;
        for (const std::string& name : NamesIn(folder))
            if (name.find(".kept-") != std::string::npos)
                out.push_back((folder / name).string());
        return out;
    }
};

// The identity a copy records of the file at path, as it is now: which file
// and what it holds, without its change time (which the note's own setting
// moves).
std::string RecordOf(const std::string& path)
{
    LRV_FileIdentity identity;
    EXPECT_TRUE(IdentityOfPath(path, &identity)) << path;
    identity.changeSeconds = identity.changeNanoseconds = 0;
    return IdentityText(identity);
}

// A replacement of path by bytes in a process of its own, killed (as a crash
// would end it) when it reaches the step; false when it did not get there.
// The process is a copy of the calling thread: it refuses what that thread
// refuses.
bool SaveKilledAt(const char* step, const std::string& path, const std::string& bytes)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        SetSaveStepWatch([step](const char* reached, const std::string&) {
            if (std::string(reached) == step)
                kill(getpid(), SIGKILL);
        });
        ReplaceFileWith(path, [&](FILE* f) { return std::fputs(bytes.c_str(), f) >= 0; });
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

// Copies beside the file that it begins as are its own, whatever records
// there are: found newest first, through a link to the file too; a copy is
// in use only while its writer holds its lock, whatever process has its
// writer's process id now (process 1 runs, as a reused id would); a user's
// file named like a copy that the file does not begin as is nobody's. No
// clean-up removes a copy.
TEST_P(KeptCopyTest, CopiesTheFileBeginsAsAreItsOwn)
{
    const std::string file = dir.Write("scene.vox", std::string("new content, then the old rest"));
    const std::string ended = std::to_string(EndedProcess());
    const std::string older = dir.File("scene.vox.kept-" + ended + "-abc123");
    const std::string newer = dir.File("scene.vox.kept-" + ended + "-def456");
    const std::string reused = dir.File("scene.vox.kept-1-ghi789");
    const std::string writing = dir.File("scene.vox.kept-" + std::to_string(getpid()) + "-jkl012");
    const std::string lookAlike = dir.File("scene.vox.kept-999999998-abc123");
    for (const std::string& copy : {older, newer, reused, writing})
        WriteFileBytes(copy, std::string("new content"));
    WriteFileBytes(lookAlike, std::string("a user's own file"));
    const timespec early[2] = {{0, UTIME_OMIT}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, older.c_str(), early, 0), 0);
    const int held = open(writing.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_EQ(symlink("scene.vox", dir.File("link.vox").c_str()), 0);

    std::vector<std::string> found, throughLink;
    std::vector<LRV_KeptCopy> judged;
    const bool ran = OnFileSystem([&] {
        found = Paths(LeftKeptCopies(file));
        throughLink = Paths(LeftKeptCopies(dir.File("link.vox")));
        judged = JudgeKeptCopies(file);
        testing::internal::CaptureStdout();
        RemoveLeftTemporariesIn(dir.Path().string());
        RemoveLeftTemporaries(file);
        EXPECT_TRUE(ReplaceFileWith(file, [](FILE* f) { return std::fputs("new", f) >= 0; }));
        testing::internal::GetCapturedStdout();
    });
    close(held);
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_EQ(found, (std::vector<std::string>{reused, newer, older}));
    EXPECT_EQ(throughLink.size(), 3u);
    // In use or nobody's: nothing, and not the file's to settle; the others
    // offered as the file's own.
    for (const LRV_KeptCopy& c : judged) {
        const bool offered = c.path != writing && c.path != lookAlike;
        EXPECT_EQ(c.verdict, offered ? LRV_KeptVerdict::Offered : LRV_KeptVerdict::Nothing) << c.path;
        EXPECT_EQ(c.ofTheFile, offered) << c.path;
        EXPECT_FALSE(c.held) << c.path;
    }
    EXPECT_EQ(judged.size(), 5u);
    for (const std::string& copy : {older, newer, reused, writing, lookAlike})
        EXPECT_TRUE(std::filesystem::exists(copy)) << copy;
}

// A write through that did not finish (here its writes fail; a crash would
// leave the same): the file names the copy, with the file as it is, and the
// copy is found from each of the file's names, in its folder or another, and
// from no other file, not even one whose long name the copy's cut name
// begins. Once the file is written whole by another save, nothing leads to
// that copy any more: it stays where it is, nobody's.
TEST_P(KeptCopyTest, AnUnfinishedWriteThroughIsFoundFromEveryNameOfItsFileOnly)
{
    std::filesystem::create_directory(dir.Path() / "sub");
    const std::string path = dir.Write(std::string(240, 'w') + "-two.vox", std::string("old bytes"));
    const std::string neighbour = dir.Write(std::string(240, 'w') + "-one.vox", std::string("another file"));
    const std::string second = dir.File("second.vox"), third = dir.File("sub/third.vox");
    ASSERT_EQ(link(path.c_str(), second.c_str()), 0);
    ASSERT_EQ(link(path.c_str(), third.c_str()), 0);
    std::string identity;
    bool replaced = true, filtered = false;
    std::string note, out;
    std::vector<std::string> kept, pending, afterwards;
    std::vector<LRV_KeptCopy> left, leftOfNeighbour, leftAfterwards;
    const bool ran = OnFileSystem([&] {
        testing::internal::CaptureStdout();
        filtered = WithSystemCallFailing(SYS_pwrite64, EIO, [&] {
            replaced = ReplaceFileWith(path, [](FILE* f) { return std::fputs("new bytes, all of them", f) >= 0; });
        });
        out = testing::internal::GetCapturedStdout();
        identity = RecordOf(path); // as the room for the new bytes left it
        kept = KeptIn(dir.Path());
        FactOfFileAt(second, LRV_FileFact::KeptCopy, &note);
        for (const std::string& name : {path, second, third, neighbour})
            pending.push_back(PendingKeptCopy(name).path);
        left = LeftKeptCopies(third);
        leftOfNeighbour = LeftKeptCopies(neighbour);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(ReplaceFileWith(third, [](FILE* f) { return std::fputs("whole", f) >= 0; }));
        testing::internal::GetCapturedStdout();
        for (const std::string& name : {path, second, third})
            afterwards.push_back(PendingKeptCopy(name).path);
        leftAfterwards = LeftKeptCopies(path);
    });
    if (!ran || !filtered)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_FALSE(replaced);
    ASSERT_EQ(kept.size(), 1u) << out;
    EXPECT_NE(out.find("the new content is kept in " + kept[0]), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(kept[0]), "new bytes, all of them");
    EXPECT_EQ(note, identity + "\n" + kept[0]);
    EXPECT_EQ(pending[0], kept[0]);
    EXPECT_EQ(pending[1], kept[0]);
    EXPECT_TRUE(std::filesystem::equivalent(pending[2], kept[0])) << pending[2];
    EXPECT_EQ(pending[3], "");
    EXPECT_EQ(left.size(), 1u);
    EXPECT_TRUE(leftOfNeighbour.empty());

    EXPECT_EQ(ReadFileBytes(path), "whole");
    for (const std::string& p : afterwards)
        EXPECT_EQ(p, "");
    EXPECT_TRUE(leftAfterwards.empty());
    EXPECT_EQ(ReadFileBytes(kept[0]), "new bytes, all of them");
}

// The file names its kept copy until its new content is on the disk: when
// the sync of all the bytes written through it fails (a failing disk), the
// replacement fails, the copy stays complete and the file still names it,
// so that whatever of the bytes does not reach the disk, the next open
// finds the copy. While the file holds the copy's content whole, nothing is
// offered: the copy is held, and the file's next open settles it (the file
// synced, the copy handed over to go, the note taken off). One the disposal
// could not move stays, and so does the note that names it.
TEST_P(KeptCopyTest, TheFileNamesItsCopyUntilItsNewContentIsSynced)
{
    const std::string path = dir.Write("scene.vox", std::string("old bytes"));
    const std::string second = dir.File("second.vox");
    ASSERT_EQ(link(path.c_str(), second.c_str()), 0);
    struct stat file;
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    LRV_ReplaceHow how;
    int syncsOfTheFile = 0;
    how.sync = [&](int fd) {
        struct stat st;
        // The first sync is of the file's first bytes, the second of all.
        if (fstat(fd, &st) == 0 && st.st_ino == file.st_ino && ++syncsOfTheFile == 2) {
            errno = EIO;
            return -1;
        }
        return fsync(fd);
    };
    bool replaced = true;
    std::string out, pending, named;
    std::vector<std::string> kept;
    std::vector<LRV_KeptCopy> left;
    std::vector<std::string> refused, settled;
    std::string keptBytes;
    LRV_FactRead noteAfterRefusal = LRV_FactRead::None, noteAfterwards = LRV_FactRead::Value;
    const bool ran = OnFileSystem([&] {
        testing::internal::CaptureStdout();
        replaced = ReplaceFileWith(path, [](FILE* f) { return std::fputs("new bytes", f) >= 0; }, how);
        out = testing::internal::GetCapturedStdout();
        kept = KeptIn(dir.Path());
        // The note: the file's attribute, or a record of the file.
        std::string text;
        if (FactOfFileAt(second, LRV_FileFact::KeptCopy, &text) == LRV_FactRead::Value)
            ParseKeptCopyNote(text, nullptr, &named);
        pending = PendingKeptCopy(second).path;
        left = LeftKeptCopies(second);
        if (kept.size() == 1)
            keptBytes = ReadFileBytes(kept[0]);
        refused = SettleHeldKeptCopies(second, [](const std::string&) { return false; });
        noteAfterRefusal = FactOfFileAt(second, LRV_FileFact::KeptCopy, nullptr);
        settled = SettleHeldKeptCopies(second, [](const std::string& c) { return unlink(c.c_str()) == 0; });
        noteAfterwards = FactOfFileAt(path, LRV_FileFact::KeptCopy, nullptr);
    });
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_TRUE(refused.empty());
    EXPECT_EQ(noteAfterRefusal, LRV_FactRead::Value);
    EXPECT_EQ(settled, kept);
    EXPECT_EQ(noteAfterwards, LRV_FactRead::None);
    EXPECT_TRUE(KeptIn(dir.Path()).empty());
    EXPECT_EQ(ReadFileBytes(path), "new bytes");
    EXPECT_FALSE(replaced);
    EXPECT_EQ(syncsOfTheFile, 2);
    ASSERT_EQ(kept.size(), 1u) << out;
    EXPECT_NE(out.find("cannot write " + path + " through its own file: Input/output error; the new content is kept in " +
                       kept[0]),
              std::string::npos)
        << out;
    EXPECT_EQ(keptBytes, "new bytes");
    EXPECT_EQ(named, kept[0]);
    EXPECT_EQ(pending, "");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].held);
    EXPECT_TRUE(left[0].ofTheFile);
    EXPECT_EQ(left[0].verdict, LRV_KeptVerdict::Nothing);
}

// What a save of the file settles: a copy the user has answered for, and one
// whose content the file holds byte for byte.
TEST_P(KeptCopyTest, AnsweredAndHeldCopiesAreTold)
{
    const std::string path = dir.Write("scene.vox", std::string("old bytes"));
    ASSERT_EQ(link(path.c_str(), dir.File("second.vox").c_str()), 0);
    std::vector<LRV_KeptCopy> before, answered, held;
    std::string offered;
    const bool ran = OnFileSystem([&] {
        testing::internal::CaptureStdout();
        WithSystemCallFailing(SYS_pwrite64, EIO, [&] {
            ReplaceFileWith(path, [](FILE* f) { return std::fputs("new bytes", f) >= 0; });
        });
        testing::internal::GetCapturedStdout();
        before = LeftKeptCopies(path);
        offered = PendingKeptCopy(path).path;
        NoteKeptCopyAnswered(offered);
        answered = LeftKeptCopies(path);
        WriteFileBytes(dir.File("second.vox"), std::string("new bytes")); // the same file, by its other name
        held = LeftKeptCopies(path);
    });
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(offered, before[0].path);
    EXPECT_FALSE(before[0].answered);
    EXPECT_FALSE(before[0].held);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_TRUE(answered[0].answered);
    EXPECT_FALSE(answered[0].held);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(held[0].held);
}

// A write through a file of a name so long that the temporary file's name
// is cut: the complete copy takes its kept name (which fits), and once the
// write through has succeeded nothing is left beside the file, nor in the
// record folder.
TEST_P(KeptCopyTest, WritesThroughAFileOfTheLongestNameKeepNothingBehind)
{
    const std::string name = std::string(250, 'w') + ".vox";
    ASSERT_EQ(name.size(), 254u);
    const std::string path = dir.File(name), second = dir.File("second.vox");
    WriteFileBytes(path, std::string("old"));
    ASSERT_EQ(link(path.c_str(), second.c_str()), 0);
    bool replaced = false;
    std::string out;
    const bool ran = OnFileSystem([&] {
        testing::internal::CaptureStdout();
        replaced = ReplaceFileWith(path, [](FILE* f) { return std::fputs("new bytes", f) >= 0; });
        out = testing::internal::GetCapturedStdout();
    });
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_TRUE(replaced);
    EXPECT_EQ(out, "");
    EXPECT_EQ(ReadFileBytes(second), "new bytes");
    std::vector<std::string> want{"second.vox", name};
    if (std::filesystem::exists(dir.Path() / "records")) {
        EXPECT_TRUE(NamesIn(dir.Path() / "records").empty());
        want.push_back("records");
        std::sort(want.begin(), want.end());
    }
    EXPECT_EQ(NamesIn(dir.Path()), want);
}

// A save killed the moment its copy has its kept name (the file as it was)
// and one killed once the file's first bytes are the new ones: the copy is
// found from the file after a rename, after a move to another folder, and
// from its remaining name once another file took its first name; never from
// that other file. Names of any bytes (240 bytes that are no UTF-8) keep
// their copies and temporaries recognised.
TEST_P(KeptCopyTest, ACopyFollowsItsFileWhereverItGoes)
{
    std::filesystem::create_directory(dir.Path() / "moved");
    const std::string oddName(240, '\x85');
    for (const char* step : {"kept", "first-bytes"}) {
        for (const std::string& name : {std::string("scene.vox"), oddName + ".vox"}) {
            SCOPED_TRACE(std::string(step) + " " + (name == "scene.vox" ? name : "240 bytes of 0x85"));
            const std::string path = dir.Write(name, std::string(5000, 'o'));
            const std::string second = dir.File("second.vox");
            ASSERT_EQ(link(path.c_str(), second.c_str()), 0);
            std::vector<std::string> seen;
            std::string kept;
            const bool ran = OnFileSystem([&] {
                ASSERT_TRUE(SaveKilledAt(step, path, std::string(6000, 'n')));
                const std::vector<std::string> copies = KeptIn(dir.Path());
                ASSERT_EQ(copies.size(), 1u);
                kept = copies[0];
                std::filesystem::rename(path, dir.File("renamed.vox"));
                seen.push_back(PendingKeptCopy(dir.File("renamed.vox")).path);
                std::filesystem::rename(dir.File("renamed.vox"), dir.File("moved/scene.vox"));
                seen.push_back(PendingKeptCopy(dir.File("moved/scene.vox")).path);
                // Another program's save puts a new file under the first name.
                WriteFileBytes(dir.File("new.vox"), std::string(5000, 'o'));
                std::filesystem::rename(dir.File("new.vox"), dir.File("moved/scene.vox"));
                seen.push_back(PendingKeptCopy(second).path);
                seen.push_back(PendingKeptCopy(dir.File("moved/scene.vox")).path);
            });
            if (!ran)
                GTEST_SKIP() << "no seccomp filter here";
            EXPECT_EQ(seen, (std::vector<std::string>{kept, kept, kept, ""}));
            // The name was cut where the limit fell, not to nothing.
            EXPECT_EQ(std::filesystem::path(kept).filename().string().compare(0, 200, oddName, 0, 200) == 0,
                      name != "scene.vox")
                << kept;
            for (const std::string& left : NamesIn(dir.Path()))
                if (left != "moved" && left != "records")
                    std::filesystem::remove(dir.Path() / left);
            std::filesystem::remove(dir.Path() / "moved/scene.vox");
        }
    }
}

// Two writers through one file: while one writes (its process stopped once
// the file's first bytes are new), another is refused and leaves nothing
// behind; the first, killed then, leaves its copy, which the file still
// names and begins as.
TEST_P(KeptCopyTest, OneWriterThroughAFileAtATime)
{
    const std::string path = dir.Write("scene.vox", std::string(5000, 'o'));
    ASSERT_EQ(link(path.c_str(), dir.File("second.vox").c_str()), 0);
    bool second = true;
    std::string out, pending;
    std::vector<std::string> keptWhileWriting, kept;
    const bool ran = OnFileSystem([&] {
        std::fflush(stdout);
        const pid_t first = fork();
        if (first == 0) {
            SetSaveStepWatch([](const char* step, const std::string&) {
                if (std::string(step) == "first-bytes")
                    raise(SIGSTOP);
            });
            ReplaceFileWith(path, [](FILE* f) { return std::fputs(std::string(6000, '1').c_str(), f) >= 0; });
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
        ASSERT_TRUE(WIFSTOPPED(status));
        keptWhileWriting = KeptIn(dir.Path());
        testing::internal::CaptureStdout();
        second = ReplaceFileWith(path, [](FILE* f) { return std::fputs(std::string(7000, '2').c_str(), f) >= 0; });
        out = testing::internal::GetCapturedStdout();
        kept = KeptIn(dir.Path());
        kill(first, SIGKILL);
        waitpid(first, &status, 0);
        pending = PendingKeptCopy(dir.File("second.vox")).path;
    });
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_FALSE(second);
    ASSERT_EQ(keptWhileWriting.size(), 1u);
    EXPECT_NE(out.find("cannot replace " + path + ": another save is writing it through (its new content is kept in " +
                       keptWhileWriting[0] + ")"),
              std::string::npos)
        << out;
    EXPECT_EQ(kept, keptWhileWriting);
    EXPECT_TRUE(TemporariesIn(dir.Path()).empty());
    EXPECT_EQ(pending, kept[0]);
    EXPECT_EQ(ReadFileBytes(kept[0]), std::string(6000, '1'));
}

// A save of a file whose name is 240 bytes that are no UTF-8, killed once
// its temporary file is written whole: the temporary file keeps a name of
// the file's (cut where the limit fell), and the next clean-up of the file
// removes it.
TEST_P(KeptCopyTest, ATemporaryOfANameOfAnyBytesIsRemovedOnceItsWriterIsGone)
{
    const std::string path = dir.Write(std::string(240, '\xA7') + ".vox", std::string("old"));
    std::vector<std::string> left, after;
    const bool ran = OnFileSystem([&] {
        ASSERT_TRUE(SaveKilledAt("written", path, "new"));
        left = TemporariesIn(dir.Path());
        testing::internal::CaptureStdout();
        RemoveLeftTemporaries(path);
        testing::internal::GetCapturedStdout();
        after = TemporariesIn(dir.Path());
    });
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].compare(0, 200, std::string(200, '\xA7')), 0) << left[0];
    EXPECT_TRUE(after.empty());
    EXPECT_EQ(ReadFileBytes(path), "old");
}

// The decision whose a kept copy is, over every way a save through a file
// can be cut short and what may happen to the file before its next open.
// Each row: the step at which the save was killed (or stopped, its writer
// still running), what happened after, and what the open of the file then
// does with the copy (offers it, asks about it, nothing), whether the copy
// is the file's own (a save of the file settles it: not one the file leads
// to by content alone, which another file may need) and whether the file
// holds its content whole (its open settles it);
// for a file system that keeps extended attributes and one that refuses
// them (the notes then in the record folder). The start-up's sweep of the
// records runs before each open. Every result the decision gives comes out
// of some row.
namespace {

enum class After {
    Nothing,
    StillWriting,        // the writer is stopped, not killed
    SecondName,          // opened by its other name beside it
    Rename,              // within the folder
    Move,                // to another folder
    FolderRenamed,       // the file and its copy with it
    Remount,             // the disk mounted again (another device number)
    CopyWithAttributes,  // "cp -a" beside it (the copy opened)
    CopyTakenAway,       // "cp -a" into another folder (the copy opened)
    CopyBeside,          // "cp" beside it (the copy opened)
    RewrittenInPlace,    // by another program
    RecordsLost,         // the record folder removed
    RecordsLostAndFolderRenamed,
    NoBirthTimes,        // the file system keeps none (statx refused)
    EarlierNote,         // the note as an earlier version wrote it
};

struct Outcome {
    LRV_KeptVerdict verdict;
    bool looked = true; // false: the copy is not even looked at
    bool own = false;
    bool held = false;

    bool operator==(const Outcome&) const = default;
    auto operator<=>(const Outcome&) const = default;
};

struct Row {
    const char* step;
    After after;
    Outcome withAttributes, withoutAttributes;
};

constexpr LRV_KeptVerdict kOffered = LRV_KeptVerdict::Offered, kAsked = LRV_KeptVerdict::Asked,
                          kNothing = LRV_KeptVerdict::Nothing;

void PrintTo(const Outcome& o, std::ostream* os)
{
    if (!o.looked) {
        *os << "(not looked at)";
        return;
    }
    *os << (o.verdict == kOffered ? "offered" : o.verdict == kAsked ? "asked" : "nothing")
        << (o.own ? ", the file's own" : "") << (o.held ? ", held" : "");
}

// Copies a file with its extended attributes, as "cp -a" does.
void CopyWithAttributes(const std::string& from, const std::string& to)
{
    std::filesystem::copy_file(from, to);
    char names[4096];
    const ssize_t n = listxattr(from.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < n; at += ssize_t(std::strlen(names + at)) + 1) {
        char value[8192];
        const ssize_t size = getxattr(from.c_str(), names + at, value, sizeof value);
        if (size >= 0)
            setxattr(to.c_str(), names + at, value, size_t(size), 0);
    }
}

} // namespace

TEST_P(KeptCopyTest, OneDecisionWhoseACopyIs)
{
    const Outcome noted{kOffered, true, true}, firstBytes{kOffered, true, true};
    const Outcome unlinked{kNothing}, changed{kAsked, true, true};
    const Outcome held{kNothing, true, true, true}, inUse{kNothing};
    const Outcome byContentAlone{kOffered, true, false};
    const Outcome earlier{kAsked, true, true}, othersNote{kNothing}, notLooked{kNothing, false};
    const std::vector<Row> rows = {
        {"kept", After::Nothing, noted, noted},
        {"first-bytes", After::Nothing, firstBytes, firstBytes},
        {"through", After::Nothing, held, held},
        {"replaced", After::SecondName, held, held},
        {"first-bytes", After::StillWriting, inUse, inUse},
        {"kept", After::Rename, noted, noted},
        {"first-bytes", After::Rename, firstBytes, firstBytes},
        {"kept", After::Move, noted, noted},
        {"first-bytes", After::Move, firstBytes, firstBytes},
        {"kept", After::FolderRenamed, noted, noted},
        {"first-bytes", After::FolderRenamed, firstBytes, firstBytes},
        {"kept", After::Remount, noted, noted},
        {"first-bytes", After::Remount, firstBytes, firstBytes},
        {"kept", After::CopyWithAttributes, othersNote, unlinked},
        {"first-bytes", After::CopyTakenAway, othersNote, notLooked},
        {"kept", After::CopyBeside, unlinked, unlinked},
        {"first-bytes", After::CopyBeside, byContentAlone, byContentAlone},
        {"kept", After::RewrittenInPlace, changed, changed},
        {"first-bytes", After::RewrittenInPlace, changed, changed},
        {"kept", After::RecordsLost, noted, unlinked},
        {"first-bytes", After::RecordsLostAndFolderRenamed, firstBytes, firstBytes},
        {"kept", After::NoBirthTimes, {kAsked, true, true}, {kAsked, true, true}},
        {"first-bytes", After::NoBirthTimes, firstBytes, firstBytes},
        {"kept", After::EarlierNote, earlier, earlier},
    };
    const bool attributes = GetParam() == Attributes::Kept;
    // The rows of a remount on an ext4 image of their own (root only).
    std::unique_ptr<E2E_FolderMount> disk;
    if (EnterOwnMountNamespace())
        disk = std::make_unique<E2E_FolderMount>(E2E_MountKind::Ext4, dir.File("disk"), dir.File("disk.img"));
    const std::string oldBytes(5000, 'o'), newBytes(6000, 'n');
    std::set<Outcome> decided;
    for (size_t number = 0; number < rows.size(); ++number) {
        const Row& row = rows[number];
        const Outcome want = attributes ? row.withAttributes : row.withoutAttributes;
        SCOPED_TRACE("row " + std::to_string(number) + ", killed at " + row.step);
        if (row.after == After::Remount && !(disk && disk->Ok())) {
            std::cout << "a remount row is not run: " << (disk ? disk->Error() : "no mount namespace") << "\n";
            continue;
        }
        const std::filesystem::path base =
            row.after == After::Remount ? std::filesystem::path(disk->Folder()) : dir.Path() / "rows";
        const std::filesystem::path row_ = base / ("row" + std::to_string(number));
        const std::filesystem::path project = row_ / "project";
        std::filesystem::create_directories(project);
        std::filesystem::create_directories(row_ / "elsewhere");
        const std::string file = (project / "scene.vox").string();
        WriteFileBytes(file, oldBytes);
        ASSERT_EQ(link(file.c_str(), (project / "second.vox").c_str()), 0);
        Outcome got = notLooked;
        const auto run = [&] {
            pid_t stopped = -1;
            if (row.after == After::StillWriting) {
                std::fflush(stdout);
                stopped = fork();
                if (stopped == 0) {
                    SetSaveStepWatch([&](const char* reached, const std::string&) {
                        if (std::string(reached) == row.step)
                            raise(SIGSTOP);
                    });
                    ReplaceFileWith(file, [&](FILE* f) { return std::fputs(newBytes.c_str(), f) >= 0; });
                    _exit(0);
                }
                int status = 0;
                ASSERT_EQ(waitpid(stopped, &status, WUNTRACED), stopped);
                ASSERT_TRUE(WIFSTOPPED(status));
            } else {
                ASSERT_TRUE(SaveKilledAt(row.step, file, newBytes));
            }
            const std::vector<std::string> copies = KeptIn(project);
            ASSERT_EQ(copies.size(), 1u);
            std::string kept = copies[0], opened = file;
            const std::string keptName = std::filesystem::path(kept).filename().string();
            switch (row.after) {
            case After::SecondName:
                opened = (project / "second.vox").string();
                break;
            case After::Rename:
                opened = (project / "renamed.vox").string();
                std::filesystem::rename(file, opened);
                break;
            case After::Move:
                opened = (row_ / "elsewhere/scene.vox").string();
                std::filesystem::rename(file, opened);
                break;
            case After::FolderRenamed:
            case After::RecordsLostAndFolderRenamed:
                std::filesystem::rename(project, row_ / "renamed");
                opened = (row_ / "renamed/scene.vox").string();
                kept = (row_ / "renamed" / keptName).string();
                break;
            case After::Remount:
                ASSERT_TRUE(disk->Remount()) << disk->Error();
                break;
            case After::CopyWithAttributes:
            case After::CopyBeside:
                opened = (project / "copy.vox").string();
                if (row.after == After::CopyBeside)
                    std::filesystem::copy_file(file, opened);
                else
                    CopyWithAttributes(file, opened);
                break;
            case After::CopyTakenAway:
                opened = (row_ / "elsewhere/copy.vox").string();
                CopyWithAttributes(file, opened);
                break;
            case After::RewrittenInPlace: {
                const int fd = open(file.c_str(), O_WRONLY | O_TRUNC);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(write(fd, "rewritten by another program", 28), 28);
                close(fd);
                break;
            }
            case After::EarlierNote:
                ASSERT_TRUE(RecordFact(file, LRV_FileFact::KeptCopy, kept));
                break;
            default:
                break;
            }
            if (row.after == After::RecordsLost || row.after == After::RecordsLostAndFolderRenamed)
                std::filesystem::remove_all(dir.File("records"));
            SweepFileRecords();
            for (const LRV_KeptCopy& c : JudgeKeptCopies(opened))
                if (std::filesystem::equivalent(c.path, kept))
                    got = {c.verdict, true, c.ofTheFile, c.held};
            if (stopped > 0) {
                kill(stopped, SIGKILL);
                waitpid(stopped, nullptr, 0);
            }
        };
        bool ran = false;
        if (row.after == After::NoBirthTimes)
            ran = OnFileSystem([&] { EXPECT_TRUE(WithSystemCallFailing(SYS_statx, ENOSYS, run)); });
        else
            ran = OnFileSystem(run);
        if (!ran)
            GTEST_SKIP() << "no seccomp filter here";
        EXPECT_EQ(got, want);
        if (got.looked)
            decided.insert(got);
    }
    // Every result the decision gives comes out of some row (all but a copy
    // of the file's name that nothing else leads to, answered for: the save
    // tests below); the copy's name after one of the file's names makes it
    // the file's own where nothing else does (the records lost, the folder
    // renamed, no attributes: row 20; the note taken off, the file opened by
    // its other name: row 3).
    const std::set<Outcome> every = {unlinked, held, firstBytes, byContentAlone, changed};
    EXPECT_EQ(decided, every);
}

// Until the copy of a save through the file is kept and noted, nothing of
// the file changes: killed at that step, the file has its bytes, its size
// and its modification time, where the file system reserves room for the
// new bytes (after that step: the reservation changes the file's time) and
// where it reserves none (fallocate refused, as on a ramfs, NFS of version 3
// and many FUSE file systems). The copy is offered, by the note made for
// the file as it is.
TEST_P(KeptCopyTest, UntilItsCopyIsKeptTheFileIsAsItWas)
{
    for (const bool reserves : {true, false}) {
        SCOPED_TRACE(reserves ? "room reserved" : "no room reserved");
        const std::string path = dir.Write("scene.vox", std::string(5000, 'o'));
        ASSERT_EQ(link(path.c_str(), dir.File("second.vox").c_str()), 0);
        const timespec old[2] = {{0, UTIME_OMIT}, {1000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
        struct stat before, after;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        LRV_KeptCopy pending;
        bool filtered = true;
        const bool ran = OnFileSystem([&] {
            const auto save = [&] { ASSERT_TRUE(SaveKilledAt("kept", path, std::string(300000, 'n'))); };
            if (reserves)
                save();
            else
                filtered = WithSystemCallFailing(SYS_fallocate, EOPNOTSUPP, save);
            pending = PendingKeptCopy(path);
        });
        if (!ran || !filtered)
            GTEST_SKIP() << "no seccomp filter here";
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(ReadFileBytes(path), std::string(5000, 'o'));
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(pending.verdict, LRV_KeptVerdict::Offered);
        EXPECT_TRUE(pending.noted);
        EXPECT_TRUE(pending.ofTheFile);
        EXPECT_FALSE(pending.held);
        for (const std::string& name : NamesIn(dir.Path()))
            if (name != "records")
                std::filesystem::remove(dir.Path() / name);
    }
}

// The room reserved for the new bytes changes the file's time, so the file
// is noted again as it is: where that note cannot be made (no attribute, no
// record folder), nothing is written through. The save fails and says so,
// the file keeps its bytes and the copy goes.
TEST_P(KeptCopyTest, NothingIsWrittenThroughWithoutANoteOfTheFileAsItIs)
{
    const std::string path = dir.Write("scene.vox", std::string(5000, 'o'));
    ASSERT_EQ(link(path.c_str(), dir.File("second.vox").c_str()), 0);
    bool replaced = true, filtered = false;
    std::string log;
    const bool ran = OnFileSystem([&] {
        // A thread of its own: the filter set at the step ends with it.
        std::thread([&] {
            SetSaveStepWatch([&](const char* step, const std::string&) {
                if (std::string(step) != "kept")
                    return;
                SetFileRecordFolder(std::string());
                filtered = SetFailingCallsFilter(FailingCallsFilter(ExtendedAttributeCalls(), ENOTSUP), false);
            });
            testing::internal::CaptureStdout();
            replaced = ReplaceFileWith(path, [](FILE* f) { return std::fputs(std::string(300000, 'n').c_str(), f) >= 0; });
            log = testing::internal::GetCapturedStdout();
            SetSaveStepWatch(nullptr);
        }).join();
        SetFileRecordFolder(dir.File("records"));
    });
    if (!ran || !filtered)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_FALSE(replaced);
    EXPECT_NE(log.find("its complete copy cannot be noted again"), std::string::npos) << log;
    EXPECT_TRUE(ReadFileBytes(path) == std::string(5000, 'o')) << "the file was written through";
    EXPECT_EQ(KeptIn(dir.Path()), std::vector<std::string>());
}

// Judging a copy reads no more than its first bytes unless the file begins
// as it does and has its size: a copy of several MiB beside a file of
// other first bytes, or of another size, is judged without a buffer of its
// size (nor of a MiB), and one the file holds whole is still found held.
TEST_P(KeptCopyTest, ACopyIsReadWholeOnlyWhenItsFileMayHoldIt)
{
    if (!HeapWatch::Available())
        GTEST_SKIP() << "no heap figures in this build";
    const size_t size = size_t(3) << 20;
    const std::string content(size, 'c');
    const std::string path = dir.Write("scene.vox", std::string("other first bytes") + content.substr(17));
    const std::string copy = dir.File("scene.vox.kept-" + std::to_string(EndedProcess()) + "-abc123");
    WriteFileBytes(copy, content);
    const struct {
        const char* what;
        std::string bytes;
        bool held;
    } rows[] = {
        {"other first bytes", std::string("other first bytes") + content.substr(17), false},
        {"another size", content.substr(0, size - 1), false},
        {"the copy's bytes", content, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WriteFileBytes(path, row.bytes);
        std::vector<LRV_KeptCopy> judged;
        size_t peak = 0;
        const bool ran = OnFileSystem([&] {
            HeapWatch watch;
            judged = JudgeKeptCopies(path);
            peak = watch.PeakBytes();
        });
        if (!ran)
            GTEST_SKIP() << "no seccomp filter here";
        ASSERT_EQ(judged.size(), 1u);
        EXPECT_EQ(judged[0].held, row.held);
        if (!row.held)
            EXPECT_LT(peak, size_t(1) << 20);
    }
}

// A copy the user answered for when the open of its file offered it stays
// the file's, for the file's next whole save to settle, though a later save
// of the file was cut short too and left the file beginning as its own copy
// and noting that one.
TEST_P(KeptCopyTest, ACopyAnsweredForStaysTheFilesAfterALaterSaveIsCutShort)
{
    const std::string path = dir.Write("scene.vox", std::string(5000, 'o'));
    ASSERT_EQ(link(path.c_str(), dir.File("second.vox").c_str()), 0);
    std::string answered, later;
    std::vector<std::string> left;
    const bool ran = OnFileSystem([&] {
        ASSERT_TRUE(SaveKilledAt("first-bytes", path, std::string(6000, 'a')));
        answered = PendingKeptCopy(path).path;
        NoteKeptCopyAnswered(answered);
        ASSERT_TRUE(SaveKilledAt("first-bytes", path, std::string(7000, 'b')));
        later = PendingKeptCopy(path).path;
        left = Paths(LeftKeptCopies(path));
    });
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    ASSERT_FALSE(answered.empty());
    ASSERT_FALSE(later.empty());
    EXPECT_NE(answered, later);
    EXPECT_EQ(left, (std::vector<std::string>{later, answered}));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, KeptCopyTest, testing::Values(Attributes::Kept, Attributes::Refused),
                         FileSystemName);
