// The backups of the cache folder: the store that start-up, the automatic
// backup (every 30 counted commands), the quit and the recovered work's save
// ask, with several copies of the program at once (a store each; the locks
// of two stores in one process exclude each other as those of two processes
// do).

#include "editor/editor_fixture.h"

#include "base/file_safety/file_records.h"
#include "base/move_file.h"
#include "base/scratch_dir.h"
#include "editor/file_safety/backup_files.h"
#include "editor/file_safety/backup_store.h"
#include "editor/console_table.h"
#include "editor/fake_commands.h"
#include "editor/scene_file.h"
#include "failing_system_calls.h"
#include "read_only_folder.h"
#include "scene/vox_file.h"
#include "scene/vox_head.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The names crashed work was set aside under, in order.
std::vector<std::string> PathsOf(const std::vector<QD_BackupStore::SetAsideWork>& asides)
{
    std::vector<std::string> out;
    for (const QD_BackupStore::SetAsideWork& a : asides)
        out.push_back(a.path);
    return out;
}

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
    // The mark file of earlier versions.
    std::string OldMarker() const { return dir.File("cache/backup.vox.unsaved"); }
    std::string Aside(int n) const { return dir.File("cache/backup-unsaved-" + std::to_string(n) + ".vox"); }
    std::string Copy(int k) const { return dir.File("cache/backup-unsaved-copy-" + std::to_string(k) + ".vox"); }
    // A backup of the open scene through a store, as the automatic backup
    // writes it; the file written (or tried).
    std::string BackUp(QD_BackupStore& store, bool* ok = nullptr)
    {
        std::string path;
        testing::internal::CaptureStdout();
        QD_BackupSource automatic;
        automatic.backup = true; // saying its work is unsaved
        const bool written = store.WriteBackup(
            [&](const std::string& to, const LRV_ReplaceHow& how) {
                return SaveVoxScene(*env, to, -1, automatic, how);
            },
            &path);
        testing::internal::GetCapturedStdout();
        if (ok)
            *ok = written;
        else
            EXPECT_TRUE(written) << path;
        return path;
    }
    // What f gives, its log lines dropped.
    template <typename F>
    static auto Quiet(F f)
    {
        testing::internal::CaptureStdout();
        auto r = f();
        testing::internal::GetCapturedStdout();
        return r;
    }
    // A backup of the open scene through a store as WriteAutoBackup writes
    // it (saying its work is unsaved); whether it was written.
    bool BackUpAsTheProgramDoes(QD_BackupStore& store)
    {
        QD_BackupSource automatic;
        automatic.backup = true;
        std::string path;
        return Quiet([&] {
            return store.WriteBackup(
                [&](const std::string& to, const LRV_ReplaceHow& how) {
                    return SaveVoxScene(*env, to, -1, automatic, how);
                },
                &path);
        });
    }
    void Remove(const std::string& path) { std::filesystem::remove(path); }
    // Whether a backup says its work is unsaved (crashed work, when no run
    // holds it) among its first bytes.
    static bool Marked(const std::string& path)
    {
        const int fd = open(path.c_str(), O_RDONLY);
        QD_VoxHeadValue work;
        const bool found = fd >= 0 && ReadVoxHeadValue(fd, kVoxBackupWorkKey, &work);
        if (fd >= 0)
            close(fd);
        return found && work.value == kBackupWorkUnsaved;
    }
    // The bytes of a backup that says the word of its work and holds the
    // text: the first bytes of a scene file (its META dictionary), no more.
    static std::string Saying(const std::string& text, const char* word)
    {
        std::string dict;
        const auto add32 = [](std::string& to, int32_t v) { to.append(reinterpret_cast<const char*>(&v), 4); };
        const auto addText = [&](std::string& to, const std::string& t) {
            add32(to, int32_t(t.size()));
            to += t;
        };
        add32(dict, 2);
        addText(dict, kVoxBackupWorkKey);
        addText(dict, word);
        addText(dict, "text");
        addText(dict, text);
        std::string out = "VOX ";
        add32(out, 150);
        out += "MAIN";
        add32(out, 0);
        add32(out, int32_t(12 + dict.size()));
        out += "META";
        add32(out, int32_t(dict.size()));
        add32(out, 0);
        return out + dict;
    }
    // A quit's backup, and crashed work, that hold the text.
    static std::string QuitsBackup(const std::string& text) { return Saying(text, kBackupWorkSettled); }
    static std::string CrashedWork(const std::string& text) { return Saying(text, kBackupWorkUnsaved); }
    // A backup through a store whose content is the text; the file written.
    static std::string Write(QD_BackupStore& store, const std::string& text)
    {
        std::string path;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(store.WriteBackup(
            [&](const std::string& to, const LRV_ReplaceHow& how) {
                return ReplaceFileWith(to, [&](FILE* f) { return std::fputs(text.c_str(), f) >= 0; }, how);
            },
            &path));
        testing::internal::GetCapturedStdout();
        return path;
    }
    bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

    ScratchDir dir;
};

