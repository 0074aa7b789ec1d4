#include "base/file.h"
#include "base/file_safety/file_records.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "failing_system_calls.h"
#include "folder_mount.h"
#include "scratch_dir.h"
#include "writer_files.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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

// Paths given through symbolic links: the file the links finally name is
// replaced and every link stays a link with its text. Each case lays out
// links in a scratch folder (link name, link text) and writes through the
// first one; real is the file that must then hold the new bytes.
struct LinkCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;
    std::string real;
    bool realExists;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.what;
}

class ReplaceThroughLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(ReplaceThroughLinks, TheTargetIsReplacedAndTheLinksStay)
{
    const LinkCase& c = GetParam();
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path() / "sub");
    const std::string real = dir.File(c.real);
    if (c.realExists) {
        WriteFileBytes(real, std::string("old"));
        ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    }
    for (const auto& [name, text] : c.links) {
        const std::string linkText = text.rfind("ABS:", 0) == 0 ? dir.File(text.substr(4)) : text;
        std::filesystem::create_symlink(linkText, dir.Path() / name);
    }
    const std::string through = dir.File(c.links.front().first);
    EXPECT_TRUE(ReplaceFileWith(through, [](FILE* f) { return std::fputs("new", f) >= 0; }));
    EXPECT_EQ(ReadFileBytes(real), "new");
    for (const auto& link : c.links)
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir.Path() / link.first)))
            << link.first << " is no longer a link";
    if (c.realExists) {
        struct stat st;
        ASSERT_EQ(stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u); // the target's mode, not the link's
    }
    size_t entries = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
        ++entries;
    }
    EXPECT_EQ(entries, c.links.size() + 2); // the links, "sub" and the target
}

INSTANTIATE_TEST_SUITE_P(
    Links, ReplaceThroughLinks,
    testing::Values(LinkCase{"relative", {{"scene.vox", "sub/real.vox"}}, "sub/real.vox", true},
                    LinkCase{"absolute", {{"scene.vox", "ABS:sub/real.vox"}}, "sub/real.vox", true},
                    LinkCase{"chain", {{"a.vox", "b.vox"}, {"b.vox", "sub/real.vox"}}, "sub/real.vox", true},
                    LinkCase{"from a folder", {{"sub/a.vox", "../real.vox"}}, "real.vox", true},
                    LinkCase{"to a missing file", {{"scene.vox", "sub/new.vox"}}, "sub/new.vox", false}),
    [](const testing::TestParamInfo<LinkCase>& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(ReplaceFile, LinksThatGoRoundFailAndChangeNothing)
{
    ScratchDir dir;
    std::filesystem::create_symlink("b.vox", dir.Path() / "a.vox");
    std::filesystem::create_symlink("a.vox", dir.Path() / "b.vox");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReplaceFileWith(dir.File("a.vox"), [](FILE*) { return true; }));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Error] cannot follow the links of"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir.Path() / "a.vox")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

// A file without write permission is not replaced, also when the process
// could write it anyway (root): an error line names it, the bytes stay.
TEST(ReplaceFile, ReadOnlyFileIsNotReplaced)
{
    ScratchDir dir;
    const std::string path = dir.File("scene.vox");
    WriteFileBytes(path, std::string("old"));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReplaceFileWith(path, [](FILE* f) { return std::fputs("new", f) >= 0; }));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Error] cannot replace the read-only file " + path),
              std::string::npos);
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// Every name the folder takes can be replaced: the one temporary file's name
// is the target's, shortened to fit the folder's limit, never inside a UTF-8
// character. Names of 255 bytes in one-, two- and three-byte characters, new
// and over an existing file.
TEST(ReplaceFile, TheLongestNamesAreWritten)
{
    ScratchDir dir;
    const auto repeated = [](const char* ch, int n, const char* tail) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += ch;
        return s + tail;
    };
    const std::vector<std::string> names = {repeated("n", 251, ".vox"), repeated("\xc3\xa9", 125, "x.vox"),
                                            repeated("\xe2\x82\xac", 83, "xy.vox")};
    for (const std::string& name : names) {
        ASSERT_EQ(name.size(), 255u);
        const std::string path = dir.File(name);
        for (const char* bytes : {"first", "second"}) {
            std::vector<std::string> temporaries;
            EXPECT_TRUE(ReplaceFileWith(path, [&](FILE* f) {
                for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
                    if (e.path().filename().string().find(".tmp-") != std::string::npos)
                        temporaries.push_back(e.path().filename().string());
                return std::fputs(bytes, f) >= 0;
            })) << name;
            EXPECT_EQ(ReadFileBytes(path), bytes);
            ASSERT_EQ(temporaries.size(), 1u);
            const std::string& t = temporaries[0];
            // Room for the kept name, one byte longer.
            EXPECT_LE(t.size(), 254u);
            const size_t kept = t.rfind(".tmp-");
            EXPECT_EQ(t.compare(0, kept, name, 0, kept), 0) << t;
            EXPECT_NE(static_cast<unsigned char>(name[kept]) & 0xC0, 0x80) << "cut inside a character: " << t;
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3);
}


