// The program's facts about files: kept as extended attributes where the
// file system keeps them, else as record files in the record folder, and read
// back the same either way.

#include "base/file_safety/file_records.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "failing_system_calls.h"
#include "base/scratch_dir.h"
#include "base/writer_files.h"

#include <algorithm>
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
        return FactOfFileAt(path, fact, &value) == LRV_FactRead::Value ? value : std::string("-");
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
        ASSERT_TRUE(RecordFact(path, LRV_FileFact::Answered, "crashed work"));
        ASSERT_TRUE(RecordFact(path, LRV_FileFact::KeptCopy, "/a/copy"));
        ASSERT_TRUE(RecordFact(path, LRV_FileFact::KeptCopy, "/another/copy")); // replaced
        std::filesystem::rename(path, dir.File("moved.vox"));
        for (const char* name : {"moved.vox", "second.vox"})
            for (LRV_FileFact fact : {LRV_FileFact::Answered, LRV_FileFact::KeptCopy, LRV_FileFact::Unfinished})
                seen.push_back(Fact(dir.File(name), fact));
        const int fd = open(dir.File("moved.vox").c_str(), O_RDONLY);
        ClearFileFact(fd, LRV_FileFact::Answered);
        seen.push_back(Fact(dir.File("second.vox"), LRV_FileFact::Answered));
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
// file that does not change while it carries it (Answered) is not
// believed once the file's modification time differs (another file that
// took the inode number of one removed behind the program's back, or a
// changed file). The note of a file being written through (KeptCopy) is read
// back for its file however it changed: its text says how the file was when
// noted, and that is judged as an attribute's is (base/file_safety/kept_copies.h). A
// record cut short records nothing.
TEST(FileRecords, ARecordSpeaksOnlyForItsFile)
{
    ScratchDir dir;
    SetFileRecordFolder(dir.File("records"));
    const std::string path = dir.Write("file.vox", std::string("content"));
    std::vector<std::string> seen;
    const auto fact = [](const std::string& p, LRV_FileFact f) {
        std::string value;
        return FactOfFileAt(p, f, &value) == LRV_FactRead::Value ? value : std::string("-");
    };
    const bool ran = WithoutExtendedAttributes([&] {
        ASSERT_TRUE(RecordFact(path, LRV_FileFact::Answered, "crashed"));
        ASSERT_TRUE(RecordFact(path, LRV_FileFact::KeptCopy, "/the/copy"));
        seen.push_back(fact(path, LRV_FileFact::Answered));
        const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
        utimensat(AT_FDCWD, path.c_str(), later, 0);
        seen.push_back(fact(path, LRV_FileFact::Answered));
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
    EXPECT_EQ(ReadNameFact(path, LRV_FileFact::Answered, &value), LRV_FactRead::None);
    ClearNameFact(path, LRV_FileFact::Unfinished);
    EXPECT_EQ(ReadNameFact(path, LRV_FileFact::Unfinished, &value), LRV_FactRead::None);
    SetFileRecordFolder(std::string());
}

// A record file is outside data: any bytes that are not one whole record
// record nothing (sizes that wrap past 2^64, that run past the end or stop
// short of it, unknown words, a broken identity), and reading them from the
// record folder gives no fact, never a crash. What the program writes reads
// back.
TEST(FileRecords, RecordFilesOfAnyBytesRecordNothing)
{
    LRV_FileRecord named;
    named.fact = LRV_FileFact::Unfinished;
    named.name = true;
    named.where = "/a/scene.vox.tmp-1-abcdef";
    named.value = "scene.vox.tmp-1-abcdef";
    LRV_FileRecord file;
    file.fact = LRV_FileFact::Answered;
    file.identity = {true, 7, 8, 9, true, 10, 11, 12, 13, 14, 15, 16};
    file.where = "/cache/backup.vox";
    file.value = "crashed work";
    for (const LRV_FileRecord& r : {named, file}) {
        LRV_FileRecord back;
        ASSERT_TRUE(ParseFileRecord(FileRecordBytes(r), &back));
        EXPECT_EQ(back.fact, r.fact);
        EXPECT_EQ(back.name, r.name);
        EXPECT_EQ(back.identity, r.identity);
        EXPECT_EQ(back.where, r.where);
        EXPECT_EQ(back.value, r.value);
    }
    const std::string good = FileRecordBytes(named);
    const std::string head = "quadrell record 2\nunfinished\nname\n";
    const std::string wrapping = head + "18446744073709551615 26\n" + named.where + named.value;
    const std::vector<std::string> bad = {
        "",
        good.substr(0, good.size() - 1),
        good + "x",
        head + "25 21\n" + named.where + named.value,
        wrapping,
        head + "99999999999999999999999 1\nx",
        head + "-1 0\n",
        "quadrell record 3\nunfinished\nname\n0 0\n",
        "quadrell record 2\nunknown\nname\n0 0\n",
        "quadrell record 2\ncrashed\nfile 1 2 3\n0 0\n",
        "quadrell record 2\ncrashed\nfile 1 2 3 2 0 0 0 0 0\n0 0\n",
        "1 2 3 4 5\ncrashed work",
        // A name record of the earlier form whose two sizes wrap past 2^64
        // to the length of what follows.
        "18446744073709551600 63\n" + named.where + named.value,
        std::string("quadrell record 2\0unfinished\nname\n0 0\n", sizeof "quadrell record 2\0unfinished\nname\n0 0\n" - 1),
    };
    ScratchDir dir;
    SetFileRecordFolder(dir.File("records"));
    const std::string path = "/a/scene.vox.tmp-1-abcdef";
    ASSERT_TRUE(SetNameFact(path, LRV_FileFact::Unfinished, named.value));
    std::string recordFile;
    for (const auto& e : std::filesystem::directory_iterator(dir.File("records")))
        recordFile = e.path().string();
    for (const std::string& bytes : bad) {
        LRV_FileRecord out;
        EXPECT_FALSE(ParseFileRecord(bytes, &out)) << bytes;
        WriteFileBytes(recordFile, bytes);
        std::string value;
        EXPECT_EQ(ReadNameFact(path, LRV_FileFact::Unfinished, &value), LRV_FactRead::None) << bytes;
    }
    SetFileRecordFolder(std::string());
}

// The records of files removed behind the program's back are swept; those
// of files still there stay, under their names or moved within their
// folder, and so does a note while its kept copy is there; what a killed
// record writer left goes, and records of an earlier form stay. Nothing is
// taken for gone that the sweep cannot see: a record stays when its file's
// folder is not there (renamed, say), and when its file lay on another file
// system than the record folder (a disk that may be unplugged, a share that
// may not answer: never looked at). A record under a path is its maker's to
// take back, never the sweep's.
TEST(FileRecords, RecordsOfFilesThatAreGoneAreSwept)
{
    ScratchDir dir;
    SetFileRecordFolder(dir.File("records"));
    const std::string stays = dir.Write("stays.vox", std::string("x")), moves = dir.Write("moves.vox", std::string("y"));
    const std::string goes = dir.Write("goes.vox", std::string("z")), named = dir.Write("named.vox", std::string("w"));
    const std::string copy = dir.Write("named.vox.kept-1-abcdef", std::string("copy"));
    std::filesystem::create_directory(dir.Path() / "project");
    const std::string unseen = dir.Write("project/unseen.vox", std::string("v"));
    const std::string ended = std::to_string(EndedProcess());
    std::vector<std::string> left;
    const bool ran = WithoutExtendedAttributes([&] {
        ASSERT_TRUE(RecordFact(stays, LRV_FileFact::Answered, "a"));
        ASSERT_TRUE(RecordFact(moves, LRV_FileFact::Answered, "b"));
        ASSERT_TRUE(RecordFact(goes, LRV_FileFact::Answered, "c"));
        ASSERT_TRUE(RecordFact(named, LRV_FileFact::KeptCopy, copy));
        ASSERT_TRUE(RecordFact(unseen, LRV_FileFact::Answered, "d"));
        ASSERT_TRUE(SetNameFact(dir.File("never.vox.tmp-" + ended + "-abcdef"), LRV_FileFact::Unfinished, "e"));
        // A record of a file of another file system, whose path here names
        // no file of this folder.
        LRV_FileRecord far;
        far.fact = LRV_FileFact::Answered;
        ASSERT_TRUE(IdentityOfPath(goes, &far.identity));
        far.identity.device += 1;
        far.identity.volume += 1;
        far.where = dir.File("far.vox");
        far.value = "f";
        WriteFileBytes(dir.File("records/i1-2.crashed"), FileRecordBytes(far));
        std::filesystem::rename(moves, dir.File("moved.vox"));
        std::filesystem::rename(named, dir.File("elsewhere.vox"));
        std::filesystem::rename(dir.File("elsewhere.vox"), dir.Path().parent_path() / "elsewhere.vox");
        std::filesystem::rename(dir.Path() / "project", dir.Path() / "renamed");
        std::filesystem::remove(goes);
        WriteFileBytes(dir.File("records/1-2.crashed"), std::string("1 2 3 4 1\nx"));
        WriteFileBytes(dir.File("records/i5-6.crashed.tmp-" + ended + "-abcdef"), std::string("cut"));
        SweepFileRecords();
        left = NamesIn(dir.File("records"));
        std::vector<std::string> facts;
        for (const char* name : {"stays.vox", "moved.vox"})
            facts.push_back(FactOfFileAt(dir.File(name), LRV_FileFact::Answered, nullptr) == LRV_FactRead::Value
                                ? "answered"
                                : "-");
        EXPECT_EQ(facts, (std::vector<std::string>{"answered", "answered"}));
    });
    std::filesystem::remove(dir.Path().parent_path() / "elsewhere.vox");
    SetFileRecordFolder(std::string());
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    // The answered ones of stays, moved and the folder no longer seen; the
    // records of named, far, the earlier form and the name.
    ASSERT_EQ(left.size(), 7u);
    EXPECT_EQ(left[0], "1-2.crashed");
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string& n) { return n.find(".answered") != std::string::npos; }),
              3);
    EXPECT_EQ(std::count_if(left.begin(), left.end(),
                            [](const std::string& n) { return n.compare(0, 5, "name-") == 0; }),
              1);
    EXPECT_NE(std::find(left.begin(), left.end(), "i1-2.crashed"), left.end());
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FileRecordTest, testing::Values(Attributes::Kept, Attributes::Refused),
                         FileSystemName);
