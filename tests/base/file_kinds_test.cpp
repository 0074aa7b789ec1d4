// What is no regular file (a named pipe nobody writes, a device, a socket, a
// folder) is refused at once by every opener, reader and writer, with its
// reason, and is left as it was; a regular file, also behind a link, opens
// as before. A pipe without a writer would hold a blocking open forever:
// before these openers looked first, each case here hung.

#include "base/file.h"
#include "base/xiff.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "scratch_dir.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Kind {
    const char* name;
    const char* reason;
    // Makes the thing at path; false (the row is skipped) where this
    // process may not make one.
    std::function<bool(const std::string& path)> make;
    mode_t type; // what stays at the path
};

bool MakeSocket(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd); // the socket file stays
    return bound;
}

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        {"a named pipe", "it is a named pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; },
         S_IFIFO},
        {"a socket", "it is a socket", MakeSocket, S_IFSOCK},
        // The null device's own numbers: it reads nothing and swallows writes.
        {"a device", "it is a device",
         [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, S_IFCHR},
        {"a folder", "it is a folder", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }, S_IFDIR},
    };
    return kinds;
}

mode_t TypeAt(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

class FileKinds : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override
    {
        const Kind& kind = Kinds()[GetParam()];
        path = dir.File("scene.vox");
        if (!kind.make(path))
            GTEST_SKIP() << "cannot make " << kind.name << " here: " << std::strerror(errno);
        // A link to it stands for it.
        link = dir.File("link.vox");
        ASSERT_EQ(symlink("scene.vox", link.c_str()), 0);
    }

    const Kind& kind() const { return Kinds()[GetParam()]; }

    ScratchDir dir;
    std::string path, link;
};

TEST_P(FileKinds, EveryReaderRefusesItAtOnceWithItsReason)
{
    for (const std::string& at : {path, link}) {
        std::string why;
        errno = 0;
        EXPECT_EQ(OpenFileToRead(at, &why), -1) << at;
        EXPECT_EQ(why, kind().reason) << at;
        EXPECT_NE(errno, 0);
        EXPECT_EQ(WhyNoRegularFile(at), kind().reason);

        FILE* f = nullptr;
        why.clear();
        EXPECT_FALSE(OpenFileForReading(&f, at, &why));
        EXPECT_EQ(f, nullptr);
        EXPECT_EQ(why, kind().reason);

        std::vector<char> bytes = {'x'};
        EXPECT_FALSE(ReadWholeFile(&bytes, at));
        EXPECT_TRUE(bytes.empty());
        bool called = false;
        EXPECT_FALSE(ReadFileWith(at, [&](FILE*) { return called = true; }));
        EXPECT_FALSE(called);

        LRV_XiffReader reader;
        why.clear();
        EXPECT_FALSE(reader.Open(at, &why));
        EXPECT_EQ(why, kind().reason);
        EXPECT_EQ(TypeAt(path), kind().type);
    }
}

// Without a why to take it, the refusal is an error line naming the path
// (the reason a refused command shows), a folder's too.
TEST_P(FileKinds, ARefusalWithoutAWhyIsAnErrorLine)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(OpenFileToRead(path), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[Error] cannot read " + path + ": " + kind().reason + "\n");
}

TEST_P(FileKinds, NoWriterWaitsOnItOrReplacesIt)
{
    FILE* f = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(OpenFileForWriting(&f, path));
    EXPECT_FALSE(OpenTextFileForWriting(&f, link));
    EXPECT_EQ(f, nullptr);
    for (const std::string& at : {path, link}) {
        bool called = false;
        EXPECT_FALSE(ReplaceFileWith(at, [&](FILE*) { return called = true; })) << at;
        EXPECT_FALSE(called);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] cannot replace " + path + ": " + kind().reason + "\n"), std::string::npos) << out;
    // It is still what it was, the link still leads to it, and no
    // temporary file was left beside it.
    EXPECT_EQ(TypeAt(path), kind().type);
    EXPECT_EQ(TypeAt(link), mode_t(S_IFLNK));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileKinds, testing::Range<size_t>(0, 4), [](const testing::TestParamInfo<size_t>& info) {
    std::string name = Kinds()[info.param].name + 2; // "a " left out
    for (char& c : name)
        if (c == ' ')
            c = '_';
    return name;
});

// What the system refuses to open is said the same way, with the system's
// reason, by every reader that takes no why; one that takes it says nothing.
TEST(FileKinds, TheSystemsReasonIsSaidWithThePath)
{
    ScratchDir dir;
    const std::string missing = dir.File("missing.vox"), loop = dir.File("loop.vox");
    ASSERT_EQ(symlink("loop.vox", loop.c_str()), 0);
    const std::pair<std::string, std::string> rows[] = {{missing, std::strerror(ENOENT)}, {loop, std::strerror(ELOOP)}};
    for (const auto& [at, reason] : rows) {
        const std::string line = "[Error] cannot read " + at + ": " + reason + "\n";
        testing::internal::CaptureStdout();
        errno = 0;
        EXPECT_EQ(OpenFileToRead(at), -1);
        EXPECT_NE(errno, 0);
        std::vector<char> bytes;
        EXPECT_FALSE(ReadWholeFile(&bytes, at));
        EXPECT_FALSE(ReadFileWith(at, [](FILE*) { return true; }));
        LRV_XiffReader reader;
        EXPECT_FALSE(reader.Open(at));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), line + line + line + line) << at;

        testing::internal::CaptureStdout();
        std::string why;
        EXPECT_FALSE(ReadWholeFile(&bytes, at, &why));
        EXPECT_EQ(why, reason);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << at;
    }
}

// A regular file opens for a read that waits as reads do, also behind a
// link; a link is refused where links must not be followed.
TEST(FileKinds, ARegularFileOpensAsBefore)
{
    ScratchDir dir;
    const std::string path = dir.Write("a.txt", "bytes");
    const std::string link = dir.File("link.txt");
    ASSERT_EQ(symlink("a.txt", link.c_str()), 0);
    for (const std::string& at : {path, link}) {
        std::string why = "untouched";
        const int fd = OpenFileToRead(at, &why);
        ASSERT_GE(fd, 0) << at;
        EXPECT_EQ(why, "untouched");
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        char text[8] = {};
        EXPECT_EQ(read(fd, text, sizeof text), 5);
        EXPECT_STREQ(text, "bytes");
        close(fd);
        EXPECT_EQ(WhyNoRegularFile(at), "");
    }
    std::string why;
    EXPECT_EQ(OpenFileToRead(link, &why, O_NOFOLLOW), -1);
    EXPECT_EQ(why, std::strerror(ELOOP));
    EXPECT_EQ(OpenFileToRead(dir.File("missing.txt"), &why), -1);
    EXPECT_EQ(why, std::strerror(ENOENT));
    EXPECT_EQ(WhyNoRegularFile(dir.File("missing.txt")), std::strerror(ENOENT));

    // A write empties the file it opens.
    FILE* f = nullptr;
    ASSERT_TRUE(OpenFileForWriting(&f, link));
    EXPECT_TRUE(PrintToFile(&f, "new"));
    EXPECT_TRUE(CloseFile(&f));
    EXPECT_EQ(ReadFileBytes(path), "new");
}

} // namespace