// The temporary file carries the writer's process id, so that a clean-up can
// tell a file another running copy is writing from one a killed writer left.
TEST(ReplaceFile, TheTemporaryNameCarriesTheWritersProcessId)
{
    ScratchDir dir;
    const std::string path = dir.File("scene.vox");
    std::vector<std::string> seen;
    EXPECT_TRUE(ReplaceFileWith(path, [&](FILE* f) {
        seen = TemporariesIn(dir.Path());
        return std::fputs("new", f) >= 0;
    }));
    ASSERT_EQ(seen.size(), 1u);
    const std::string prefix = "scene.vox.tmp-" + std::to_string(getpid()) + "-";
    EXPECT_EQ(seen[0].compare(0, prefix.size(), prefix), 0) << seen[0];
    EXPECT_EQ(seen[0].size(), prefix.size() + 6) << seen[0];
}

// Temporary files that writers no longer running left beside a file are
// removed when that file is replaced or RemoveLeftTemporaries is called for
// it; everything else stays: a running writer's (another process, this one,
// or one holding the lock), other files' temporaries, names of another form,
// the kept copy of an unfinished write through, folders, and every file that
// does not carry the writer's mark naming it (a user's file whose name only
// looks like a temporary one, a marked file copied to another name).
TEST(ReplaceFile, OnlyTemporariesOfEndedWritersAreRemoved)
{
    ScratchDir dir;
    const std::string ended = std::to_string(EndedProcess());
    const std::string own = std::to_string(getpid());
    const std::vector<std::string> left = {"scene.vox.tmp-" + ended + "-abc123", "scene.vox.tmp-" + ended + "-XyZ789"};
    const std::vector<std::string> kept = {
        "scene.vox.tmp-1-abcdef",                   // process 1 runs
        "scene.vox.tmp-" + own + "-abcdef",         // this process
        "other.vox.tmp-" + ended + "-abcdef",       // another file's
        "scene.vox.tmp-abcdef",                     // no process id
        "scene.vox.tmp-" + ended + "-abcde",        // not six characters
        "scene.vox.tmp-" + ended + "-abc+de",       // not letters and digits
        "scene.vox.kept-" + ended + "-abcdef",      // a complete copy kept for the user
        "scene.vox.tmp-" + ended + "-locked",       // its writer holds the lock
        "scene.vox"};
    const std::vector<std::string> unmarked = {
        "scene.vox.tmp-999999999-backup", // a user's file of that form
        "scene.vox.tmp-" + ended + "-copied"}; // a mark naming another file
    for (const auto& name : left)
        WriteFileBytes(dir.File(name), std::string("partial"));
    for (const auto& name : kept)
        WriteFileBytes(dir.File(name), std::string("stays"));
    for (const auto& name : unmarked)
        WriteFileBytes(dir.File(name), std::string("a user's"));
    for (const auto& name : left)
        if (!MarkAsUnfinished(dir.File(name)))
            GTEST_SKIP() << "no extended attributes here";
    for (const auto& name : kept)
        ASSERT_TRUE(MarkAsUnfinished(dir.File(name)));
    const std::string other = "scene.vox.tmp-" + ended + "-abc123";
    ASSERT_TRUE(RecordFact(dir.File(unmarked[1]), LRV_FileFact::Unfinished, other));
    std::filesystem::create_directory(dir.Path() / ("scene.vox.tmp-" + ended + "-folder"));
    const int locked = open(dir.File("scene.vox.tmp-" + ended + "-locked").c_str(), O_RDONLY);
    ASSERT_GE(locked, 0);
    ASSERT_EQ(flock(locked, LOCK_EX), 0);

    testing::internal::CaptureStdout();
    RemoveLeftTemporaries(dir.File("scene.vox"));
    const std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> want = kept;
    want.insert(want.end(), unmarked.begin(), unmarked.end());
    want.push_back("scene.vox.tmp-" + ended + "-folder");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(NamesIn(dir.Path()), want);
    for (const auto& name : left)
        EXPECT_NE(out.find("a temporary file of an unfinished save is removed : " + dir.File(name)), std::string::npos)
            << out;

    // A replacement of the file clears them too, once the lock is gone.
    close(locked);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ReplaceFileWith(dir.File("scene.vox"), [](FILE* f) { return std::fputs("new", f) >= 0; }));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / ("scene.vox.tmp-" + ended + "-locked")));
    EXPECT_EQ(ReadFileBytes(dir.File("scene.vox")), "new");
    for (const auto& name : unmarked)
        EXPECT_EQ(ReadFileBytes(dir.File(name)), "a user's") << name;

    // The clean-up of a folder of the program's own takes the temporary
    // files of every file in it whose writers have ended: marked, or known
    // by their names alone (a writer killed before it marked its file), but
    // not a name no writer can have given (a process id beyond the system's
    // largest), nor a running writer's.
    WriteFileBytes(dir.File("a.vox.tmp-" + ended + "-abcdef"), std::string("partial"));
    ASSERT_TRUE(MarkAsUnfinished(dir.File("a.vox.tmp-" + ended + "-abcdef")));
    WriteFileBytes(dir.File("b.vox.tmp-" + ended + "-abcdef"), std::string());
    testing::internal::CaptureStdout();
    RemoveLeftTemporariesIn(dir.Path().string());
    testing::internal::GetCapturedStdout();
    for (const std::string& gone : {"a.vox.tmp-" + ended + "-abcdef", "b.vox.tmp-" + ended + "-abcdef",
                                    "other.vox.tmp-" + ended + "-abcdef", unmarked[1]})
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / gone)) << gone;
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "scene.vox.tmp-1-abcdef"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / ("scene.vox.tmp-" + own + "-abcdef")));
    EXPECT_EQ(ReadFileBytes(dir.File(unmarked[0])), "a user's");
}

