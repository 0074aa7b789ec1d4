// Kept copies: the complete new content of a file that a replacement writes
// through the file itself, kept beside it until that write has reached the
// disk, and whose each copy is. Each behaviour holds on a file system with
// extended attributes and on one without (every attribute call failing with
// ENOTSUP, the facts then kept in the record folder).

#include "base/file.h"
#include "base/file_identity.h"
#include "base/file_records.h"
#include "base/kept_copies.h"
#include "base/save_steps.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "failing_system_calls.h"
#include "scratch_dir.h"
#include "writer_files.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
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

// The identity a copy records of the file at path, as it is now.
std::string RecordOf(const std::string& path)
{
    LRV_FileIdentity identity;
    EXPECT_TRUE(IdentityOfPath(path, &identity)) << path;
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

// A copy is its file's only when it records that file: copies are found
// newest first, through a link to the file too; a copy is in use only while
// its writer holds its lock, whatever process has its writer's process id
// now (process 1 runs, as a reused id would); a user's file named like a
// copy, a copy recording another file, and one recording a file that had the
// inode number before (born earlier) are nobody's. No clean-up removes a
// copy.
TEST_P(KeptCopyTest, OnlyCopiesThatRecordTheFileAreItsOwn)
{
    const std::string file = dir.Write("scene.vox", std::string("the file"));
    const std::string another = dir.Write("another.vox", std::string("another file"));
    const std::string ended = std::to_string(EndedProcess());
    const std::string older = dir.File("scene.vox.kept-" + ended + "-abc123");
    const std::string newer = dir.File("scene.vox.kept-" + ended + "-def456");
    const std::string reused = dir.File("scene.vox.kept-1-ghi789");
    const std::string writing = dir.File("scene.vox.kept-" + std::to_string(getpid()) + "-jkl012");
    const std::string lookAlike = dir.File("scene.vox.kept-999999998-abc123");
    const std::string ofAnother = dir.File("scene.vox.kept-" + ended + "-mno345");
    const std::string takenInode = dir.File("scene.vox.kept-" + ended + "-pqr678");
    LRV_FileIdentity removed;
    ASSERT_TRUE(IdentityOfPath(file, &removed));
    if (!removed.born)
        GTEST_SKIP() << "no birth times here";
    removed.bornSeconds -= 1000; // a file removed before this one took its inode
    for (const std::string& copy : {older, newer, reused, writing, lookAlike, ofAnother, takenInode})
        WriteFileBytes(copy, std::string("new content"));
    const timespec early[2] = {{0, UTIME_OMIT}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, older.c_str(), early, 0), 0);
    const int held = open(writing.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_EQ(symlink("scene.vox", dir.File("link.vox").c_str()), 0);

    std::vector<std::string> found, throughLink, ofTheOther;
    const bool ran = OnFileSystem([&] {
        for (const std::string& copy : {older, newer, reused, writing})
            ASSERT_TRUE(RecordFact(copy, LRV_FileFact::KeptFor, RecordOf(file)));
        ASSERT_TRUE(RecordFact(ofAnother, LRV_FileFact::KeptFor, RecordOf(another)));
        ASSERT_TRUE(RecordFact(takenInode, LRV_FileFact::KeptFor, IdentityText(removed)));
        found = Paths(LeftKeptCopies(file));
        throughLink = Paths(LeftKeptCopies(dir.File("link.vox")));
        ofTheOther = Paths(LeftKeptCopies(another));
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
    EXPECT_EQ(ofTheOther, std::vector<std::string>{ofAnother});
    for (const std::string& copy : {older, newer, reused, writing, lookAlike, ofAnother, takenInode})
        EXPECT_TRUE(std::filesystem::exists(copy)) << copy;
}

// A write through that did not finish (here its writes fail; a crash would
// leave the same): the kept copy records its file, the file names the copy,
// and the copy is found from each of the file's names, in its folder or
// another, and from no other file, not even one whose long name the copy's
// cut name begins. Once the file is written whole it is no longer offered,
// though it stays until a save of the file settles it.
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
    std::string record, out;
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
        if (kept.size() == 1)
            ReadFileFactAt(kept[0], LRV_FileFact::KeptFor, &record);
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
    EXPECT_EQ(record, identity);
    EXPECT_EQ(pending[0], kept[0]);
    EXPECT_EQ(pending[1], kept[0]);
    EXPECT_TRUE(std::filesystem::equivalent(pending[2], kept[0])) << pending[2];
    EXPECT_EQ(pending[3], "");
    EXPECT_EQ(left.size(), 1u);
    EXPECT_TRUE(leftOfNeighbour.empty());

    EXPECT_EQ(ReadFileBytes(path), "whole");
    for (const std::string& p : afterwards)
        EXPECT_EQ(p, "");
    ASSERT_EQ(leftAfterwards.size(), 1u);
    EXPECT_EQ(leftAfterwards[0].path, kept[0]);
    EXPECT_FALSE(leftAfterwards[0].answered);
    EXPECT_FALSE(leftAfterwards[0].held);
}

// The file names its kept copy until its new content is on the disk: when
// the sync of all the bytes written through it fails (a failing disk), the
// replacement fails, the copy stays complete and the file still names it,
// so that whatever of the bytes does not reach the disk, the next open
// finds the copy. While the file holds the copy's content whole, nothing is
// offered: the copy is left, held, for the next save to settle.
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
    const bool ran = OnFileSystem([&] {
        testing::internal::CaptureStdout();
        replaced = ReplaceFileWith(path, [](FILE* f) { return std::fputs("new bytes", f) >= 0; }, how);
        out = testing::internal::GetCapturedStdout();
        kept = KeptIn(dir.Path());
        // The note: the file's attribute, or a record of the file as it was.
        if (ReadFileFactAt(second, LRV_FileFact::KeptCopy, &named) != LRV_FactRead::Value)
            for (const LRV_RecordedFact& r : RecordedFacts(LRV_FileFact::KeptCopy))
                named = r.value;
        pending = PendingKeptCopy(second).path;
        left = LeftKeptCopies(second);
    });
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_FALSE(replaced);
    EXPECT_EQ(syncsOfTheFile, 2);
    ASSERT_EQ(kept.size(), 1u) << out;
    EXPECT_NE(out.find("cannot write " + path + " through its own file: Input/output error; the new content is kept in " +
                       kept[0]),
              std::string::npos)
        << out;
    EXPECT_EQ(ReadFileBytes(kept[0]), "new bytes");
    EXPECT_EQ(named, kept[0]);
    EXPECT_EQ(pending, "");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].held);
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

