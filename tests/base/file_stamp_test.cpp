#include "base/file_stamp.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <fcntl.h>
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
TEST(FileStamp, TellsAChangedFile)
{
    ScratchDir dir;
    const std::string path = dir.File("scene.vox");
    const LRV_FileStamp none = StampOfFile(path);
    EXPECT_FALSE(none.exists);
    WriteFileBytes(path, std::string("four"));
    const LRV_FileStamp first = StampOfFile(path);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 4);
    EXPECT_NE(first, none);

    WriteFileBytes(path, std::string("five!"));
    EXPECT_NE(StampOfFile(path), first);

    // Same size, another time.
    WriteFileBytes(path, std::string("FOUR"));
    const timespec times[2] = {{0, UTIME_OMIT}, {first.seconds + 5, first.nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const LRV_FileStamp later = StampOfFile(path);
    EXPECT_EQ(later.size, first.size);
    EXPECT_NE(later, first);
    EXPECT_EQ(StampOfFile(path), later);

    // Other bytes of the same size, the modification time given back: the
    // same inode, size and time, a later change time. (A coarse file-system
    // clock is given time to tick first.)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const timespec before[2] = {{0, UTIME_OMIT}, {later.seconds, later.nanoseconds}};
    WriteFileBytes(path, std::string("Four"));
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), before, 0), 0);
    const LRV_FileStamp rewritten = StampOfFile(path);
    EXPECT_EQ(rewritten.inode, later.inode);
    EXPECT_EQ(rewritten.size, later.size);
    EXPECT_EQ(rewritten.seconds, later.seconds);
    EXPECT_EQ(rewritten.nanoseconds, later.nanoseconds);
    EXPECT_NE(rewritten, later);

    // Another file of the same size and time moved over the name.
    const std::string other = dir.File("other.vox");
    WriteFileBytes(other, std::string("FOUR"));
    ASSERT_EQ(utimensat(AT_FDCWD, other.c_str(), before, 0), 0);
    const LRV_FileStamp moved = StampOfFile(other);
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    EXPECT_NE(StampOfFile(path).inode, rewritten.inode);
    EXPECT_NE(StampOfFile(path), rewritten);
    EXPECT_EQ(StampOfFile(path).inode, moved.inode);

    // A folder is no file.
    EXPECT_FALSE(StampOfFile(dir.Path().string()).exists);
    EXPECT_FALSE(StampOfFile("").exists);
}

TEST(FileStamp, TextRoundTripAndMalformedText)
{
    LRV_FileStamp stamp;
    stamp.exists = true;
    stamp.size = 34359738368; // beyond 32 bits
    stamp.seconds = 1700000000;
    stamp.nanoseconds = 123456789;
    stamp.device = 2049;
    stamp.inode = 18446744073709551615u; // the widest inode number
    stamp.changeSeconds = 1700000001;
    stamp.changeNanoseconds = 5;
    const std::string text = FileStampText(stamp);
    EXPECT_EQ(text, "34359738368 1700000000 123456789 2049 18446744073709551615 1700000001 5");
    LRV_FileStamp back;
    ASSERT_TRUE(ParseFileStamp(text, &back));
    EXPECT_EQ(back, stamp);

    // The three numbers of earlier backups: no device, inode or change time,
    // so never the stamp of a file as it is now.
    ASSERT_TRUE(ParseFileStamp("34359738368 1700000000 123456789", &back));
    EXPECT_EQ(back.size, stamp.size);
    EXPECT_EQ(back.nanoseconds, stamp.nanoseconds);
    EXPECT_EQ(back.inode, 0u);
    EXPECT_EQ(back.changeSeconds, 0);
    EXPECT_EQ(FileStampText(LRV_FileStamp()), "none");
    ASSERT_TRUE(ParseFileStamp("none", &back));
    EXPECT_FALSE(back.exists);

    for (const char* bad : {"", "1 2", "1 2 3 4", "1 2 3 4 5 6", "1 2 3 4 5 6 7 8", "-1 2 3", "1 2 1000000000", "1 2 -1",
                            "1 2 3 4 5 6 1000000000", "1 2 3 4 5 6 -1", "a b c", "1 2 3x", "1 2 3 4 5 6 7x", "None"}) {
        LRV_FileStamp out = stamp;
        EXPECT_FALSE(ParseFileStamp(bad, &out)) << bad;
        EXPECT_EQ(out, stamp) << bad;
    }
}

} // namespace