// A name cut to fit the folder's limit: its left temporary files are found
// through the shortened stem (cut for the kept name's length, or a byte less
// by an earlier writer), and those of another long name are not.
TEST(ReplaceFile, LeftTemporariesOfTheLongestNamesAreRemoved)
{
    ScratchDir dir;
    const std::string name(251, 'n');
    const std::string path = dir.File(name + ".vox");
    const std::string ended = std::to_string(EndedProcess());
    const std::string suffix = ".tmp-" + ended + "-abcdef";
    const std::string earlier = name.substr(0, 255 - suffix.size()) + suffix;
    const std::string now = name.substr(0, 254 - suffix.size()) + ".tmp-" + ended + "-ghijkl";
    const std::string otherStem = std::string(100, 'n') + suffix; // a short name's
    for (const std::string& left : {earlier, now}) {
        WriteFileBytes(dir.File(left), std::string("partial"));
        if (!MarkAsUnfinished(dir.File(left)))
            GTEST_SKIP() << "no extended attributes here";
    }
    WriteFileBytes(dir.File(otherStem), std::string("stays"));
    ASSERT_TRUE(MarkAsUnfinished(dir.File(otherStem)));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ReplaceFileWith(path, [](FILE* f) { return std::fputs("new", f) >= 0; }));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{otherStem, name + ".vox"}));
}

