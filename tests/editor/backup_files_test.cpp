// The two backup files: the rotation that quit and start-up run, and the
// automatic backup that the history calls every 30 counted commands.

#include "editor/editor_fixture.h"

#include "base/scratch_dir.h"
#include "editor/backup_files.h"
#include "editor/console_table.h"
#include "editor/scene_file.h"
#include "fake_commands.h"
#include "read_only_folder.h"
#include "scene/vox_file.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class BackupTest : public EditorTest {
protected:
    BackupTest()
    {
        g_editorGlobals = QD_EditorGlobals(dir.Path().string());
        std::filesystem::create_directory(dir.Path() / "cache");
    }

    std::string Unsaved() const { return dir.File("cache/backup-unsaved.vox"); }
    std::string Kept() const { return dir.File("cache/backup.vox"); }

    ScratchDir dir;
};

TEST_F(BackupTest, StartUpTakesTheNewerWork)
{
    struct Case {
        const char* what;
        const char* unsaved; // bytes, null: no file
        const char* kept;
        bool opened;         // start-up opens the kept backup
        const char* keptAfter;
    } cases[] = {
        {"nothing", nullptr, nullptr, false, nullptr},
        // A clean quit's backup alone is not offered.
        {"only the kept backup", nullptr, "old", false, "old"},
        {"only unsaved work", "new", nullptr, true, "new"},
        // The unsaved work is the newer: it replaces the kept backup rather
        // than staying behind to be overwritten by the next automatic backup.
        {"both", "new", "old", true, "new"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::filesystem::remove(Unsaved());
        std::filesystem::remove(Kept());
        if (k.unsaved)
            WriteFileBytes(Unsaved(), std::string(k.unsaved));
        if (k.kept)
            WriteFileBytes(Kept(), std::string(k.kept));
        EXPECT_EQ(TakeStartupBackup(), k.opened ? Kept() : std::string());
        EXPECT_FALSE(std::filesystem::exists(Unsaved()));
        if (k.keptAfter)
            EXPECT_EQ(ReadFileBytes(Kept()), k.keptAfter);
        else
            EXPECT_FALSE(std::filesystem::exists(Kept()));
    }

    // A folder under the unsaved name is no backup.
    std::filesystem::remove(Kept());
    std::filesystem::create_directory(Unsaved());
    EXPECT_FALSE(RotateBackupFiles());
    EXPECT_EQ(TakeStartupBackup(), "");
    EXPECT_FALSE(std::filesystem::exists(Kept()));

    // Work that cannot be moved is opened where it is.
    std::filesystem::remove(Unsaved());
    WriteFileBytes(Unsaved(), std::string("stuck"));
    ReadOnlyFolder readOnly(dir.File("cache"));
    if (!readOnly.Ok())
        GTEST_SKIP() << "cannot make a read-only folder here";
    EXPECT_EQ(TakeStartupBackup(), Unsaved());
}

TEST_F(BackupTest, EveryThirtiethCountedCommandOfAModifiedDocumentWritesTheBackup)
{
    auto a = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}));
    Open(MakeScene({a, MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{1, 1, 1}}))}));
    env->m_onAutoBackup = [this] { WriteAutoBackup(*env); };
    env->m_worldCommands.Register("tmove", NewCommand<FakeMoveFirstChild>, 2);
    WriteFileBytes(Kept(), std::string("from an earlier run"));

    testing::internal::CaptureStdout();
    for (int i = 0; i < 29; ++i)
        ASSERT_TRUE(env->RunCommandText("tmove 1", ""));
    EXPECT_FALSE(std::filesystem::exists(Unsaved()));
    ASSERT_TRUE(env->RunCommandText("tmove 1", ""));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cache\n");

    // The earlier run's backup made way; the file holds the moved node.
    EXPECT_FALSE(std::filesystem::exists(Kept()));
    QD_VoxEditorState state;
    auto saved = ReadVoxFile(Unsaved(), -1, state);
    ASSERT_TRUE(saved);
    EXPECT_EQ(GroupOf(saved->root).children[0]->transform.t[0], 30);

    // A backup that cannot be written says so and does not claim "cache".
    std::filesystem::remove_all(dir.Path() / "cache");
    testing::internal::CaptureStdout();
    WriteAutoBackup(*env);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] failed to write the backup : " + Unsaved() + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("cache\n"), std::string::npos) << out;

}

// The backup records the file whose work it holds, as an absolute path; a
// scene without a file (or one named in the cache folder) records none.
TEST_F(BackupTest, TheBackupRecordsTheScenesFile)
{
    Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))}));
    const std::string user = dir.File("vox/user.vox");
    const struct {
        std::string name, recorded;
    } cases[] = {{user, user}, {"", ""}, {Kept(), ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE("named: " + c.name);
        Doc().m_scene->name = c.name;
        testing::internal::CaptureStdout();
        WriteAutoBackup(*env);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "cache\n");
        QD_VoxEditorState state;
        ASSERT_TRUE(ReadVoxFile(Unsaved(), -1, state));
        EXPECT_EQ(state.sourceFile, c.recorded);
    }
}

// A start with a file to open moves the unsaved work of an earlier run to the
// first free numbered name and says so; earlier ones keep theirs.
TEST_F(BackupTest, UnsavedWorkIsSetAsideUnderAFreeName)
{
    const auto aside = [this](int n) { return dir.File("cache/backup-unsaved-" + std::to_string(n) + ".vox"); };
    const std::string opening = dir.File("vox/scene.vox");
    EXPECT_EQ(SetAsideUnsavedBackup(opening), "");
    // The backup itself being opened stays where it is.
    WriteFileBytes(Unsaved(), std::string("opened"));
    EXPECT_EQ(SetAsideUnsavedBackup(Unsaved()), "");
    EXPECT_EQ(ReadFileBytes(Unsaved()), "opened");
    for (int n = 1; n <= 3; ++n) {
        WriteFileBytes(Unsaved(), "work " + std::to_string(n));
        testing::internal::CaptureStdout();
        EXPECT_EQ(SetAsideUnsavedBackup(opening), aside(n));
        EXPECT_NE(testing::internal::GetCapturedStdout().find("the unsaved work of an earlier run is kept as : " +
                                                              aside(n)),
                  std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(Unsaved()));
    }
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(ReadFileBytes(aside(n)), "work " + std::to_string(n));
}

TEST_F(BackupTest, OnlyTheCacheFolderIsTheCacheFolder)
{
    EXPECT_TRUE(IsInCacheFolder(Kept()));
    EXPECT_TRUE(IsInCacheFolder(dir.File("cache/other.vox")));
    EXPECT_TRUE(IsInCacheFolder(dir.File("vox/../cache/other.vox")));
    EXPECT_FALSE(IsInCacheFolder(dir.File("vox/other.vox")));
    EXPECT_FALSE(IsInCacheFolder(dir.File("cache/sub/other.vox")));
    EXPECT_FALSE(IsInCacheFolder(""));
}

} // namespace
