// Kept copies: the complete new content of a file that a replacement writes
// through the file itself, kept beside it until that write has reached the
// disk, and whose each copy is. Each behaviour holds on a file system with
// extended attributes and on one without (every attribute call failing with
// ENOTSUP, the facts then kept in the record folder).

#include "base/file.h"
#include "base/file_records.h"
#include "base/kept_copies.h"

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

// The record a copy carries for the file at path: its device and inode and
// its whole path.
std::string RecordOf(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
           std::filesystem::canonical(path).string();
}

} // namespace

// A copy is its file's only when its record says so: device and inode are
// the file's and the recorded path names that file. Copies are found newest
// first, through a link to the file too; a copy is in use only while its
// writer holds its lock, whatever process has its writer's process id now
// (process 1 runs, as a reused id would); a user's file named like a copy,
// a copy recording another file, and one whose record's path names another
// file (an inode number taken by a new file) are nobody's. No clean-up
// removes a copy.
TEST_P(KeptCopyTest, OnlyCopiesWhoseRecordNamesTheFileAreItsOwn)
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
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    const std::string inodeOfFileAtAnotherPath =
        std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " + std::filesystem::canonical(another).string();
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
        ASSERT_TRUE(RecordFact(takenInode, LRV_FileFact::KeptFor, inodeOfFileAtAnotherPath));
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
        kept = KeptIn(dir.Path());
        if (kept.size() == 1)
            ReadFileFactAt(kept[0], LRV_FileFact::KeptFor, &record);
        for (const std::string& name : {path, second, third, neighbour})
            pending.push_back(PendingKeptCopy(name));
        left = LeftKeptCopies(third);
        leftOfNeighbour = LeftKeptCopies(neighbour);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(ReplaceFileWith(third, [](FILE* f) { return std::fputs("whole", f) >= 0; }));
        testing::internal::GetCapturedStdout();
        for (const std::string& name : {path, second, third})
            afterwards.push_back(PendingKeptCopy(name));
        leftAfterwards = LeftKeptCopies(path);
    });
    if (!ran || !filtered)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_FALSE(replaced);
    ASSERT_EQ(kept.size(), 1u) << out;
    EXPECT_NE(out.find("the new content is kept in " + kept[0]), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(kept[0]), "new bytes, all of them");
    struct stat file;
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    EXPECT_EQ(record, std::to_string(file.st_dev) + " " + std::to_string(file.st_ino) + " " +
                          std::filesystem::canonical(path).string());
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
// the sync of the bytes written through it fails (a failing disk), the
// replacement fails, the copy stays complete and the file still names it,
// so the next open offers it.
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
        if (fstat(fd, &st) == 0 && st.st_ino == file.st_ino && ++syncsOfTheFile == 1) {
            errno = EIO;
            return -1;
        }
        return fsync(fd);
    };
    bool replaced = true;
    std::string out, pending;
    std::vector<std::string> kept;
    const bool ran = OnFileSystem([&] {
        testing::internal::CaptureStdout();
        replaced = ReplaceFileWith(path, [](FILE* f) { return std::fputs("new bytes", f) >= 0; }, how);
        out = testing::internal::GetCapturedStdout();
        kept = KeptIn(dir.Path());
        pending = PendingKeptCopy(second);
    });
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_FALSE(replaced);
    EXPECT_EQ(syncsOfTheFile, 1);
    ASSERT_EQ(kept.size(), 1u) << out;
    EXPECT_NE(out.find("cannot write " + path + " through its own file: Input/output error; the new content is kept in " +
                       kept[0]),
              std::string::npos)
        << out;
    EXPECT_EQ(ReadFileBytes(kept[0]), "new bytes");
    EXPECT_EQ(pending, kept[0]);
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
        offered = PendingKeptCopy(path);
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

INSTANTIATE_TEST_SUITE_P(FileSystems, KeptCopyTest, testing::Values(Attributes::Kept, Attributes::Refused),
                         FileSystemName);