// A replacement keeps the file what it was: its owner and group (root may set
// them), and every one of its names (hard links) sees the new bytes, while the
// file stays one file (no copy left beside it).
TEST(ReplaceFile, OwnerGroupAndHardLinksAreKept)
{
    ScratchDir dir;
    const std::string owned = dir.File("owned.vox"), linked = dir.File("linked.vox"), other = dir.File("sub/other.vox");
    std::filesystem::create_directory(dir.Path() / "sub");
    WriteFileBytes(owned, std::string("old"));
    WriteFileBytes(linked, std::string("old bytes, longer than the new"));
    ASSERT_EQ(link(linked.c_str(), other.c_str()), 0);
    ASSERT_EQ(chmod(linked.c_str(), 0640), 0);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(owned.c_str(), 1234, 1234), 0);
    }
    struct stat before;
    ASSERT_EQ(stat(linked.c_str(), &before), 0);

    EXPECT_TRUE(ReplaceFileWith(owned, [](FILE* f) { return std::fputs("new", f) >= 0; }));
    EXPECT_TRUE(ReplaceFileWith(linked, [](FILE* f) { return std::fputs("new", f) >= 0; }));
    EXPECT_EQ(ReadFileBytes(owned), "new");
    EXPECT_EQ(ReadFileBytes(linked), "new");
    EXPECT_EQ(ReadFileBytes(other), "new");
    struct stat st;
    ASSERT_EQ(stat(owned.c_str(), &st), 0);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 1234u);
    }
    ASSERT_EQ(stat(linked.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, before.st_ino);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"linked.vox", "owned.vox", "sub"}));
    EXPECT_EQ(NamesIn(dir.Path() / "sub"), (std::vector<std::string>{"other.vox"}));

    // A failed write changes neither name.
    EXPECT_FALSE(ReplaceFileWith(linked, [](FILE*) { return false; }));
    EXPECT_EQ(ReadFileBytes(other), "new");
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"linked.vox", "owned.vox", "sub"}));
}

// One write through a file at a time: while another holds the file's lock
// (another running copy of the program, or any process), a write through it
// is refused before anything is changed, and says so without naming who
// (nothing tells); once the lock is gone it goes through. A lock the caller
// holds on the file itself (the program's own, on its backup) serves its own
// write; and where the file system keeps no locks at all (flock failing with
// ENOLCK, as a network file system without a lock service does), the write
// goes through unlocked, and the temporary file a writer no longer running
// left beside it goes as anywhere else.
TEST(ReplaceFile, AWriteThroughWaitsForNoOtherWriter)
{
    ScratchDir dir;
    const std::string path = dir.File("scene.vox"), other = dir.File("second-name.vox");
    WriteFileBytes(path, std::string("old bytes"));
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    const int held = open(path.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReplaceFileWith(path, [](FILE* f) { return std::fputs("new", f) >= 0; }));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("cannot replace " + path + ": another process holds its lock"), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(other), "old bytes");
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"scene.vox", "second-name.vox"}));

    LRV_ReplaceHow how;
    how.held = held;
    EXPECT_TRUE(ReplaceFileWith(path, [](FILE* f) { return std::fputs("by the holder", f) >= 0; }, how));
    EXPECT_EQ(ReadFileBytes(other), "by the holder");

    close(held);
    EXPECT_TRUE(ReplaceFileWith(path, [](FILE* f) { return std::fputs("new", f) >= 0; }));
    EXPECT_EQ(ReadFileBytes(other), "new");

    const std::string left = dir.File("scene.vox.tmp-" + std::to_string(EndedProcess()) + "-abcdef");
    WriteFileBytes(left, std::string("partial"));
    if (!MarkAsUnfinished(left))
        GTEST_SKIP() << "no extended attributes here";
    bool replaced = false;
    testing::internal::CaptureStdout();
    const bool filtered = WithSystemCallFailing(SYS_flock, ENOLCK, [&] {
        replaced = ReplaceFileWith(path, [](FILE* f) { return std::fputs("without locks", f) >= 0; });
    });
    const std::string unlocked = testing::internal::GetCapturedStdout();
    if (!filtered)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_TRUE(replaced);
    EXPECT_NE(unlocked.find("a temporary file of an unfinished save is removed : " + left), std::string::npos)
        << unlocked;
    EXPECT_EQ(ReadFileBytes(other), "without locks");
    EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"scene.vox", "second-name.vox"}));
}