TEST_F(BackupTest, StartUpTakesTheNewerWork)
{
    // Backups as the program writes them say the word of their work; an
    // earlier version's say nothing.
    const std::string quits = QuitsBackup("old"), newer = CrashedWork("new"), crashed = CrashedWork("crashed");
    struct Case {
        const char* what;
        const std::string* unsaved; // bytes, null: no file
        const std::string* kept;
        bool oldMark;               // the mark file of earlier versions lies beside
        bool opened;                // start-up opens the kept backup
        const std::string* keptAfter;
        const std::string* asideAfter; // the first set-aside backup, null: none
    };
    const std::string earlier = "an earlier version's backup";
    const Case cases[] = {
        {"nothing", nullptr, nullptr, false, false, nullptr, nullptr},
        // A quit's backup alone is not offered.
        {"only the kept backup", nullptr, &quits, false, false, &quits, nullptr},
        {"only unsaved work", &newer, nullptr, false, true, &newer, nullptr},
        // The unsaved work is the newer: it replaces the kept backup rather
        // than staying behind to be overwritten by the next automatic backup.
        {"both", &newer, &quits, false, true, &newer, nullptr},
        // A crashed run's work given back once and lost to a second crash is
        // offered again.
        {"only crashed work in the kept backup", nullptr, &crashed, false, true, &crashed, nullptr},
        // Crashed work in the kept backup is not replaced: it is set aside.
        {"both, the kept one crashed work", &newer, &crashed, false, true, &newer, &crashed},
        // An earlier version's kept backup proves no quit: its work is given
        // back (once), whatever a mark file beside it says.
        {"an earlier version's kept backup", nullptr, &earlier, false, true, &earlier, nullptr},
        {"an earlier version's kept backup and its mark", nullptr, &earlier, true, true, &earlier, nullptr},
        {"both, the kept one an earlier version's", &newer, &earlier, true, true, &newer, &earlier},
        // A mark without its backup marks nothing, and goes.
        {"an old mark alone", nullptr, nullptr, true, false, nullptr, nullptr},
        {"a quit's backup and an old mark", nullptr, &quits, true, false, &quits, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (const std::string& f : {Unsaved(), Kept(), OldMarker(), Aside(1)})
            Remove(f);
        if (k.unsaved)
            WriteFileBytes(Unsaved(), *k.unsaved);
        if (k.kept)
            WriteFileBytes(Kept(), *k.kept);
        if (k.oldMark)
            WriteFileBytes(OldMarker(), std::string("mark"));
        QD_BackupStore store;
        EXPECT_EQ(Quiet([&] { return store.TakeCrashedWork(); }), k.opened ? Kept() : std::string());
        EXPECT_EQ(store.Recovered(), k.opened);
        EXPECT_EQ(store.OwnPath(), k.opened ? Kept() : std::string());
        EXPECT_FALSE(Exists(Unsaved()));
        if (k.keptAfter)
            EXPECT_EQ(ReadFileBytes(Kept()), *k.keptAfter);
        else
            EXPECT_FALSE(Exists(Kept()));
        // What is opened says its work is unsaved until it is saved or
        // declined (an earlier version's has no word to say it with); no
        // mark file stays.
        EXPECT_EQ(Marked(Kept()), k.opened && k.keptAfter != &earlier);
        EXPECT_FALSE(Exists(OldMarker()));
        if (k.asideAfter) {
            // Crashed work set aside says so still: an open of its file
            // offers it again.
            EXPECT_EQ(ReadFileBytes(Aside(1)), *k.asideAfter);
            EXPECT_EQ(Marked(Aside(1)), k.asideAfter != &earlier);
        } else {
            EXPECT_FALSE(Exists(Aside(1)));
        }
    }

    // The newest of several crashed backups is given back; the others wait
    // for later starts, one each.
    Remove(Kept());
    WriteFileBytes(Copy(1), std::string("older"));
    WriteFileBytes(Unsaved(), std::string("newer"));
    const timespec older[2] = {{0, UTIME_OMIT}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Copy(1).c_str(), older, 0), 0);
    {
        QD_BackupStore store;
        EXPECT_EQ(Quiet([&] { return store.TakeCrashedWork(); }), Kept());
        EXPECT_EQ(ReadFileBytes(Kept()), "newer");
        EXPECT_EQ(ReadFileBytes(Copy(1)), "older");
        // A second copy started meanwhile: the given-back work is the first
        // one's, the older work is the second one's.
        QD_BackupStore second;
        EXPECT_EQ(Quiet([&] { return second.TakeCrashedWork(); }), Copy(1));
        EXPECT_FALSE(second.Recovered());
        EXPECT_EQ(ReadFileBytes(Kept()), "newer");
    }
    for (const std::string& f : {Kept(), Copy(1)})
        Remove(f);

    // A folder under the unsaved name is no backup.
    std::filesystem::create_directory(Unsaved());
    QD_BackupStore store;
    EXPECT_EQ(Quiet([&] { return store.TakeCrashedWork(); }), "");
    EXPECT_FALSE(store.RotateBackupFiles());
    EXPECT_FALSE(Exists(Kept()));

    // Work that cannot be moved is opened where it is, as this run's own.
    Remove(Unsaved());
    WriteFileBytes(Unsaved(), std::string("stuck"));
    ReadOnlyFolder readOnly(dir.File("cache"));
    if (!readOnly.Ok())
        GTEST_SKIP() << "cannot make a read-only folder here";
    EXPECT_EQ(Quiet([&] { return store.TakeCrashedWork(); }), Unsaved());
    EXPECT_EQ(store.OwnPath(), Unsaved());
}

// A backup another running copy holds is never taken, written, moved or set
// aside: not by a start without a file, nor by one with a file, nor by an
// automatic backup, nor by a quit. Once that copy ends without quitting, its
// work is the next start's to give back.
TEST_F(BackupTest, ALiveBackupIsLeftToItsRun)
{
    Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))}));
    auto first = std::make_unique<QD_BackupStore>();
    EXPECT_EQ(BackUp(*first), Unsaved());
    const std::string work = ReadFileBytes(Unsaved());
    ASSERT_FALSE(work.empty());

    QD_BackupStore second;
    EXPECT_EQ(Quiet([&] { return second.TakeCrashedWork(); }), "");
    EXPECT_TRUE(Quiet([&] { return second.SetAsideCrashedWork(dir.File("vox/other.vox")); }).empty());
    std::vector<QD_BackupStore::Entry> seen = second.Scan();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, Unsaved());
    EXPECT_EQ(seen[0].state, QD_BackupStore::State::Live);
    EXPECT_EQ(first->Scan()[0].state, QD_BackupStore::State::Own);

    // The second copy's backups go to a name of their own, its quit makes
    // that one the kept backup.
    testing::internal::CaptureStdout();
    std::string path;
    EXPECT_TRUE(second.WriteBackup([this](const std::string& to, const LRV_ReplaceHow& how) {
        return SaveVoxScene(*env, to, -1, QD_BackupSource(), how);
    }, &path));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(path, Copy(1));
    EXPECT_NE(out.find("[Warn] the automatic backups of this run go to : " + Copy(1)), std::string::npos) << out;
    EXPECT_EQ(BackUp(second), Copy(1));
    EXPECT_TRUE(second.RotateBackupFiles());
    EXPECT_FALSE(Exists(Copy(1)));
    EXPECT_TRUE(Exists(Kept()));
    EXPECT_FALSE(Marked(Kept()));
    EXPECT_EQ(ReadFileBytes(Unsaved()), work);

    // The first copy ends without quitting: its work is given back next,
    // replacing the quit's backup.
    first.reset();
    QD_BackupStore next;
    EXPECT_EQ(Quiet([&] { return next.TakeCrashedWork(); }), Kept());
    EXPECT_EQ(ReadFileBytes(Kept()), work);
    EXPECT_TRUE(Marked(Kept()));
}

