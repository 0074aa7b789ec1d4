#include "base/file_safety/file_identity.h"

#include <gtest/gtest.h>

#include "base/scratch_dir.h"

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// A stamp tells a changed file from the one it was taken of: by its size, by
// its modification time alone, by its coming or going, and by any rewrite
// that keeps both size and modification time (as "cp -p" over it does) or
// puts another file under its name; a file nothing touched is the same.
TEST(FileIdentity, StampTellsAChangedFile)
{
    ScratchDir dir;
    const std::string path = dir.File("scene.vox");
    const LRV_FileIdentity none = StampOfFile(path);
    EXPECT_FALSE(none.exists);
    WriteFileBytes(path, std::string("four"));
    const LRV_FileIdentity first = StampOfFile(path);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 4);
    EXPECT_NE(first, none);
    EXPECT_FALSE(SameState(first, none));

    WriteFileBytes(path, std::string("five!"));
    EXPECT_NE(StampOfFile(path), first);
    EXPECT_FALSE(SameState(StampOfFile(path), first));

    // Same size, another time.
    WriteFileBytes(path, std::string("FOUR"));
    const timespec times[2] = {{0, UTIME_OMIT}, {first.seconds + 5, first.nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const LRV_FileIdentity later = StampOfFile(path);
    EXPECT_EQ(later.size, first.size);
    EXPECT_NE(later, first);
    EXPECT_FALSE(SameState(later, first));
    EXPECT_EQ(StampOfFile(path), later);
    EXPECT_TRUE(SameState(StampOfFile(path), later));

    // Other bytes of the same size, the modification time given back: the
    // same inode, size and time, a later change time. (A coarse file-system
    // clock is given time to tick first.)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const timespec before[2] = {{0, UTIME_OMIT}, {later.seconds, later.nanoseconds}};
    WriteFileBytes(path, std::string("Four"));
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), before, 0), 0);
    const LRV_FileIdentity rewritten = StampOfFile(path);
    EXPECT_EQ(rewritten.inode, later.inode);
    EXPECT_EQ(rewritten.size, later.size);
    EXPECT_EQ(rewritten.seconds, later.seconds);
    EXPECT_EQ(rewritten.nanoseconds, later.nanoseconds);
    EXPECT_NE(rewritten, later);
    EXPECT_FALSE(SameState(rewritten, later));

    // Another file of the same size and time moved over the name.
    const std::string other = dir.File("other.vox");
    WriteFileBytes(other, std::string("FOUR"));
    ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), before, 0), 0);
    const LRV_FileIdentity moved = StampOfFile(other);
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    EXPECT_NE(StampOfFile(path).inode, rewritten.inode);
    EXPECT_NE(StampOfFile(path), rewritten);
    EXPECT_FALSE(SameState(StampOfFile(path), rewritten));
    EXPECT_EQ(StampOfFile(path).inode, moved.inode);

    // A folder is no file.
    EXPECT_FALSE(StampOfFile(dir.Path().string()).exists);
    EXPECT_FALSE(StampOfFile("").exists);
}