// Where the file system reserves no space (fallocate unsupported: NFS of
// version 3, many FUSE file systems), a file of two names is still written
// through, and a disk too full for the new blocks past its old end still
// fails before the old bytes are touched: the file keeps its bytes and size,
// and no copy stays.
TEST(ReplaceFile, WritesThroughWhereSpaceCannotBeReserved)
{
    const std::string before(100000, 'o'), after(300000, 'n');
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "too little room for the new bytes" : "room enough");
        ScratchDir dir;
        const std::string path = dir.Write("scene.vox", before), other = dir.File("second.vox");
        ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
        bool replaced = false;
        testing::internal::CaptureStdout();
        const bool filtered = WithSystemCallFailing(SYS_fallocate, EOPNOTSUPP, [&] {
            std::optional<FileSizeLimit> limit;
            replaced = ReplaceFileWith(path, [&](FILE* f) {
                const bool ok = std::fwrite(after.data(), 1, after.size(), f) == after.size() && std::fflush(f) == 0;
                if (full)
                    limit.emplace(200000); // the new content is written; the file may not grow so far
                return ok;
            });
        });
        const std::string out = testing::internal::GetCapturedStdout();
        if (!filtered)
            GTEST_SKIP() << "no seccomp filter here";
        EXPECT_EQ(replaced, !full) << out;
        EXPECT_EQ(ReadFileBytes(other), full ? before : after);
        EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"scene.vox", "second.vox"}));
        if (full) {
            EXPECT_NE(out.find("cannot replace " + path + ": File too large"), std::string::npos) << out;
        }
    }
}

// A full disk is found before anything of a file written through changes
// (its bytes, its size, its time), from what its file system tells of its
// free space, where room can be reserved (fallocate) and where it cannot
// without writing: a tmpfs of 64 KiB holds the file (8 KiB) and the new
// content's complete copy (40 KiB), but not the file grown to it. The copy
// goes, the window's words are the system's.
TEST(ReplaceFile, AFullDiskIsFoundBeforeTheFileChanges)
{
    ScratchDir dir;
    const std::string folder = dir.File("small");
    std::filesystem::create_directory(folder);
    if (!EnterOwnMountNamespace() || mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs of its own here (not root)";
    const std::string before(8192, 'o'), after(40960, 'n');
    for (const bool reserves : {true, false}) {
        SCOPED_TRACE(reserves ? "room reserved" : "no room reserved");
        const std::string path = folder + "/scene.vox", other = folder + "/second.vox";
        WriteFileBytes(path, before);
        ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
        const timespec old[2] = {{0, UTIME_OMIT}, {1000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
        bool replaced = true;
        testing::internal::CaptureStdout();
        const auto save = [&] {
            replaced = ReplaceFileWith(
                path, [&](FILE* f) { return std::fwrite(after.data(), 1, after.size(), f) == after.size(); });
        };
        bool filtered = true;
        if (reserves)
            save();
        else
            filtered = WithSystemCallFailing(SYS_fallocate, EOPNOTSUPP, save);
        const std::string out = testing::internal::GetCapturedStdout();
        if (!filtered)
            GTEST_SKIP() << "no seccomp filter here";
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_FALSE(replaced);
        EXPECT_EQ(ReadFileBytes(other), before);
        EXPECT_EQ(st.st_mtim.tv_sec, 1000);
        EXPECT_NE(out.find("cannot replace " + path + ": No space left on device"), std::string::npos) << out;
        EXPECT_EQ(NamesIn(folder), (std::vector<std::string>{"scene.vox", "second.vox"}));
        std::filesystem::remove(path);
        std::filesystem::remove(other);
    }
    umount2(folder.c_str(), MNT_DETACH);
}