// The kept backup that holds a crashed run's work is never written over
// unseen: the automatic backup of a run that did not open it leaves it, the
// run that gave it back carries it on in its own backup, and a save or a
// "no" of its user ends the mark.
TEST_F(BackupTest, CrashedWorkInTheKeptBackupIsOnlyTakenOverByItsRun)
{
    Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))}));
    WriteFileBytes(Unsaved(), CrashedWork("crashed"));
    QD_BackupStore recovering;
    ASSERT_EQ(Quiet([&] { return recovering.TakeCrashedWork(); }), Kept());

    // Another run (a start that opened a fresh model): its backup goes to the
    // unsaved name and the crashed work stays, saying so.
    QD_BackupStore other;
    EXPECT_EQ(BackUp(other), Unsaved());
    EXPECT_EQ(ReadFileBytes(Kept()), CrashedWork("crashed"));
    EXPECT_TRUE(Marked(Kept()));
    QD_VoxEditorState state;
    EXPECT_TRUE(ReadVoxFile(Unsaved(), -1, state));

    // The run that gave it back: its backup carries that work on, under the
    // first free name.
    EXPECT_EQ(BackUp(recovering), Copy(1));
    EXPECT_FALSE(Exists(Kept()));
    EXPECT_TRUE(Marked(Copy(1))); // this run's unsaved work
    EXPECT_FALSE(recovering.Recovered());
    EXPECT_TRUE(ReadVoxFile(Copy(1), -1, state));

    // Saved or declined: the backup says so, and stays.
    Remove(Unsaved());
    {
        QD_BackupStore again;
        WriteFileBytes(Unsaved(), CrashedWork("crashed again"));
        ASSERT_EQ(Quiet([&] { return again.TakeCrashedWork(); }), Kept());
        again.SettleOwnWork();
        EXPECT_FALSE(again.Recovered());
        EXPECT_FALSE(Marked(Kept()));
        EXPECT_EQ(ReadFileBytes(Kept()), QuitsBackup("crashed again"));
    }
    QD_BackupStore next;
    EXPECT_EQ(Quiet([&] { return next.TakeCrashedWork(); }), "");
}

// Quit: the recovered work is settled and this run's backup becomes the kept
// backup; another run's crashed work stays where it is (in the kept backup:
// set aside first), and where another run holds the kept backup, this one's
// is set aside instead.
TEST_F(BackupTest, QuitKeepsThisRunsBackupOnly)
{
    Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))}));
    WriteFileBytes(Unsaved(), std::string("crashed"));
    {
        QD_BackupStore run;
        ASSERT_EQ(Quiet([&] { return run.TakeCrashedWork(); }), Kept());
        EXPECT_EQ(BackUp(run), Unsaved());
        const std::string mine = ReadFileBytes(Unsaved());
        EXPECT_TRUE(Quiet([&] { return run.RotateBackupFiles(); }));
        // The same backup, its work said to be settled in place.
        EXPECT_EQ(ReadFileBytes(Kept()).size(), mine.size());
        EXPECT_FALSE(Marked(Kept()));
        EXPECT_FALSE(Exists(Unsaved()));
        EXPECT_FALSE(Marked(Kept()));
    }

    // Another run's crashed work in the unsaved name and in the kept backup:
    // the first stays, the second is set aside, saying still that its work
    // is unsaved (an open of its file offers it again).
    WriteFileBytes(Unsaved(), std::string("another run's"));
    WriteFileBytes(Kept(), CrashedWork("crashed kept"));
    {
        QD_BackupStore own;
        EXPECT_EQ(BackUp(own), Copy(1));
        const std::string mine = ReadFileBytes(Copy(1));
        EXPECT_TRUE(Quiet([&] { return own.RotateBackupFiles(); }));
        EXPECT_EQ(ReadFileBytes(Unsaved()), "another run's");
        // The same backup, its work said to be settled in place.
        EXPECT_EQ(ReadFileBytes(Kept()).size(), mine.size());
        EXPECT_FALSE(Marked(Kept()));
        EXPECT_EQ(ReadFileBytes(Aside(1)), CrashedWork("crashed kept"));
        EXPECT_FALSE(Marked(Kept()));
        EXPECT_TRUE(Marked(Aside(1)));
    }

    // The kept backup held by a running copy (it gave it back): a quitting
    // copy's backup is set aside, the held one stays.
    Remove(Unsaved());
    WriteFileBytes(Unsaved(), CrashedWork("crashed"));
    QD_BackupStore holder;
    ASSERT_EQ(Quiet([&] { return holder.TakeCrashedWork(); }), Kept());
    QD_BackupStore quitting;
    EXPECT_EQ(BackUp(quitting), Unsaved());
    const std::string quit = ReadFileBytes(Unsaved());
    EXPECT_TRUE(Quiet([&] { return quitting.RotateBackupFiles(); }));
    EXPECT_EQ(ReadFileBytes(Kept()), CrashedWork("crashed"));
    EXPECT_TRUE(Marked(Kept()));
    EXPECT_EQ(ReadFileBytes(Aside(2)).size(), quit.size());
    EXPECT_FALSE(Marked(Aside(2)));
}

TEST_F(BackupTest, EveryThirtiethCountedCommandOfAModifiedDocumentWritesTheBackup)
{
    auto a = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}));
    Open(MakeScene({a, MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{1, 1, 1}}))}));
    env->m_onAutoBackup = [this] { WriteAutoBackup(*env); };
    env->m_worldCommands.Register("tmove", NewCommand<FakeMoveFirstChild>, 2);
    WriteFileBytes(Kept(), QuitsBackup("from an earlier run"));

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
    EXPECT_EQ(env->m_backups.OwnPath(), Unsaved());

    // A backup that cannot be written says so and does not claim "cache".
    std::filesystem::remove_all(dir.Path() / "cache");
    testing::internal::CaptureStdout();
    WriteAutoBackup(*env);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] failed to write the backup : " + Unsaved() + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("cache\n"), std::string::npos) << out;
}

