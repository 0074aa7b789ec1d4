// Moving files to the freedesktop trash: the file lands under a free name with
// an info record that names where it came from, on the same file system and
// across file systems; what cannot be trashed stays where it is.

#include "platform/trash.h"

#include "base/scratch_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Points XDG_DATA_HOME at a folder for the test's lifetime.
class DataHome {
public:
    explicit DataHome(const std::string& dir)
    {
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            m_old = old;
            m_had = true;
        }
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    ~DataHome()
    {
        if (m_had)
            setenv("XDG_DATA_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

private:
    std::string m_old;
    bool m_had = false;
};

std::string InfoOf(const std::string& trash, const std::string& name)
{
    return ReadFileBytes(trash + "/info/" + name + ".trashinfo");
}

TEST(Trash, FilesGoToTheTrashWithARecordOfTheirPlace)
{
    ScratchDir home, work;
    DataHome data(home.Path().string());
    const std::string trash = GetTrashDirectory();
    EXPECT_EQ(trash, home.File("Trash"));

    std::filesystem::create_directory(work.Path() / "a b%");
    const std::string first = work.Write("a b%/scene.vox", std::string("first"));
    ASSERT_TRUE(MoveToTrash(first));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(ReadFileBytes(trash + "/files/scene.vox"), "first");
    const std::string info = InfoOf(trash, "scene.vox");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    EXPECT_NE(info.find("Path=" + work.Path().string() + "/a%20b%25/scene.vox\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;

    // The same name again gets a free one; nothing in the trash is replaced.
    const std::string second = work.Write("a b%/scene.vox", std::string("second"));
    ASSERT_TRUE(MoveToTrash(second));
    EXPECT_EQ(ReadFileBytes(trash + "/files/scene.vox"), "first");
    EXPECT_EQ(ReadFileBytes(trash + "/files/scene.2.vox"), "second");
    EXPECT_NE(InfoOf(trash, "scene.2.vox").find("/scene.vox\n"), std::string::npos);
}

// A name so long that its info record's name would not fit (".trashinfo"
// longer) goes to the trash under a shortened name, before its extension and
// never inside a character; the record keeps the whole original path.
TEST(Trash, ALongNameIsShortenedInTheTrash)
{
    ScratchDir home, work;
    DataHome data(home.Path().string());
    const std::string trash = GetTrashDirectory();
    std::string accented;
    for (int i = 0; i < 125; ++i)
        accented += "\xc3\xa9";
    for (const std::string& name : {std::string(251, 'w') + ".vox", accented + "x.vox"}) {
        ASSERT_EQ(name.size(), 255u);
        const std::string file = work.Write(name, std::string("long"));
        ASSERT_TRUE(MoveToTrash(file)) << name;
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    std::vector<std::string> trashed = FolderEntries(trash + "/files");
    ASSERT_EQ(trashed.size(), 2u);
    for (const std::string& name : trashed) {
        EXPECT_LE(name.size() + 10, 255u) << name;
        EXPECT_EQ(name.compare(name.size() - 4, 4, ".vox"), 0) << name;
        if (name[0] != 'w') { // whole two-byte characters only
            EXPECT_EQ(name.compare(0, name.size() - 4, accented, 0, name.size() - 4), 0) << name;
            EXPECT_EQ((name.size() - 4) % 2, 0u) << "cut inside a character: " << name;
        }
        EXPECT_EQ(ReadFileBytes(trash + "/files/" + name), "long");
        // The record names the whole original (percent-encoded).
        const std::string whole = name[0] == 'w' ? std::string(251, 'w') + ".vox\n" : "%C3%A9x.vox\n";
        EXPECT_NE(InfoOf(trash, name).find(whole), std::string::npos) << name;
    }
}

TEST(Trash, WhatCannotBeTrashedStaysAndLeavesNoRecord)
{
    ScratchDir home, work;
    DataHome data(home.Path().string());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(MoveToTrash(work.File("missing.vox")));
    EXPECT_FALSE(MoveToTrash(work.Path().string()));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Error] trash : "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(work.Path()));
    const std::filesystem::path info = home.Path() / "Trash" / "info";
    EXPECT_TRUE(!std::filesystem::exists(info) || std::filesystem::is_empty(info));
}

TEST(Trash, AFileOnAnotherFileSystemIsCopiedThenRemoved)
{
    ScratchDir work;
    const std::string shm = "/dev/shm";
    struct stat a, b;
    if (stat(shm.c_str(), &a) != 0 || stat(work.Path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    const std::string home = shm + "/qd_trash_test_" + std::to_string(getpid());
    DataHome data(home);
    const std::string file = work.Write("far.vox", std::string("far away"));
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    EXPECT_TRUE(MoveToTrash(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    const std::string copy = home + "/Trash/files/far.vox";
    EXPECT_EQ(ReadFileBytes(copy), "far away");
    struct stat st;
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::filesystem::remove_all(home);
}

} // namespace
