#include "base/file_stamp.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

namespace {

// A stamp tells a changed file from the one it was taken of: by its size, by
// its modification time alone, and by its coming or going; a file rewritten
// with the same bytes and time is the same.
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
    const std::string text = FileStampText(stamp);
    EXPECT_EQ(text, "34359738368 1700000000 123456789");
    LRV_FileStamp back;
    ASSERT_TRUE(ParseFileStamp(text, &back));
    EXPECT_EQ(back, stamp);
    EXPECT_EQ(FileStampText(LRV_FileStamp()), "none");
    ASSERT_TRUE(ParseFileStamp("none", &back));
    EXPECT_FALSE(back.exists);

    for (const char* bad : {"", "1 2", "1 2 3 4", "-1 2 3", "1 2 1000000000", "1 2 -1", "a b c", "1 2 3x", "None"}) {
        LRV_FileStamp out = stamp;
        EXPECT_FALSE(ParseFileStamp(bad, &out)) << bad;
        EXPECT_EQ(out, stamp) << bad;
    }
}

} // namespace