// The backup records the file whose work it holds, as an absolute path, and
// what that file was when the work last saw it (the document's stamp; none
// when the work does not know it, never the file as it is now); a scene
// without a file (or one named in the cache folder) records neither.
TEST_F(BackupTest, TheBackupRecordsTheScenesFile)
{
    Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))}));
    const std::string user = dir.File("vox/user.vox");
    std::filesystem::create_directory(dir.Path() / "vox");
    WriteFileBytes(user, std::string("the user's file"));
    LRV_FileIdentity seen;
    seen.exists = true;
    seen.size = 3;
    seen.seconds = 1000;
    seen.inode = 7;
    const struct {
        std::string name, recorded;
        std::optional<LRV_FileIdentity> known, stamp;
    } cases[] = {{user, user, std::nullopt, std::nullopt},
                 {user, user, seen, seen},
                 // Work given back without its file keeps what it knew of
                 // that file: its open under another name finds it.
                 {"", "", seen, seen},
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

// A start with a file to open moves the crashed work of earlier runs to the
// names after the newest set-aside one and says so; of the set-aside backups
// the two newest stay, older ones go to the trash, each named on the log.
TEST_F(BackupTest, UnsavedWorkIsSetAsideUnderTheNextNumber)
{
    const std::string opening = dir.File("vox/scene.vox");
    using Names = std::vector<std::string>;
    QD_BackupStore run;
    EXPECT_EQ(PathsOf(run.SetAsideCrashedWork(opening)), Names());
    // The backup itself being opened stays where it is, this run's now.
    WriteFileBytes(Unsaved(), std::string("opened"));
    {
        QD_BackupStore opener;
        EXPECT_EQ(PathsOf(opener.SetAsideCrashedWork(Unsaved())), Names());
        EXPECT_EQ(ReadFileBytes(Unsaved()), "opened");
        EXPECT_EQ(opener.OwnPath(), Unsaved());
    }
    WriteFileBytes(Aside(5), std::string("work 5"));
    for (int n = 6; n <= 8; ++n) {
        WriteFileBytes(Unsaved(), "work " + std::to_string(n));
        QD_BackupStore store;
        testing::internal::CaptureStdout();
        EXPECT_EQ(PathsOf(store.SetAsideCrashedWork(opening)), Names{Aside(n)});
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("the unsaved work of an earlier run is kept as : " + Aside(n)), std::string::npos) << out;
        EXPECT_EQ(out.find("an older set-aside backup is moved to the trash : " + Aside(n - 2)) != std::string::npos,
                  n >= 7)
            << out;
        EXPECT_FALSE(Exists(Unsaved()));
        EXPECT_TRUE(store.OwnPath().empty());
    }
    for (int n = 5; n <= 8; ++n) {
        EXPECT_EQ(Exists(Aside(n)), n >= 7) << n;
        const std::string trashed = dir.File("data/Trash/files/backup-unsaved-" + std::to_string(n) + ".vox");
        EXPECT_EQ(ReadFileBytes(n >= 7 ? Aside(n) : trashed), "work " + std::to_string(n)) << n;
    }

    // Crashed work in the kept backup is set aside as well (the older work
    // first, under the lower number).
    WriteFileBytes(Unsaved(), std::string("crashed twice"));
    {
        QD_BackupStore first;
        ASSERT_EQ(Quiet([&] { return first.TakeCrashedWork(); }), Kept());
    }
    WriteFileBytes(Copy(3), std::string("crashed copy"));
    QD_BackupStore store;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PathsOf(store.SetAsideCrashedWork(opening)), (Names{Aside(9), Aside(10)}));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadFileBytes(Aside(9)), "crashed twice");
    EXPECT_EQ(ReadFileBytes(Aside(10)), "crashed copy");
    EXPECT_FALSE(Exists(Kept()));
    EXPECT_FALSE(Marked(Aside(9)));
    EXPECT_FALSE(Exists(Copy(3)));
}

// Work this run owns that it could not open (or that its user set aside for
// other content) goes back to being crashed work: set aside when it can be
// moved, else left where it is, unlocked, for the next start; this run's
// next backup takes a name of its own.
TEST_F(BackupTest, SetAsideOwnHandsTheWorkOn)
{
    Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))}));
    WriteFileBytes(Unsaved(), std::string("not a scene"));
    QD_BackupStore run;
    ASSERT_EQ(Quiet([&] { return run.TakeCrashedWork(); }), Kept());
    EXPECT_EQ(Quiet([&] { return run.SetAsideOwn(); }), Aside(1));
    EXPECT_EQ(ReadFileBytes(Aside(1)), "not a scene");
    EXPECT_FALSE(Marked(Aside(1)));
    EXPECT_TRUE(run.OwnPath().empty());
    EXPECT_EQ(BackUp(run), Unsaved());

    WriteFileBytes(Copy(1), CrashedWork("stuck"));
    QD_BackupStore stuck;
    ASSERT_EQ(Quiet([&] { return stuck.TakeCrashedWork(); }), Kept());
    ReadOnlyFolder readOnly(dir.File("cache"));
    if (!readOnly.Ok())
        GTEST_SKIP() << "cannot make a read-only folder here";
    testing::internal::CaptureStdout();
    EXPECT_EQ(stuck.SetAsideOwn(), "");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("could not be set aside, it stays in : " + Kept()), std::string::npos) << out;
    EXPECT_TRUE(Marked(Kept()));
    QD_BackupStore next;
    EXPECT_EQ(next.Scan().size(), 3u);
    for (const QD_BackupStore::Entry& e : next.Scan()) {
        if (e.path == Kept()) {
            EXPECT_EQ(e.state, QD_BackupStore::State::CrashedKept);
        }
    }
}

