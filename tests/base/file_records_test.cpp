// The program's facts about files: kept as extended attributes where the
// file system keeps them, else as record files in the record folder, and read
// back the same either way.

#include "base/file_records.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "failing_system_calls.h"
#include "scratch_dir.h"
#include "writer_files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

class FileRecordTest : public FileSystemTest {
protected:
    // The fact's text, "-" when none is recorded.
    static std::string Fact(const std::string& path, LRV_FileFact fact)
    {
        std::string value;
        return ReadFileFactAt(path, fact, &value) == LRV_FactRead::Value ? value : std::string("-");
    }
};

} // namespace

// Each fact reads back as recorded, from every name of the file and after it
// was renamed; taking one back leaves the others; the file's facts go when
// the program forgets the file. Without extended attributes the record
// folder holds them, and nothing but it.
TEST_P(FileRecordTest, FactsFollowTheFileThroughItsNames)
{
    const std::string path = dir.Write("backup.vox", std::string("content"));
    ASSERT_EQ(link(path.c_str(), dir.File("second.vox").c_str()), 0);
    std::vector<std::string> seen;
    const bool ran = OnFileSystem([&] {
        ASSERT_TRUE(RecordFact(path, LRV_FileFact::Crashed, "crashed work"));
        ASSERT_TRUE(RecordFact(path, LRV_FileFact::KeptCopy, "/a/copy"));
        ASSERT_TRUE(RecordFact(path, LRV_FileFact::KeptCopy, "/another/copy")); // replaced
        std::filesystem::rename(path, dir.File("moved.vox"));
        for (const char* name : {"moved.vox", "second.vox"})
            for (LRV_FileFact fact : {LRV_FileFact::Crashed, LRV_FileFact::KeptCopy, LRV_FileFact::Answered})
                seen.push_back(Fact(dir.File(name), fact));
        const int fd = open(dir.File("moved.vox").c_str(), O_RDONLY);
        ClearFileFact(fd, LRV_FileFact::Crashed);
        seen.push_back(Fact(dir.File("second.vox"), LRV_FileFact::Crashed));
        seen.push_back(Fact(dir.File("second.vox"), LRV_FileFact::KeptCopy));
        struct stat st;
        fstat(fd, &st);
        close(fd);
        ForgetFileFacts(st);
        if (GetParam() == Attributes::Refused)
            seen.push_back(Fact(dir.File("second.vox"), LRV_FileFact::KeptCopy));
    });
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    std::vector<std::string> want = {"crashed work", "/another/copy", "-", "crashed work", "/another/copy", "-",
                                     "-",            "/another/copy"};
    if (GetParam() == Attributes::Refused)
        want.push_back("-");
    EXPECT_EQ(seen, want);
    if (GetParam() == Attributes::Refused) {
        EXPECT_TRUE(NamesIn(dir.File("records")).empty());
    } else {
        EXPECT_FALSE(std::filesystem::exists(dir.File("records")));
    }
}

// A record file speaks only for the file it was written for: a fact of a
// file that does not change while it carries it (Crashed, KeptFor, Answered)
// is not believed once the file's modification time differs (another file
// that took the inode number of one removed behind the program's back, or a
// changed file), while a fact of a file being written (KeptCopy) is. A
// record cut short (its writer killed) records nothing.
TEST(FileRecords, ARecordSpeaksOnlyForItsFile)
{
    ScratchDir dir;
    SetFileRecordFolder(dir.File("records"));
    const std::string path = dir.Write("file.vox", std::string("content"));
    std::vector<std::string> seen;
    const auto fact = [](const std::string& p, LRV_FileFact f) {
        std::string value;
        return ReadFileFactAt(p, f, &value) == LRV_FactRead::Value ? value : std::string("-");
    };
    const bool ran = WithoutExtendedAttributes([&] {
        ASSERT_TRUE(RecordFact(path, LRV_FileFact::Crashed, "crashed"));
        ASSERT_TRUE(RecordFact(path, LRV_FileFact::KeptCopy, "/the/copy"));
        seen.push_back(fact(path, LRV_FileFact::Crashed));
        const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
        utimensat(AT_FDCWD, path.c_str(), later, 0);
        seen.push_back(fact(path, LRV_FileFact::Crashed));
        seen.push_back(fact(path, LRV_FileFact::KeptCopy));
        for (const auto& e : std::filesystem::directory_iterator(dir.File("records")))
            std::filesystem::resize_file(e.path(), std::filesystem::file_size(e.path()) - 1);
        seen.push_back(fact(path, LRV_FileFact::KeptCopy));
    });
    SetFileRecordFolder(std::string());
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    EXPECT_EQ(seen, (std::vector<std::string>{"crashed", "-", "/the/copy", "-"}));
}

// A fact recorded under a path before its file exists reads back by that
// path in any of its forms, until it is taken back; without a record folder
// none is recorded.
TEST(FileRecords, NameFactsAreRecordedBeforeTheFileExists)
{
    ScratchDir dir;
    const std::string path = dir.File("scene.vox.tmp-1-abcdef");
    EXPECT_FALSE(SetNameFact(path, LRV_FileFact::Unfinished, "x"));
    SetFileRecordFolder(dir.File("records"));
    ASSERT_TRUE(SetNameFact(path, LRV_FileFact::Unfinished, "scene.vox.tmp-1-abcdef"));
    std::string value;
    EXPECT_EQ(ReadNameFact(dir.File("./scene.vox.tmp-1-abcdef"), LRV_FileFact::Unfinished, &value),
              LRV_FactRead::Value);
    EXPECT_EQ(value, "scene.vox.tmp-1-abcdef");
    EXPECT_EQ(ReadNameFact(dir.File("scene.vox.tmp-1-abcdeg"), LRV_FileFact::Unfinished, &value),
              LRV_FactRead::None);
    EXPECT_EQ(ReadNameFact(path, LRV_FileFact::Crashed, &value), LRV_FactRead::None);
    ClearNameFact(path, LRV_FileFact::Unfinished);
    EXPECT_EQ(ReadNameFact(path, LRV_FileFact::Unfinished, &value), LRV_FactRead::None);
    SetFileRecordFolder(std::string());
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FileRecordTest, testing::Values(Attributes::Kept, Attributes::Refused),
                         FileSystemName);