TEST(FileIdentity, TextRoundTripEarlierFormsAndMalformedText)
{
    LRV_FileIdentity stamp;
    stamp.exists = true;
    stamp.volume = 9876543210123;
    stamp.size = 34359738368; // beyond 32 bits
    stamp.seconds = 1700000000;
    stamp.nanoseconds = 123456789;
    stamp.device = 2049;
    stamp.inode = 18446744073709551615u; // the widest inode number
    stamp.born = true;
    stamp.bornSeconds = 1600000000;
    stamp.bornNanoseconds = 7;
    stamp.changeSeconds = 1700000001;
    stamp.changeNanoseconds = 5;
    const std::string text = IdentityText(stamp);
    EXPECT_EQ(text,
              "9876543210123 2049 18446744073709551615 1 1600000000 7 34359738368 1700000000 123456789 1700000001 5");
    LRV_FileIdentity back;
    ASSERT_TRUE(ParseIdentity(text, &back));
    EXPECT_EQ(back, stamp);

    // The stamp of earlier backups: no file system id or birth time, the
    // state all the same.
    ASSERT_TRUE(ParseIdentity("34359738368 1700000000 123456789 2049 18446744073709551615 1700000001 5", &back));
    EXPECT_TRUE(back.exists);
    EXPECT_EQ(back.volume, 0u);
    EXPECT_FALSE(back.born);
    EXPECT_TRUE(SameState(back, stamp));
    EXPECT_EQ(CompareIdentity(back, stamp, false), LRV_Sameness::Likely);

    // The identity of earlier backups and records: no change time, the file
    // all the same.
    ASSERT_TRUE(ParseIdentity("9876543210123 2049 18446744073709551615 1 1600000000 7 34359738368 1700000000 123456789",
                              &back));
    EXPECT_TRUE(back.exists);
    EXPECT_EQ(back.changeSeconds, 0);
    EXPECT_EQ(CompareIdentity(back, stamp, true), LRV_Sameness::Same);
    EXPECT_FALSE(SameState(back, stamp));
    ASSERT_TRUE(ParseIdentity(IdentityText(back), &stamp));
    EXPECT_EQ(stamp, back);
    // Whatever numbers an earlier text holds, what reads reads back the same
    // from the text it is written as.
    for (const char* earlier : {"1 2 3 0 5 800007007777773 -7 8 9", "1 2 3 1 5 6 7 8 1000000000"}) {
        LRV_FileIdentity once, again;
        ASSERT_TRUE(ParseIdentity(earlier, &once)) << earlier;
        ASSERT_TRUE(ParseIdentity(IdentityText(once), &again)) << earlier;
        EXPECT_EQ(again, once) << earlier;
    }

    // The three numbers of the earliest backups: no device, inode or change
    // time, so never the stamp of a file as it is now.
    ASSERT_TRUE(ParseIdentity("34359738368 1700000000 123456789", &back));
    EXPECT_EQ(back.size, 34359738368);
    EXPECT_EQ(back.nanoseconds, 123456789);
    EXPECT_EQ(back.inode, 0u);
    EXPECT_EQ(back.changeSeconds, 0);
    EXPECT_FALSE(SameState(back, stamp));
    EXPECT_EQ(IdentityText(LRV_FileIdentity()), "none");
    ASSERT_TRUE(ParseIdentity("none", &back));
    EXPECT_FALSE(back.exists);

    for (const char* bad :
         {"", "1 2", "1 2 3 4", "1 2 3 4 5 6", "1 2 3 4 5 6 7 8", "1 2 3 4 5 6 7 8 9 10", "1 2 3 4 5 6 7 8 9 10 11 12",
          "-1 2 3", "1 2 1000000000", "1 2 -1", "1 2 3 4 5 6 1000000000", "1 2 3 4 5 6 -1", "1 2 3 2 5 6 7 8 9",
          "1 2 3 1 5 6 7 8 9 10 x", "a b c", "1 2 3x", "1 2 3 4 5 6 7x",
          " 1 2 3", "1 2 3 ", "1  2 3", "None"}) {
        LRV_FileIdentity out = stamp;
        EXPECT_FALSE(ParseIdentity(bad, &out)) << bad;
        EXPECT_EQ(out, stamp) << bad;
    }
}

// An identity tells which file: the same through a rename, another for a
// copy; a stamp of the open file is the stamp of its path; a link is
// followed by the stamp, not by the identity of the path.
TEST(FileIdentity, TellsWhichFile)
{
    ScratchDir dir;
    const std::string path = dir.File("a.vox");
    WriteFileBytes(path, std::string("bytes"));
    LRV_FileIdentity first;
    ASSERT_TRUE(IdentityOfPath(path, &first));
    EXPECT_TRUE(first.exists);
    EXPECT_NE(first.volume, 0u);
    EXPECT_TRUE(SameState(StampOfFile(path), first));
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(StampOfOpenFile(fd), StampOfFile(path));
    LRV_FileIdentity open;
    ASSERT_TRUE(IdentityOfFile(fd, &open));
    EXPECT_EQ(open, first);
    close(fd);

    const std::string renamed = dir.File("b.vox");
    ASSERT_EQ(std::rename(path.c_str(), renamed.c_str()), 0);
    LRV_FileIdentity moved;
    ASSERT_TRUE(IdentityOfPath(renamed, &moved));
    EXPECT_NE(CompareIdentity(first, moved, false), LRV_Sameness::Other);
    WriteFileBytes(path, std::string("bytes"));
    LRV_FileIdentity copy;
    ASSERT_TRUE(IdentityOfPath(path, &copy));
    EXPECT_EQ(CompareIdentity(first, copy, false), LRV_Sameness::Other);

    const std::string link = dir.File("link.vox");
    ASSERT_EQ(symlink(renamed.c_str(), link.c_str()), 0);
    EXPECT_EQ(StampOfFile(link).inode, moved.inode);
    LRV_FileIdentity itself;
    ASSERT_TRUE(IdentityOfPath(link, &itself));
    EXPECT_NE(itself.inode, moved.inode);
    EXPECT_FALSE(IdentityOfPath(dir.File("none.vox"), &itself));
}

} // namespace