// Another copy steps in between two steps of this one and puts crashed work
// under the kept name (as two processes' would, the locks of two stores
// exclude each other). Whatever this run does (a backup carrying the work it
// gave back on, setting that work aside, a start setting crashed work aside,
// a quit), it never clears the other's mark: once that copy ends without
// quitting, the next start gives its work back.
TEST_F(BackupTest, AnotherCopysCrashMarkSurvivesThisCopysSteps)
{
    const std::string opening = dir.File("vox/scene.vox");
    // Crashed work in the marked kept backup, its run gone.
    auto keptCrash = [this](QD_BackupStore&) {
        WriteFileBytes(Unsaved(), std::string("an earlier crash"));
        QD_BackupStore gone;
        ASSERT_EQ(Quiet([&] { return gone.TakeCrashedWork(); }), Kept());
    };
    auto givenBack = [this](QD_BackupStore& a) {
        WriteFileBytes(Unsaved(), std::string("a's crash"));
        ASSERT_EQ(Quiet([&] { return a.TakeCrashedWork(); }), Kept());
    };
    using Step = std::function<void(QD_BackupStore&)>;
    const struct {
        const char* what;
        Step before, step;
    } cases[] = {
        {"a backup of the work given back", givenBack, [](QD_BackupStore& a) { Write(a, "a's backup"); }},
        {"the work given back set aside", givenBack,
         [](QD_BackupStore& a) { Quiet([&] { return a.SetAsideOwn(); }); }},
        {"a start with a file", keptCrash,
         [&](QD_BackupStore& a) { Quiet([&] { return a.SetAsideCrashedWork(opening); }); }},
        {"a start without a file, newer work", keptCrash,
         [this](QD_BackupStore& a) {
             WriteFileBytes(Unsaved(), std::string("a's crash"));
             Quiet([&] { return a.TakeCrashedWork(); });
         }},
        {"a quit",
         [&](QD_BackupStore& a) {
             keptCrash(a);
             Write(a, "a's backup");
         },
         [](QD_BackupStore& a) { Quiet([&] { return a.RotateBackupFiles(); }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.Path() / "cache");
        std::filesystem::create_directory(dir.Path() / "cache");
        // In the gap after this run's first move, a third copy has just
        // crashed and the other copy starts: it gives that work back.
        std::unique_ptr<QD_BackupStore> other = std::make_unique<QD_BackupStore>();
        std::string otherTook;
        bool armed = false;
        QD_BackupCalls calls = SystemBackupCalls();
        calls.moveToFreeName = [&](const std::string& from, const std::string& to) {
            const bool moved = RenameWithoutReplacing(from, to);
            if (moved && armed) {
                armed = false;
                WriteFileBytes(Copy(7), std::string("b's crash"));
                otherTook = other->TakeCrashedWork();
            }
            return moved;
        };
        QD_BackupStore a(calls);
        c.before(a);
        armed = true;
        c.step(a);
        ASSERT_EQ(otherTook, Kept());

        other.reset(); // it ends without quitting
        QD_BackupStore next;
        EXPECT_EQ(Quiet([&] { return next.TakeCrashedWork(); }), Kept());
        EXPECT_EQ(ReadFileBytes(Kept()), "b's crash");
    }
}

// A run whose own backup was removed (by its user) takes a new name for the
// next one: the old name may be another copy's by then, and that copy's
// backup is never written over; its quit keeps nothing.
TEST_F(BackupTest, ARunWritesOnlyABackupItHolds)
{
    QD_BackupStore a, b;
    EXPECT_EQ(Write(a, "a's first"), Unsaved());
    Remove(Unsaved());
    EXPECT_EQ(Write(b, "b's"), Unsaved());
    EXPECT_EQ(Write(a, "a's second"), Copy(1));
    EXPECT_EQ(ReadFileBytes(Unsaved()), "b's");
    EXPECT_EQ(ReadFileBytes(Copy(1)), "a's second");
    EXPECT_EQ(a.OwnPath(), Copy(1));

    Remove(Copy(1));
    EXPECT_FALSE(Quiet([&] { return a.RotateBackupFiles(); }));
    EXPECT_FALSE(Exists(Kept()));
    EXPECT_EQ(ReadFileBytes(Unsaved()), "b's");
}

// What the store cannot do is logged and told (TakeTroubles), never taken
// for success or for another copy's: a lock the file system refuses to try,
// and a quit's backup that can be neither kept nor set aside.
TEST_F(BackupTest, TroublesAreLoggedAndTold)
{
    WriteFileBytes(Unsaved(), std::string("crashed"));
    QD_BackupCalls refused = SystemBackupCalls();
    refused.tryLock = [](int) {
        errno = ENOLCK;
        return -1;
    };
    {
        QD_BackupStore store(refused);
        testing::internal::CaptureStdout();
        EXPECT_EQ(store.TakeCrashedWork(), "");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("[Error] whose backup this is cannot be told, its lock cannot be tried (" +
                           std::string(std::strerror(ENOLCK)) + "); it is left where it is : " + Unsaved()),
                  std::string::npos)
            << out;
        const std::vector<std::string> told = store.TakeTroubles();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("\"" + Unsaved() + "\""), std::string::npos) << told[0];
        EXPECT_TRUE(store.TakeTroubles().empty());
        const std::vector<QD_BackupStore::Entry> seen = store.Scan();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].state, QD_BackupStore::State::Unknown);
    }
    EXPECT_EQ(ReadFileBytes(Unsaved()), "crashed");
    Remove(Unsaved());

    bool refuse = false;
    QD_BackupCalls stuck = SystemBackupCalls();
    stuck.moveToFreeName = [&](const std::string& from, const std::string& to) {
        errno = EACCES;
        return !refuse && RenameWithoutReplacing(from, to);
    };
    QD_BackupStore run(stuck);
    EXPECT_EQ(BackUp(run), Unsaved());
    const std::string mine = ReadFileBytes(Unsaved());
    refuse = true;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(run.RotateBackupFiles());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] the backup of this run could not be kept, it stays in : " + Unsaved()),
              std::string::npos)
        << out;
    const std::vector<std::string> told = run.TakeTroubles();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\"" + Unsaved() + "\""), std::string::npos) << told[0];
    EXPECT_EQ(ReadFileBytes(Unsaved()).size(), mine.size()); // its work settled in place
    EXPECT_FALSE(Marked(Unsaved()));
    EXPECT_FALSE(Exists(Kept()));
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

namespace {

// The state the scan gives the kept backup; Live when there is none.
QD_BackupStore::State KeptState(const QD_BackupStore& store)
{
    for (const QD_BackupStore::Entry& e : store.Scan())
        if (e.kind == QD_BackupStore::NameKind::Kept)
            return e.state;
    return QD_BackupStore::State::Live;
}

} // namespace

// The kept backup tells by its own content whether it holds crashed work: work
// given back says it is unsaved until the user settles it (a save, a "no", a
// quit), whatever became of its time meanwhile; a quit's backup says it was
// settled. One of an earlier version, which says nothing, proves no quit:
// its work counts as crashed, on every file system.
TEST_F(BackupTest, TheKeptBackupSaysWhetherItHoldsCrashedWork)
{
    using State = QD_BackupStore::State;
    Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))}));
    {
        // The automatic backup, as WriteAutoBackup writes it.
        QD_BackupStore crashed;
        ASSERT_TRUE(BackUpAsTheProgramDoes(crashed));
    }
    std::vector<State> seen;
    {
        QD_BackupStore first;
        ASSERT_EQ(Quiet([&] { return first.TakeCrashedWork(); }), Kept());
    }
    ASSERT_EQ(utimensat(AT_FDCWD, Kept().c_str(), nullptr, 0), 0);
    {
        QD_BackupStore second;
        seen.push_back(KeptState(second));
        ASSERT_EQ(Quiet([&] { return second.TakeCrashedWork(); }), Kept());
        second.SettleOwnWork();
    }
    {
        QD_BackupStore third;
        seen.push_back(KeptState(third));
    }
    WriteFileBytes(Kept(), std::string("an earlier version's backup"));
    {
        QD_BackupStore fourth;
        seen.push_back(KeptState(fourth));
        WithoutExtendedAttributes([&] { seen.push_back(KeptState(fourth)); });
    }
    EXPECT_EQ(seen,
              (std::vector<State>{State::CrashedKept, State::CleanKept, State::CrashedKept, State::CrashedKept}));
}

