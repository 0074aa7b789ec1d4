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
#include <optional>

namespace {

class BackupTest : public EditorTest {
protected:
    BackupTest()
    {
        g_editorGlobals = QD_EditorGlobals(dir.Path().string());
        std::filesystem::create_directory(dir.Path() / "cache");
        // Set-aside backups beyond the newest go to a trash of the test's own.
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    }
    ~BackupTest() override { unsetenv("XDG_DATA_HOME"); }

    std::string Unsaved() const { return dir.File("cache/backup-unsaved.vox"); }
    std::string Kept() const { return dir.File("cache/backup.vox"); }
    std::string Marker() const { return dir.File("cache/backup.vox.unsaved"); }
    std::string Aside(int n) const { return dir.File("cache/backup-unsaved-" + std::to_string(n) + ".vox"); }
    void Remove(const std::string& path) { std::filesystem::remove(path); }
    bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

    ScratchDir dir;
};

TEST_F(BackupTest, StartUpTakesTheNewerWork)
{
    struct Case {
        const char* what;
        const char* unsaved; // bytes, null: no file
        const char* kept;
        bool marked;         // the kept backup is marked as a crashed run's work
        bool opened;         // start-up opens the kept backup
        const char* keptAfter;
        const char* asideAfter; // the first set-aside backup, null: none
    } cases[] = {
        {"nothing", nullptr, nullptr, false, false, nullptr, nullptr},
        // A clean quit's backup alone is not offered.
        {"only the kept backup", nullptr, "old", false, false, "old", nullptr},
        {"only unsaved work", "new", nullptr, false, true, "new", nullptr},
        // The unsaved work is the newer: it replaces the kept backup rather
        // than staying behind to be overwritten by the next automatic backup.
        {"both", "new", "old", false, true, "new", nullptr},
        // A crashed run's work given back once and lost to a second crash is
        // offered again.
        {"only a marked kept backup", nullptr, "crashed", true, true, "crashed", nullptr},
        // Crashed work in the kept backup is not replaced: it is set aside.
        {"both, the kept one marked", "new", "crashed", true, true, "new", "crashed"},
        // A mark without its backup marks nothing.
        {"a mark alone", nullptr, nullptr, true, false, nullptr, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (const std::string& f : {Unsaved(), Kept(), Marker(), Aside(1)})
            Remove(f);
        if (k.unsaved)
            WriteFileBytes(Unsaved(), std::string(k.unsaved));
        if (k.kept)
            WriteFileBytes(Kept(), std::string(k.kept));
        if (k.marked)
            WriteFileBytes(Marker(), std::string("mark"));
        QD_BackupRun run;
        testing::internal::CaptureStdout();
        EXPECT_EQ(TakeStartupBackup(run), k.opened ? Kept() : std::string());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(run.recovered, k.opened);
        EXPECT_TRUE(run.path.empty());
        EXPECT_FALSE(Exists(Unsaved()));
        if (k.keptAfter)
            EXPECT_EQ(ReadFileBytes(Kept()), k.keptAfter);
        else
            EXPECT_FALSE(Exists(Kept()));
        // What is opened stays marked until it is saved or declined.
        if (k.opened) {
            EXPECT_TRUE(Exists(Marker()));
        }
        if (k.asideAfter)
            EXPECT_EQ(ReadFileBytes(Aside(1)), k.asideAfter);
        else
            EXPECT_FALSE(Exists(Aside(1)));
    }

    // A folder under the unsaved name is no backup.
    for (const std::string& f : {Kept(), Marker()})
        Remove(f);
    std::filesystem::create_directory(Unsaved());
    EXPECT_FALSE(RotateBackupFiles());
    QD_BackupRun run;
    EXPECT_EQ(TakeStartupBackup(run), "");
    EXPECT_FALSE(Exists(Kept()));

    // Work that cannot be moved is opened where it is.
    Remove(Unsaved());
    WriteFileBytes(Unsaved(), std::string("stuck"));
    ReadOnlyFolder readOnly(dir.File("cache"));
    if (!readOnly.Ok())
        GTEST_SKIP() << "cannot make a read-only folder here";
    testing::internal::CaptureStdout();
    EXPECT_EQ(TakeStartupBackup(run), Unsaved());
    testing::internal::GetCapturedStdout();
}

// The kept backup that holds a crashed run's work is never written over
// unseen: the automatic backup of a run that did not open it leaves it, the
// run that gave it back carries it on in its own backup, and a save or a
// "no" of its user ends the mark.
TEST_F(BackupTest, AMarkedKeptBackupIsOnlyTakenOverByItsRun)
{
    Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))}));
    WriteFileBytes(Unsaved(), std::string("crashed"));
    QD_BackupRun recovering;
    ASSERT_EQ(TakeStartupBackup(recovering), Kept());

    // Another run (a start that opened a fresh model): its backup goes to the
    // unsaved name and the crashed work stays, marked.
    testing::internal::CaptureStdout();
    WriteAutoBackup(*env);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "cache\n");
    EXPECT_EQ(ReadFileBytes(Kept()), "crashed");
    EXPECT_TRUE(Exists(Marker()));
    QD_VoxEditorState state;
    EXPECT_TRUE(ReadVoxFile(Unsaved(), -1, state));

    // The run that gave it back: its backup carries that work on.
    Remove(Unsaved());
    env->m_backupRun = recovering;
    testing::internal::CaptureStdout();
    WriteAutoBackup(*env);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(Exists(Kept()));
    EXPECT_FALSE(Exists(Marker()));
    EXPECT_FALSE(env->m_backupRun.recovered);
    EXPECT_TRUE(Exists(Unsaved()));

    // Saved or declined: the mark goes, the backup stays.
    WriteFileBytes(Unsaved(), std::string("crashed again"));
    QD_BackupRun again;
    ASSERT_EQ(TakeStartupBackup(again), Kept());
    SettleRecoveredWork(again);
    EXPECT_FALSE(again.recovered);
    EXPECT_FALSE(Exists(Marker()));
    EXPECT_EQ(ReadFileBytes(Kept()), "crashed again");
    QD_BackupRun next;
    EXPECT_EQ(TakeStartupBackup(next), "");
}

