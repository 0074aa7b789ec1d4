// Whether a path answers within a wait: every kind of path that answers at
// once does, whatever it is, and a path under a FUSE mount whose server
// never answers (tests/folder_mount.h) does not, while the test goes on and
// ends as usual.

#include "base/file_safety/path_answers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "folder_mount.h"
#include "base/scratch_dir.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Long enough for a loaded machine to fork and look at a local file.
constexpr double kWait = 10.0;
// Not long: a path that never answers is waited for this long.
constexpr double kShortWait = 0.5;

TEST(PathAnswersTest, EveryKindOfLocalPathAnswers)
{
    ScratchDir dir;
    const std::string file = dir.Write("a.vox", std::string(100000, 'x'));
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.File("link");
    ASSERT_EQ(symlink("a.vox", link.c_str()), 0);
    const std::string dangling = dir.File("dangling");
    ASSERT_EQ(symlink("gone.vox", dangling.c_str()), 0);
    const std::string noRead = dir.Write("no-read.vox", "x");
    ASSERT_EQ(chmod(noRead.c_str(), 0), 0);
    const struct {
        const char* what;
        std::string path;
    } rows[] = {
        {"a regular file", file},
        {"a folder", dir.Path().string()},
        {"a named pipe no process writes", fifo},
        {"a symbolic link", link},
        {"a dangling link", dangling},
        {"a missing file", dir.File("missing.vox")},
        {"a file in a missing folder", dir.File("missing/a.vox")},
        {"a file that cannot be read", noRead},
        {"an empty path", std::string()},
    };
    for (const auto& row : rows)
        EXPECT_TRUE(PathAnswers(row.path, kWait)) << row.what;
}

TEST(PathAnswersTest, APathWhoseServerNeverAnswersDoesNotAndTheLookEnds)
{
    ScratchDir dir;
    const std::string share = dir.File("share");
    auto mount = std::make_unique<E2E_FolderMount>(E2E_MountKind::Unanswering, share, std::string());
    ASSERT_TRUE(mount->Ok()) << mount->Error();
    EXPECT_FALSE(PathAnswers(share + "/a.vox", kShortWait));
    EXPECT_FALSE(PathAnswers(share + "/folder/a.vox", kShortWait));
    EXPECT_FALSE(PathAnswers(share, kShortWait));
    // Beside the mount, paths still answer.
    EXPECT_TRUE(PathAnswers(dir.File("other.vox"), kWait));
    // The mount gone, the same path answers (with its error).
    mount.reset();
    EXPECT_TRUE(PathAnswers(share + "/a.vox", kWait));
}

} // namespace