// An earlier version's kept backup, which has no word to say its work was
// settled, on a file system that keeps no mark: given back once, its work
// settled (a save, a "no", a quit), it is never offered again, and it stays
// on disk for the user.
TEST_F(BackupTest, AnEarlierVersionsBackupIsGivenBackOnceWithoutAttributes)
{
    using State = QD_BackupStore::State;
    SetFileRecordFolder(dir.File("cache/records"));
    Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))}));
    const bool ran = WithoutExtendedAttributes([&] {
        for (const bool quit : {false, true}) {
            SCOPED_TRACE(quit ? "settled by the quit" : "settled by a save");
            for (const std::string& f : {Kept(), Unsaved(), Aside(1)})
                Remove(f);
            // The scene as a plain file: no word of its work.
            ASSERT_TRUE(SaveVoxScene(*env, Kept(), -1));
            {
                QD_BackupStore first;
                ASSERT_EQ(KeptState(first), State::CrashedKept);
                ASSERT_EQ(Quiet([&] { return first.TakeCrashedWork(); }), Kept());
                if (quit)
                    Quiet([&] { return first.RotateBackupFiles(); });
                else
                    EXPECT_TRUE(Quiet([&] { return first.SettleOwnWork(); }));
            }
            QD_BackupStore second;
            EXPECT_EQ(Quiet([&] { return second.TakeCrashedWork(); }), "");
            EXPECT_TRUE(std::filesystem::exists(Aside(1)));
        }
    });
    SetFileRecordFolder(std::string());
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
}

namespace {

class WorkOfFileTest : public BackupTest {
protected:
    WorkOfFileTest() { std::filesystem::create_directory(dir.Path() / "vox"); }

    // A scene file of ours at path (its content mark among its first
    // bytes), of the scene with a voxel at x; the digest of its bytes.
    std::string SaveScene(const std::string& path, int x)
    {
        Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(4, 4, 4), {{x, 0, 0}}))}));
        EXPECT_TRUE(SaveVoxScene(*env, path, -1)) << path;
        return DigestOfFileAt(path);
    }
    // What a backup records of the file at path as it is now: its name, its
    // identity and the digest of its bytes.
    static QD_BackupSource RecordOf(const std::string& path)
    {
        QD_BackupSource record(path);
        LRV_FileIdentity identity;
        EXPECT_TRUE(IdentityOfPath(path, &identity)) << path;
        identity.size = identity.seconds = identity.nanoseconds = 0;
        record.identity = identity;
        record.digest = DigestOfFileAt(path);
        return record;
    }
    // An automatic backup, no run holding it, of work of the file as
    // recorded.
    void CrashedBackup(const std::string& backup, QD_BackupSource recorded)
    {
        recorded.backup = true;
        ASSERT_TRUE(SaveVoxScene(*env, backup, -1, recorded));
    }
    void CrashedBackup(const std::string& backup, const std::string& file, const std::string& digest)
    {
        QD_BackupSource source(file);
        source.digest = digest;
        CrashedBackup(backup, source);
    }
};

} // namespace

// Whose crash work is, from what its backup recorded of its file (name,
// identity, digest of bytes): the rows are what happened to the file since,
// with a byte copy b.vox made before; the verdicts are those for the file
// where it now is and for the copy. Its: given back at a start or an open
// of that file; Copy: not given, set aside at a start with that file and
// said to be the work of another file it copies; Other: set aside and said
// as another scene's. Every row holds for a scene file of ours and for a
// file of another writer (no content mark), and on a file system that keeps
// no extended attributes (the decision reads none).
//   A row for a recorded path that does not answer belongs to the bounded
//   look at recorded paths (LookAtRecorded): {"unreachable", ...}.
TEST_F(WorkOfFileTest, WhoseWorkIsDecidedFromWhatTheBackupRecorded)
{
    using Of = QD_WorkOf;
    namespace fs = std::filesystem;
    const std::string a = dir.File("vox/a.vox");
    const std::string b = dir.File("vox/b.vox");
    // Another file system for the move across: /dev/shm when it is one.
    struct stat here, shm;
    const bool otherVolume = stat(dir.Path().c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 &&
                             here.st_dev != shm.st_dev && access("/dev/shm", W_OK) == 0;
    const std::string far = "/dev/shm/qd-whose-work-" + std::to_string(getpid()) + ".vox";
    const struct Row {
        const char* happened;
        std::function<std::string()> does; // the file where it is now ("" none)
        Of now;
        Of copy;
    } rows[] = {
        {"nothing", [&] { return a; }, Of::Its, Of::Copy},
        {"renamed", [&] { fs::rename(a, dir.File("vox/c.vox")); return dir.File("vox/c.vox"); }, Of::Its, Of::Copy},
        {"moved to another folder",
         [&] {
             fs::create_directory(dir.File("vox/sub"));
             fs::rename(a, dir.File("vox/sub/a.vox"));
             return dir.File("vox/sub/a.vox");
         },
         Of::Its, Of::Its},
        {"moved to another file system",
         [&] {
             if (!otherVolume)
                 return std::string();
             fs::copy_file(a, far);
             fs::remove(a);
             return far;
         },
         Of::Its, Of::Its},
        {"replaced by another program",
         [&] {
             WriteFileBytes(dir.File("vox/new.tmp"), std::string("another program's content"));
             fs::rename(dir.File("vox/new.tmp"), a);
             return a;
         },
         Of::Its, Of::Copy},
        {"removed", [&] { fs::remove(a); return std::string(); }, Of::Other, Of::Its},
        {"rewritten in place",
         [&] {
             const int fd = open(a.c_str(), O_WRONLY);
             EXPECT_EQ(pwrite(fd, "x", 1, 200), 1);
             close(fd);
             return a;
         },
         Of::Its, Of::Copy},
        {"a second name", [&] { fs::create_hard_link(a, dir.File("vox/d.vox")); return dir.File("vox/d.vox"); },
         Of::Its, Of::Copy},
        {"a symbolic link to it", [&] { fs::create_symlink("a.vox", dir.File("vox/e.vox")); return dir.File("vox/e.vox"); },
         Of::Its, Of::Copy},
    };
    for (const bool ours : {true, false})
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.happened) + (ours ? ", a scene file of ours" : ", another writer's file"));
            fs::remove_all(dir.File("vox"));
            fs::create_directory(dir.File("vox"));
            fs::remove(far);
            if (ours)
                SaveScene(a, 0);
            else
                WriteFileBytes(a, std::string(300, 'v'));
            fs::copy_file(a, b);
            const QD_BackupSource recorded = RecordOf(a);
            const std::string now = r.does();
            if (!now.empty())
                EXPECT_EQ(WhoseWork(recorded, now), r.now);
            EXPECT_EQ(WhoseWork(recorded, b), r.copy);
            // Neither a relative name nor another's file changes it.
            WriteFileBytes(dir.File("vox/other.vox"), std::string("another scene"));
            EXPECT_EQ(WhoseWork(recorded, dir.File("vox/other.vox")), Of::Other);
            EXPECT_EQ(WhoseWork(recorded, dir.File("vox/none.vox")), Of::Other);
            if (r.copy == Of::Copy) {
                // The byte copy stays a copy on a file system that keeps no
                // extended attributes.
                Of seen = Of::Other;
                if (WithoutExtendedAttributes([&] { seen = WhoseWork(recorded, b); }))
                    EXPECT_EQ(seen, Of::Copy);
            }
        }
    fs::remove(far);
    // What an earlier version's backup recorded: the name and the digest
    // alone. The file at the name is the work's; a file with its bytes is
    // the file moved only once the name holds none.
    fs::remove_all(dir.File("vox"));
    fs::create_directory(dir.File("vox"));
    SaveScene(a, 0);
    fs::copy_file(a, b);
    QD_BackupSource earlier(a);
    earlier.digest = DigestOfFileAt(a);
    EXPECT_EQ(WhoseWork(earlier, a), Of::Its);
    EXPECT_EQ(WhoseWork(earlier, b), Of::Copy);
    fs::remove(a);
    EXPECT_EQ(WhoseWork(earlier, b), Of::Its);
}

