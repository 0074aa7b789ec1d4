#include "base/file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "scratch_dir.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qd_file_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Path(const char* name) const { return dir + "/" + name; }

    std::string dir;
};

TEST_F(FileTest, WrittenFileReadsBackWithTerminatingZero)
{
    const std::string path = Path("data.bin");
    FILE* f = nullptr;
    ASSERT_TRUE(OpenFileForWriting(&f, path));
    ASSERT_TRUE(PrintToFile(&f, "%s %d\n", "size :", 40));
    ASSERT_EQ(std::fwrite("\0\xff", 1, 2, f), 2u);
    EXPECT_TRUE(CloseFile(&f));
    EXPECT_EQ(f, nullptr);

    std::vector<char> out = {'x'};
    ASSERT_TRUE(ReadWholeFile(&out, path));
    const std::string expect("size : 40\n\0\xff\0", 13);
    EXPECT_EQ(std::string(out.begin(), out.end()), expect);
}

TEST_F(FileTest, EmptyFileGivesOneZeroByte)
{
    const std::string path = Path("empty.txt");
    FILE* f = nullptr;
    ASSERT_TRUE(OpenTextFileForWriting(&f, path));
    EXPECT_TRUE(CloseFile(&f));

    std::vector<char> out = {'x', 'y'};
    ASSERT_TRUE(ReadWholeFile(&out, path));
    EXPECT_EQ(out, std::vector<char>(1, 0));
}

TEST_F(FileTest, FolderAndMissingFileFailWithEmptyOutput)
{
    std::vector<char> out = {'x'};
    EXPECT_FALSE(ReadWholeFile(&out, dir));
    EXPECT_TRUE(out.empty());

    out = {'x'};
    EXPECT_FALSE(ReadWholeFile(&out, Path("missing.txt")));
    EXPECT_TRUE(out.empty());

    FILE* f = nullptr;
    EXPECT_FALSE(OpenFileForReading(&f, dir));
    EXPECT_EQ(f, nullptr);
    EXPECT_FALSE(OpenFileForReading(&f, Path("missing.txt")));
    EXPECT_EQ(f, nullptr);
    EXPECT_FALSE(OpenFileForWriting(&f, Path("no/such/folder.txt")));
    EXPECT_FALSE(PrintToFile(&f, "x"));
}

TEST_F(FileTest, FileLargerThanTheBufferCanHoldIsRefused)
{
    // A sparse file just over 2 GiB: its size does not fit a 32-bit int.
    const std::string path = Path("huge.bin");
    std::error_code ec;
    FILE* f = nullptr;
    ASSERT_TRUE(OpenFileForWriting(&f, path));
    ASSERT_TRUE(CloseFile(&f));
    std::filesystem::resize_file(path, 0x80000001ull, ec);
    if (ec)
        GTEST_SKIP() << "no sparse files here: " << ec.message();

    std::vector<char> out = {'x'};
    EXPECT_FALSE(ReadWholeFile(&out, path));
    EXPECT_TRUE(out.empty());
}

TEST_F(FileTest, OpeningAgainClosesTheHeldFile)
{
    const std::string a = Path("a.txt"), b = Path("b.txt");
    FILE* f = nullptr;
    ASSERT_TRUE(OpenFileForWriting(&f, a));
    ASSERT_TRUE(PrintToFile(&f, "first"));
    // Opening b closes a, which flushes what was printed to it.
    ASSERT_TRUE(OpenFileForWriting(&f, b));
    ASSERT_TRUE(PrintToFile(&f, "second"));
    ASSERT_TRUE(OpenFileForReading(&f, a));
    char text[16] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, f), 5u);
    EXPECT_STREQ(text, "first");
    EXPECT_TRUE(CloseFile(&f));
    EXPECT_TRUE(CloseFile(&f)); // closing a closed slot does nothing

    std::vector<char> out;
    ASSERT_TRUE(ReadWholeFile(&out, b));
    EXPECT_STREQ(out.data(), "second");
}

} // namespace

// Replacing a file: the old bytes stay whole until the new ones are safely on disk.
TEST(ReplaceFile, NewBytesReplaceTheOldAndNoTemporaryFileStays)
{
    ScratchDir dir;
    const std::string path = dir.File("scene.vox");
    WriteFileBytes(path, std::string("old"));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_TRUE(ReplaceFileWith(path, [](FILE* f) { return std::fputs("new bytes", f) >= 0; }));
    EXPECT_EQ(ReadFileBytes(path), "new bytes");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(ReplaceFile, FailedWriteKeepsTheOldFile)
{
    ScratchDir dir;
    const std::string path = dir.File("scene.vox");
    WriteFileBytes(path, std::string("old"));
    EXPECT_FALSE(ReplaceFileWith(path, [](FILE* f) {
        std::fputs("half", f);
        return false;
    }));
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    // A folder that does not exist: nothing to create, nothing written.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReplaceFileWith(dir.File("no/such/file"), [](FILE*) { return true; }));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Error] cannot create a temporary file beside"),
              std::string::npos);
}

TEST(ReplaceFile, FullDiskKeepsTheOldFile)
{
    FILE* probe = std::fopen("/dev/full", "wb");
    if (!probe)
        GTEST_SKIP() << "no /dev/full";
    std::fclose(probe);
    // Writes into a file on a full device fail at flush; the target stays.
    ScratchDir dir;
    const std::string path = dir.File("palette.png");
    WriteFileBytes(path, std::string("good"));
    LRV_ReplaceFile replace;
    ASSERT_TRUE(replace.Begin(path));
    std::fclose(replace.file);
    replace.file = std::fopen("/dev/full", "wb");
    std::fputs(std::string(1 << 16, 'x').c_str(), replace.file);
    EXPECT_FALSE(replace.Commit(true));
    EXPECT_EQ(ReadFileBytes(path), "good");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}