// Where the file system keeps no birth times (here statx is refused), the
// file is told by its inode alone: its copy is only likely its own, and a
// new file on the inode of a removed one would look the same.
TEST_P(KeptCopyTest, WithoutBirthTimesACopyIsOnlyLikelyTheFiles)
{
    const std::string path = dir.Write("scene.vox", std::string(5000, 'o'));
    ASSERT_EQ(link(path.c_str(), dir.File("second.vox").c_str()), 0);
    LRV_KeptCopy pending;
    bool filtered = false;
    const bool ran = OnFileSystem([&] {
        filtered = WithSystemCallFailing(SYS_statx, ENOSYS, [&] {
            ASSERT_TRUE(SaveKilledAt("kept", path, std::string(6000, 'n')));
            pending = PendingKeptCopy(path);
        });
    });
    if (!ran || !filtered)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_NE(pending.path, "");
    EXPECT_EQ(pending.likely, GetParam() == Attributes::Refused);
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
    EXPECT_NE(out.find("cannot replace " + path + ": another program is writing it through"), std::string::npos)
        << out;
    ASSERT_EQ(keptWhileWriting.size(), 1u);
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

// A copy an earlier version kept, recorded the way it recorded copies
// ("<device> <inode> <path>" of the file) and named by its file, is still
// offered at the file's open and left for the file.
TEST_P(KeptCopyTest, AnEarlierVersionsCopyIsStillFound)
{
    const std::string path = dir.Write("scene.vox", std::string("old"));
    const std::string copy = dir.Write("scene.vox.kept-" + std::to_string(EndedProcess()) + "-abc123", "new");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    LRV_KeptCopy pending;
    std::vector<LRV_KeptCopy> left;
    const bool ran = OnFileSystem([&] {
        ASSERT_TRUE(RecordFact(copy, LRV_FileFact::KeptFor,
                               std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + path));
        ASSERT_TRUE(RecordFact(path, LRV_FileFact::KeptCopy, copy));
        pending = PendingKeptCopy(path);
        NoteKeptCopyAnswered(copy);
        left = LeftKeptCopies(path);
    });
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_EQ(pending.path, copy);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].path, copy);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, KeptCopyTest, testing::Values(Attributes::Kept, Attributes::Refused),
                         FileSystemName);