// A start with a file leaves the crashed work of that file (by any name, or
// by its identity after a rename) for its open and sets the others' aside;
// the open takes the newest work of the file, this run owning it.
TEST_F(WorkOfFileTest, CrashedWorkWaitsForTheOpenOfItsFile)
{
    const std::string village = dir.File("vox/village.vox");
    const std::string other = dir.File("vox/other.vox");
    SaveScene(village, 0);
    SaveScene(other, 1);
    const QD_BackupSource recorded = RecordOf(village);
    CrashedBackup(Unsaved(), recorded);
    CrashedBackup(Copy(1), RecordOf(other));
    std::filesystem::rename(village, dir.File("vox/town.vox"));
    const std::string town = dir.File("vox/town.vox");

    QD_BackupStore run;
    const std::vector<QD_BackupStore::SetAsideWork> asides = Quiet([&] { return run.SetAsideCrashedWork(town); });
    ASSERT_EQ(asides.size(), 1u);
    EXPECT_EQ(asides[0].path, Aside(1));
    EXPECT_EQ(asides[0].of, QD_WorkOf::Other);
    EXPECT_EQ(asides[0].file, other);
    EXPECT_TRUE(run.OwnPath().empty());
    EXPECT_EQ(Quiet([&] { return run.TakeCrashedWorkFor(town); }), Kept());
    EXPECT_EQ(run.OwnPath(), Kept());
    EXPECT_TRUE(run.Recovered());
    EXPECT_TRUE(run.OwnHoldsUnsavedWork());
    QD_BackupSource read;
    ASSERT_TRUE(ReadBackupOwner(Kept(), &read));
    EXPECT_EQ(read.file, village);
    EXPECT_EQ(read.digest, recorded.digest);
    ASSERT_TRUE(read.identity);
    EXPECT_EQ(*read.identity, *recorded.identity);
    ASSERT_TRUE(ReadBackupOwner(Aside(1), &read));
    EXPECT_EQ(read.file, other);
    // Taken once, it is no crashed work any more.
    QD_BackupStore second;
    EXPECT_EQ(Quiet([&] { return second.TakeCrashedWorkFor(town); }), "");
    // The work set aside is the other file's still: its open gives it back
    // (in another run, where it lies: this one holds the kept name).
    QD_BackupStore third;
    EXPECT_EQ(Quiet([&] { return third.TakeCrashedWorkFor(other); }), Aside(1));
    EXPECT_EQ(third.OwnPath(), Aside(1));
}

// The work of a file that a start with a byte copy of it set aside (said to
// be that file's, not the copy's), and older work of the file opened at a
// start: each is offered again at the open of its own file, the newest
// first, and work once settled is not.
TEST_F(WorkOfFileTest, WorkSetAsideComesBackAtTheOpenOfItsFile)
{
    const std::string a = dir.File("vox/a.vox");
    const std::string b = dir.File("vox/b.vox");
    SaveScene(a, 0);
    std::filesystem::copy_file(a, b);
    CrashedBackup(Unsaved(), RecordOf(a));
    CrashedBackup(Copy(1), RecordOf(a));
    const timespec older[2] = {{0, UTIME_OMIT}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Copy(1).c_str(), older, 0), 0);
    const std::string newer = ReadFileBytes(Unsaved());
    const std::string olderWork = ReadFileBytes(Copy(1));
    {
        QD_BackupStore copyRun;
        const std::vector<QD_BackupStore::SetAsideWork> asides = Quiet([&] { return copyRun.SetAsideCrashedWork(b); });
        ASSERT_EQ(asides.size(), 2u);
        for (const QD_BackupStore::SetAsideWork& w : asides) {
            EXPECT_EQ(w.of, QD_WorkOf::Copy);
            EXPECT_EQ(w.file, a);
        }
        EXPECT_EQ(Quiet([&] { return copyRun.TakeCrashedWorkFor(b); }), "");
    }
    // The newest first, then the older once the first is settled (where it
    // lies: the first run holds the kept name).
    QD_BackupStore run;
    EXPECT_EQ(Quiet([&] { return run.TakeCrashedWorkFor(a); }), Kept());
    EXPECT_EQ(ReadFileBytes(Kept()), newer);
    EXPECT_TRUE(run.SettleOwnWork());
    QD_BackupStore next;
    EXPECT_EQ(Quiet([&] { return next.TakeCrashedWorkFor(a); }), Aside(1));
    EXPECT_EQ(ReadFileBytes(Aside(1)), olderWork);
    EXPECT_TRUE(next.SettleOwnWork());
    QD_BackupStore last;
    EXPECT_EQ(Quiet([&] { return last.TakeCrashedWorkFor(a); }), "");
}