// Quit: the recovered work is settled and this run's backup is kept; when the
// unsaved name holds another run's crashed work (this run's backups went to a
// name of their own), that work stays where it is.
TEST_F(BackupTest, QuitKeepsThisRunsBackupOnly)
{
    WriteFileBytes(Unsaved(), std::string("crashed"));
    QD_BackupRun run;
    ASSERT_EQ(TakeStartupBackup(run), Kept());
    WriteFileBytes(Unsaved(), std::string("this run"));
    KeepBackupAtQuit(run);
    EXPECT_EQ(ReadFileBytes(Kept()), "this run");
    EXPECT_FALSE(Exists(Unsaved()));
    EXPECT_FALSE(Exists(Marker()));

    Remove(Kept());
    WriteFileBytes(Unsaved(), std::string("another run's"));
    QD_BackupRun own;
    own.path = Aside(1);
    WriteFileBytes(own.path, std::string("own"));
    KeepBackupAtQuit(own);
    EXPECT_EQ(ReadFileBytes(Unsaved()), "another run's");
    EXPECT_EQ(ReadFileBytes(Kept()), "own");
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

// The backup records the file whose work it holds, as an absolute path, and
// what that file was when the work last saw it (the document's stamp, else
// the file as it is); a scene without a file (or one named in the cache
// folder) records neither.
TEST_F(BackupTest, TheBackupRecordsTheScenesFile)
{
    Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))}));
    const std::string user = dir.File("vox/user.vox");
    std::filesystem::create_directory(dir.Path() / "vox");
    WriteFileBytes(user, std::string("the user's file"));
    LRV_FileStamp seen;
    seen.exists = true;
    seen.size = 3;
    seen.seconds = 1000;
    const struct {
        std::string name, recorded;
        std::optional<LRV_FileStamp> known, stamp;
    } cases[] = {{user, user, std::nullopt, StampOfFile(user)},
                 {user, user, seen, seen},
                 {"", "", seen, std::nullopt},
                 {Kept(), "", seen, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE("named: " + c.name);
        Doc().m_scene->name = c.name;
        Doc().m_fileStamp = c.known;
        testing::internal::CaptureStdout();
        WriteAutoBackup(*env);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "cache\n");
        QD_VoxEditorState state;
        ASSERT_TRUE(ReadVoxFile(Unsaved(), -1, state));
        EXPECT_EQ(state.sourceFile, c.recorded);
        EXPECT_EQ(state.sourceStamp, c.stamp);
    }
}

// A start with a file to open moves the unsaved work of an earlier run to the
// name after the newest set-aside one and says so; of the set-aside backups
// the two newest stay, older ones go to the trash, each named on the log.
TEST_F(BackupTest, UnsavedWorkIsSetAsideUnderTheNextNumber)
{
    const std::string opening = dir.File("vox/scene.vox");
    QD_BackupRun run;
    EXPECT_EQ(SetAsideUnsavedBackup(opening, run), "");
    // The backup itself being opened stays where it is.
    WriteFileBytes(Unsaved(), std::string("opened"));
    EXPECT_EQ(SetAsideUnsavedBackup(Unsaved(), run), "");
    EXPECT_EQ(ReadFileBytes(Unsaved()), "opened");
    WriteFileBytes(Aside(5), std::string("work 5"));
    for (int n = 6; n <= 8; ++n) {
        WriteFileBytes(Unsaved(), "work " + std::to_string(n));
        testing::internal::CaptureStdout();
        EXPECT_EQ(SetAsideUnsavedBackup(opening, run), Aside(n));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("the unsaved work of an earlier run is kept as : " + Aside(n)), std::string::npos) << out;
        EXPECT_EQ(out.find("an older set-aside backup is moved to the trash : " + Aside(n - 2)) != std::string::npos,
                  n >= 7)
            << out;
        EXPECT_FALSE(Exists(Unsaved()));
        EXPECT_TRUE(run.path.empty());
    }
    for (int n = 5; n <= 8; ++n) {
        EXPECT_EQ(Exists(Aside(n)), n >= 7) << n;
        const std::string trashed = dir.File("data/Trash/files/backup-unsaved-" + std::to_string(n) + ".vox");
        EXPECT_EQ(ReadFileBytes(n >= 7 ? Aside(n) : trashed), "work " + std::to_string(n)) << n;
    }

    // A marked kept backup is crashed work too: it is set aside as well, and
    // the mark goes with it.
    WriteFileBytes(Unsaved(), std::string("crashed twice"));
    QD_BackupRun first;
    ASSERT_EQ(TakeStartupBackup(first), Kept());
    testing::internal::CaptureStdout();
    EXPECT_EQ(SetAsideUnsavedBackup(opening, run), "");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadFileBytes(Aside(9)), "crashed twice");
    EXPECT_FALSE(Exists(Kept()));
    EXPECT_FALSE(Exists(Marker()));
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