// Two works of one file, left by two runs on it: a start with the file
// leaves the newest for its open and sets the older aside as that file's
// older work.
TEST_F(WorkOfFileTest, TwoWorksOfOneFileAreBothItsOwn)
{
    const std::string a = dir.File("vox/a.vox");
    SaveScene(a, 0);
    CrashedBackup(Unsaved(), RecordOf(a));
    CrashedBackup(Copy(1), RecordOf(a));
    const timespec older[2] = {{0, UTIME_OMIT}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Copy(1).c_str(), older, 0), 0);
    QD_BackupStore run;
    const std::vector<QD_BackupStore::SetAsideWork> asides = Quiet([&] { return run.SetAsideCrashedWork(a); });
    ASSERT_EQ(asides.size(), 1u);
    EXPECT_EQ(asides[0].of, QD_WorkOf::Its);
    EXPECT_EQ(asides[0].path, Aside(1));
    EXPECT_EQ(Quiet([&] { return run.TakeCrashedWorkFor(a); }), Kept());
    EXPECT_TRUE(run.SettleOwnWork());
    QD_BackupStore next;
    EXPECT_EQ(Quiet([&] { return next.TakeCrashedWorkFor(a); }), Aside(1));
}

// Work back at the state last saved: the backup says so in place and a crash
// then gives nothing back; the next run's first backup takes that file over
// where it lies.
TEST_F(WorkOfFileTest, SettledWorkIsNotGivenBack)
{
    using State = QD_BackupStore::State;
    Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))}));
    {
        QD_BackupStore crashed;
        ASSERT_TRUE(BackUpAsTheProgramDoes(crashed));
        EXPECT_TRUE(crashed.OwnHoldsUnsavedWork());
        EXPECT_TRUE(crashed.SettleOwnWork());
        EXPECT_FALSE(crashed.OwnHoldsUnsavedWork());
    }
    QD_BackupStore next;
    const std::vector<QD_BackupStore::Entry> seen = next.Scan();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].state, State::Settled);
    EXPECT_EQ(Quiet([&] { return next.TakeCrashedWork(); }), "");
    EXPECT_TRUE(Quiet([&] { return next.SetAsideCrashedWork(dir.File("vox/any.vox")); }).empty());
    EXPECT_EQ(BackUp(next), Unsaved());
    EXPECT_EQ(next.Scan().size(), 1u);
    EXPECT_TRUE(next.OwnHoldsUnsavedWork());
}

// The word of a backup is turned through the file the run holds, whatever
// the descriptor its lock came with: a quit of work given back (its lock
// taken on a file open for reading) is told from a crash where /proc is not
// mounted, as in many containers.
TEST_F(WorkOfFileTest, AQuitIsToldFromACrashWithoutProc)
{
    using State = QD_BackupStore::State;
    Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))}));
    CrashedBackup(Unsaved(), "", "");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // /proc covered by an empty folder, in a mount namespace of the
        // child's own.
        const bool hidden = unshare(CLONE_NEWNS) == 0 &&
                            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                            mount("none", "/proc", "tmpfs", 0, nullptr) == 0 && !Exists("/proc/self");
        if (!hidden)
            _exit(2);
        QD_BackupStore run;
        testing::internal::CaptureStdout();
        const bool ok = run.TakeCrashedWork() == Kept() && run.RotateBackupFiles();
        testing::internal::GetCapturedStdout();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "cannot hide /proc here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(KeptState(QD_BackupStore()), State::CleanKept);
}

// The mark file of earlier versions goes once it marks nothing more, and
// never makes a quit's backup crashed work: beside an earlier version's
// backup on a file system without attributes (crashed work by itself there)
// it goes as that work is given back; beside a quit's backup of this
// version (which says its work was settled) it goes at once, the backup
// staying a quit's.
TEST_F(BackupTest, AnOldMarkGoesOnceItMarksNothing)
{
    using State = QD_BackupStore::State;
    SetFileRecordFolder(dir.File("cache/records"));
    WriteFileBytes(Kept(), std::string("an earlier version's backup"));
    WriteFileBytes(OldMarker(), std::string("mark"));
    std::string given;
    const bool ran = WithoutExtendedAttributes([&] {
        QD_BackupStore store;
        given = Quiet([&] { return store.TakeCrashedWork(); });
        store.SettleOwnWork(); // the user saved the work
    });
    if (!ran) {
        SetFileRecordFolder(std::string());
        GTEST_SKIP() << "no seccomp filter here";
    }
    EXPECT_EQ(given, Kept());
    EXPECT_FALSE(Exists(OldMarker()));

    Remove(Kept());
    Open(MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))}));
    {
        // A backup as the automatic backup writes it, kept by a quit.
        QD_BackupStore run;
        ASSERT_TRUE(BackUpAsTheProgramDoes(run));
        EXPECT_TRUE(Quiet([&] { return run.RotateBackupFiles(); }));
    }
    WriteFileBytes(OldMarker(), std::string("mark"));
    std::vector<State> seen;
    {
        QD_BackupStore next;
        seen.push_back(KeptState(next));
        EXPECT_EQ(Quiet([&] { return next.TakeCrashedWork(); }), "");
    }
    SetFileRecordFolder(std::string());
    EXPECT_EQ(seen, std::vector<State>{State::CleanKept});
    EXPECT_FALSE(Exists(OldMarker()));
}

// A run's backup that gained a second name (a tool that joins equal files
// hard-links it) is written through the file: the lock the run holds on it
// serves that write, and both names hold the new backup.
TEST_F(BackupTest, ARunsOwnLockServesTheWriteThroughItsBackup)
{
    QD_BackupStore run;
    const std::string path = Write(run, "first");
    const std::string joined = dir.File("cache/joined.vox");
    ASSERT_EQ(link(path.c_str(), joined.c_str()), 0);
    EXPECT_EQ(Write(run, "second"), path);
    EXPECT_EQ(ReadFileBytes(joined), "second");
    EXPECT_EQ(ReadFileBytes(path), "second");
}
