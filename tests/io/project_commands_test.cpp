// The project file commands through console lines, with the questions and
// dialogs answered by the scripted answer source: saving in place and through
// the dialog, the unsaved-work question of every command that replaces or
// leaves the document, opening (and the light name a file carries), renaming,
// trashing, duplicating, recovering, "new" and quit.

#include "io/project_commands.h"

#include "io_command_fixture.h"

#include "base/file_path.h"
#include "base/file_safety/file_records.h"
#include "base/file_safety/kept_copies.h"
#include "base/lexer.h"
#include "base/xiff.h"
#include "editor/file_safety/backup_files.h"
#include "editor/fake_commands.h"
#include "editor/recording_action.h"
#include "editor/render_automata.h"
#include "editor/render_file_settings.h"
#include "editor/scene_file.h"
#include "scene/palette.h"
#include "failing_system_calls.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

namespace {

// The question names the file a yes saves (the fixture's scene shows two
// models: it names the scene's file, not a model), or a new one.
// The question names the file a yes saves, as the user knows it (its real
// path).
std::string QuestionOf(const std::string& file)
{
    return "Scene unsaved. Save changes to \"" + std::filesystem::weakly_canonical(file).string() + "\"?";
}
const char kQuestionOfNoFile[] = "Scene unsaved. Save changes to a new file?";

class ProjectTest : public IoCommandTest {
protected:
    ProjectTest()
    {
        std::filesystem::create_directory(dir.Path() / "data");
        setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
        env->m_worldCommands.Register("tmove", NewCommand<FakeMoveFirstChild>, 2);
        first = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}));
        Open(MakeScene({first, MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{1, 1, 1}}))}));
    }
    ~ProjectTest() override { unsetenv("XDG_DATA_HOME"); }

    void Edit() { ASSERT_TRUE(Run("tmove 1")); }
    const std::string& FileName() const { return env->m_document.m_scene->name; }
    bool Modified() const { return env->m_history.IsModified(); }

    // "save" that asks first, answered with the button (No: the dialog then
    // gives other); the question must be the Yes/No/Cancel one with the
    // text. Whether the save succeeded.
    bool SaveAnswering(int button, const std::string& other, const std::string& text)
    {
        answers->asked.clear();
        answers->Push(OS_Answer::Button(button));
        if (button == 2)
            answers->Push(OS_Answer::File(other));
        const bool saved = Run("save");
        EXPECT_FALSE(answers->asked.empty());
        if (!answers->asked.empty()) {
            EXPECT_EQ(answers->asked[0].kind, OS_Question::YesNoCancel);
            EXPECT_EQ(answers->asked[0].caption, "Save");
            EXPECT_EQ(answers->asked[0].text, text);
        }
        return saved;
    }
    // Saved once, the file is the work's again: the next edit saves without
    // a question.
    void SavesWithoutAQuestion()
    {
        answers->asked.clear();
        Edit();
        EXPECT_TRUE(Run("save"));
        EXPECT_TRUE(answers->asked.empty());
    }

    // A saved copy of the open scene.
    std::string SavedCopy(const std::string& name)
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(SaveVoxScene(*env, path, -1));
        return path;
    }

    // The open scene left as the complete copy of a write through path that
    // was cut short: kept beside it, recorded as its, named by it. The copy.
    std::string LeaveKeptCopy(const std::string& path)
    {
        const std::string temporary = path + ".tmp-999999999-abcdef";
        EXPECT_TRUE(SaveVoxScene(*env, temporary, -1));
        const int copy = open(temporary.c_str(), O_RDONLY), file = open(path.c_str(), O_RDONLY);
        std::string kept;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(copy >= 0 && file >= 0 && KeepCompleteCopy(copy, temporary, file, path, &kept));
        testing::internal::GetCapturedStdout();
        close(copy);
        close(file);
        return kept;
    }

    std::shared_ptr<QD_XformNode> first;
};

TEST_F(ProjectTest, SavingANewSceneAsksForItsPlaceThenSavesInPlace)
{
    Edit();
    answers->Push(OS_Answer::File(dir.File("vox/mine")));
    ASSERT_TRUE(Run("save"));
    ASSERT_EQ(answers->asked.size(), 1u);
    const OS_Question& q = answers->asked[0];
    EXPECT_EQ(q.kind, OS_Question::SaveFile);
    EXPECT_EQ(q.dir, dir.File("vox/"));
    EXPECT_EQ(q.fileName, "untitled.vox");
    ASSERT_EQ(q.filters.size(), 1u);
    EXPECT_EQ(q.filters[0].second, "*.vox");
    const std::string path = dir.File("vox/mine.vox");
    EXPECT_EQ(FileName(), path);
    EXPECT_FALSE(Modified());
    EXPECT_TRUE(std::filesystem::exists(path));

    Edit();
    EXPECT_TRUE(Modified());
    ASSERT_TRUE(Run("save"));
    EXPECT_EQ(answers->asked.size(), 1u);
    EXPECT_FALSE(Modified());
    QD_VoxEditorState state;
    auto back = ReadVoxFile(path, -1, state);
    ASSERT_TRUE(back);
    EXPECT_EQ(GroupOf(back->root).children[0]->transform.t[0], first->transform.t[0]);

    // "saveas" always asks, proposing the open file; a cancelled dialog saves nothing.
    EXPECT_FALSE(Run("saveas"));
    ASSERT_EQ(answers->asked.size(), 2u);
    EXPECT_EQ(answers->asked[1].fileName, "mine.vox");
}

TEST_F(ProjectTest, AFailedSaveSaysSoAndLeavesTheDocumentModified)
{
    Edit();
    const std::string path = dir.File("gone/scene.vox");
    env->m_document.m_scene->name = path;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Run("save"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Error] failed to save scene : " + path + "\n"),
              std::string::npos);
    EXPECT_TRUE(Modified());
    EXPECT_EQ(FileName(), path);
    // The window names the folder and why no file can be made in it.
    ASSERT_FALSE(answers->asked.empty());
    EXPECT_EQ(answers->asked.back().text,
              "scene.vox was not saved: the folder " + dir.File("gone/") + " does not exist");

    // Saved as into that folder: the next dialog opens in the last folder
    // that worked.
    const std::string before = g_editorGlobals.m_modelFolder = dir.File("vox/");
    env->m_document.m_scene->name.clear();
    answers->Push(OS_Answer::File(dir.File("gone/other.vox")));
    EXPECT_FALSE(Run("saveas"));
    EXPECT_EQ(g_editorGlobals.m_modelFolder, before);
}

// Every command that replaces or leaves the document asks about unsaved work
// with its own caption: Cancel stops it, No goes on without saving.
TEST_F(ProjectTest, UnsavedWorkIsAskedAboutWithTheCommandsCaption)
{
    const std::string other = SavedCopy("other.vox");
    const std::string mine = SavedCopy("mine.vox");
    struct Case {
        std::string line; // empty: the quit command
        const char* caption;
    } cases[] = {
        {"new", "New Model"},
        {"open \"" + other + "\"", "Open Model"},
        {"recover \"" + other + "\"", "Recover Model"},
        {"dup", "Duplicate Model"},
        {"", "Quit"},
    };
    auto run = [&](const Case& k) {
        return k.line.empty() ? env->ExecuteCommand(MakeQuitProjectCommand(), "") : Run(k.line);
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.caption);
        Open(LoadVoxScene(*env, mine, -1));
        Doc().SetFileName(mine);
        Edit();
        const auto scene = Doc().m_scene;
        answers->asked.clear();
        answers->Push(OS_Answer::Button(0));
        EXPECT_FALSE(run(k));
        ASSERT_EQ(answers->asked.size(), 1u);
        EXPECT_EQ(answers->asked[0].kind, OS_Question::YesNoCancel);
        EXPECT_EQ(answers->asked[0].caption, k.caption);
        EXPECT_EQ(answers->asked[0].text, QuestionOf(mine));
        EXPECT_EQ(Doc().m_scene, scene);
        EXPECT_EQ(FileName(), mine);
        EXPECT_TRUE(Modified());

        answers->Push(OS_Answer::Button(2));
        EXPECT_TRUE(run(k));
        // (A recover also tells what it shows.)
        EXPECT_EQ(std::count_if(answers->asked.begin(), answers->asked.end(),
                                [](const OS_Question& q) { return q.kind != OS_Question::Notice; }),
                  2);
    }
    // Nothing unsaved: no question.
    answers->asked.clear();
    Open(LoadVoxScene(*env, mine, -1));
    EXPECT_TRUE(env->ExecuteCommand(MakeQuitProjectCommand(), ""));
    EXPECT_TRUE(answers->asked.empty());
}

TEST_F(ProjectTest, TheQuestionIsTheSameWhateverTheSceneShows)
{
    const auto model = [] { return MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}); };
    const auto shared = MakeShape(model());
    const auto sharedAgain = MakeXformNode(Translate(5, 0, 0), shared->child);
    const struct {
        const char* name;
        std::vector<std::shared_ptr<QD_XformNode>> children;
    } cases[] = {
        {"one", {MakeShape(model())}},
        {"one shown twice", {shared, sharedAgain}},
        {"one in a group", {MakeGroup({MakeShape(model())})}},
        {"two in a group", {MakeGroup({MakeShape(model()), MakeShape(model())})}},
        {"two", {MakeShape(model()), MakeShape(model())}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(MakeScene(c.children));
        // A scene of one model opens that model: the edit moves its node in
        // the scene.
        if (!Doc().m_selection.GetOpenGroup())
            Doc().GoUp();
        Edit();
        answers->asked.clear();
        answers->Push(OS_Answer::Button(0));
        EXPECT_FALSE(env->ExecuteCommand(MakeQuitProjectCommand(), ""));
        ASSERT_EQ(answers->asked.size(), 1u);
        EXPECT_EQ(answers->asked[0].text, kQuestionOfNoFile);
    }
}

TEST_F(ProjectTest, AnsweringYesSavesFirst)
{
    Edit();
    answers->Push(OS_Answer::Button(1));
    answers->Push(OS_Answer::File(dir.File("vox/kept.vox")));
    ASSERT_TRUE(env->ExecuteCommand(MakeQuitProjectCommand(), ""));
    EXPECT_TRUE(std::filesystem::exists(dir.File("vox/kept.vox")));
    EXPECT_FALSE(Modified());

    // A save that does not happen cancels: the dialog is cancelled.
    Edit();
    env->m_document.m_scene->name.clear();
    answers->Push(OS_Answer::Button(1));
    answers->Push(OS_Answer::Cancel());
    EXPECT_FALSE(Run("new"));
    EXPECT_TRUE(Modified());
}

TEST_F(ProjectTest, OpeningTakesAQuotedPathAsItIs)
{
    const std::string path = SavedCopy("plain");
    auto before = Doc().m_scene;
    Edit();
    answers->Push(OS_Answer::Button(2));
    ASSERT_TRUE(Run("open \"" + path + "\""));
    EXPECT_NE(Doc().m_scene, before);
    EXPECT_EQ(FileName(), path);
    // The old scene's steps cannot be undone on the new one.
    EXPECT_TRUE(env->m_history.undo.empty());
    EXPECT_FALSE(Modified());
    answers->asked.clear();

    // A bare word is no path: the line is refused and nothing is asked.
    EXPECT_FALSE(Run("open chosen"));
    EXPECT_TRUE(answers->asked.empty());
    // Without a path the dialog asks, and its choice gets ".vox".
    const std::string chosen = SavedCopy("chosen.vox");
    answers->Push(OS_Answer::File(dir.File("chosen")));
    ASSERT_TRUE(Run("open"));
    ASSERT_EQ(answers->asked.size(), 1u);
    EXPECT_EQ(answers->asked[0].kind, OS_Question::OpenFile);
    EXPECT_EQ(FileName(), chosen);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(Run("open [[" + dir.File("missing.vox") + "]]"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Error] failed to open scene : " + dir.File("missing.vox")),
              std::string::npos);
    EXPECT_EQ(FileName(), chosen);

    // A dropped file.
    env->m_clipboard.Put(std::vector<FilePath>{FilePath(path)});
    ASSERT_TRUE(Run("open \"<drop>\""));
    EXPECT_EQ(FileName(), path);
    env->m_clipboard.Put(std::vector<FilePath>{});
    EXPECT_FALSE(Run("open '<drop>'"));
}

TEST_F(ProjectTest, AnOpenedSceneRestartsTheRunningRenderAction)
{
    const std::string path = SavedCopy("plain.vox");
    auto action = std::make_shared<RecordingAction>();
    env->m_task = action;
    EXPECT_FALSE(Run("open [[" + dir.File("missing.vox") + "]]"));
    EXPECT_TRUE(action->flags_.empty());
    ASSERT_TRUE(Run("open \"" + path + "\""));
    // The open itself and the new palette both restart it; nothing else is asked.
    ASSERT_FALSE(action->flags_.empty());
    for (int f : action->flags_)
        EXPECT_EQ(f, RenderRestartFlag::RESTART);
}

// The light name a file holds is the light command's one argument: text in it
// that looks like more commands runs nothing.
TEST_F(ProjectTest, TheFilesLightNameNeverBecomesConsoleText)
{
    const std::string crafted = "sky]] | del | dup | log [[x";
    env->m_renderFile->ReadSettings({{"_type", "_ibl"}, {"_path", crafted}});
    const std::string path = SavedCopy("light.vox");
    env->m_renderFile = std::make_shared<QD_KeptRenderSettings>();
    env->m_renderFile->SetLightName("current.hdr");
    // A file of that very name beside the scene: the light command finds it
    // whole (and refuses it, having no extension).
    WriteFileBytes(dir.File(crafted), std::string("not a picture"));

    testing::internal::CaptureStdout();
    ASSERT_TRUE(Run("open \"" + path + "\""));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] failed to load the plugin : " + dir.File(crafted) + "\n"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(FileName(), path);
    // A light that failed to load leaves the previous name.
    EXPECT_EQ(env->m_renderFile->GetLightName(), "current.hdr");
}

TEST_F(ProjectTest, RenamingMovesTheFileWithinItsFolder)
{
    const std::string path = SavedCopy("vox/before.vox");
    Doc().SetFileName(path);
    EXPECT_FALSE(Run("name \"before\""));
    ASSERT_TRUE(Run("name \"../elsewhere/after.txt\""));
    const std::string target = dir.File("vox/after.vox");
    EXPECT_EQ(FileName(), target);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(path));

    // Never over another file.
    WriteFileBytes(dir.File("vox/taken.vox"), std::string("taken"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Run("name \"taken\""));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("rename : failed from : " + target), std::string::npos);
    EXPECT_EQ(ReadFileBytes(dir.File("vox/taken.vox")), "taken");

    // A scene without a file: the save dialog proposes the new name.
    Doc().SetFileName("");
    EXPECT_FALSE(Run("name \"fresh\""));
    ASSERT_EQ(answers->asked.size(), 1u);
    EXPECT_EQ(answers->asked[0].fileName, "fresh.vox");
    EXPECT_FALSE(Run("name bare"));
    EXPECT_EQ(answers->asked.size(), 1u);
}

TEST_F(ProjectTest, DeletingTrashesTheFileAndKeepsTheSceneOpen)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Run("del"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Error] failed to trash model : path is empty\n"),
              std::string::npos);

    const std::string path = SavedCopy("vox/bin.vox");
    Doc().SetFileName(path);
    ASSERT_TRUE(Run("del"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(dir.File("data/Trash/files/bin.vox")));
    EXPECT_EQ(FileName(), path);
    ASSERT_TRUE(Run("save"));
    EXPECT_TRUE(std::filesystem::exists(path));

    std::filesystem::remove(path);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Run("del"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Error] failed to trash model : " + path + "\n"),
              std::string::npos);
}

TEST_F(ProjectTest, DuplicatingLeavesAnUnnamedModifiedCopy)
{
    EXPECT_FALSE(Run("dup"));
    EXPECT_TRUE(answers->asked.empty());

    const std::string path = SavedCopy("vox/orig.vox");
    Doc().SetFileName(path);
    Edit();
    answers->Push(OS_Answer::Button(2));
    auto scene = Doc().m_scene;
    ASSERT_TRUE(Run("dup"));
    EXPECT_EQ(Doc().m_scene, scene);
    EXPECT_EQ(FileName(), "");
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(env->m_history.undo.empty());
}

TEST_F(ProjectTest, NewMakesAFullModelThatSharesThePalette)
{
    g_editorGlobals.m_colorIndex = 33;
    const auto palette = Doc().m_scene->palette;
    ASSERT_TRUE(Run("new"));
    EXPECT_EQ(Doc().m_scene->palette, palette);
    EXPECT_EQ(FileName(), "");
    EXPECT_EQ(Doc().m_scene->layers.size(), 16u);
    const auto& children = GroupOf(Doc().m_scene->root).children;
    ASSERT_EQ(children.size(), 1u);
    const QD_ShapeModel& model = *ShapeOf(children[0]).model;
    EXPECT_EQ(model.size, LRV_Vec3i(40, 40, 40));
    ASSERT_EQ(model.voxels.Count(), 40 * 40 * 40);
    EXPECT_EQ(VoxelColour(model.voxels[12345]), 33);
}

// The empty colour gives a scene of one node over an empty 40^3 model, which
// a save and a load keep.
TEST_F(ProjectTest, NewWithTheEmptyColourStillHoldsOneNode)
{
    g_editorGlobals.m_colorIndex = 0;
    ASSERT_TRUE(Run("new"));
    const auto& children = GroupOf(Doc().m_scene->root).children;
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(ShapeOf(children[0]).model->size, LRV_Vec3i(40, 40, 40));
    EXPECT_EQ(ShapeOf(children[0]).model->voxels.Count(), 0);
    const std::string path = SavedCopy("vox/empty.vox");
    const auto reread = LoadVoxScene(*env, path, -1);
    ASSERT_TRUE(reread);
    ASSERT_EQ(GroupOf(reread->root).children.size(), 1u);
    EXPECT_EQ(ShapeOf(GroupOf(reread->root).children[0]).model->size, LRV_Vec3i(40, 40, 40));
}

// A backup opened from the cache folder is recovered work: it takes the name
// of the file it recorded (none when it recorded none, or when that file is
// no longer there) and is modified; no save goes into the cache folder.
TEST_F(ProjectTest, ABackupOpensUnderItsFilesNameAndNeverSavesIntoTheCache)
{
    const std::string user = SavedCopy("vox/user.vox");
    const std::string gone = dir.File("vox/gone.vox");
    const std::string backup = dir.File("cache/backup.vox");
    const struct {
        std::string recorded, name;
    } cases[] = {{user, user}, {"", ""}, {gone, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE("recorded: " + c.recorded);
        ASSERT_TRUE(SaveVoxScene(*env, backup, -1, QD_BackupSource{c.recorded, std::nullopt}));
        env->m_history.MarkClean();
        ASSERT_TRUE(Run("open [[" + backup + "]]"));
        EXPECT_EQ(FileName(), c.name);
        EXPECT_TRUE(Modified());
    }
    testing::internal::CaptureStdout();
    answers->Push(OS_Answer::File(dir.File("cache/project.vox")));
    EXPECT_FALSE(Run("saveas"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] failed to save scene : " + dir.File("cache/project.vox")), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(dir.File("cache/project.vox")));
    EXPECT_TRUE(Modified());
}

// Unsaved work whose file was renamed or moved meanwhile meets that file
// under its new name: the open carries the work on as that file's, asking
// nothing and dropping nothing, and a save writes it there. A copy of the
// file beside it, and the file opened again by its own name, open as any
// file does: the work is asked about first.
TEST_F(ProjectTest, UnsavedWorkFollowsItsFileToItsNewName)
{
    const std::string village = SavedCopy("vox/village.vox");
    const std::string copy = dir.File("vox/copy.vox");
    const std::string town = dir.File("vox/moved/town.vox");
    std::filesystem::create_directory(dir.Path() / "vox/moved");
    ASSERT_TRUE(Run("open [[" + village + "]]"));
    Edit();
    std::filesystem::copy_file(village, copy);
    const auto questions = [&] {
        return std::count_if(answers->asked.begin(), answers->asked.end(),
                             [](const OS_Question& q) { return q.kind != OS_Question::Notice; });
    };
    for (const std::string& other : {copy, village}) {
        SCOPED_TRACE(other);
        answers->asked.clear();
        answers->Push(OS_Answer::Button(0));
        EXPECT_FALSE(Run("open [[" + other + "]]"));
        EXPECT_EQ(questions(), 1);
        EXPECT_EQ(FileName(), village);
    }
    std::filesystem::rename(village, town);
    answers->asked.clear();
    const auto scene = Doc().m_scene;
    EXPECT_TRUE(Run("open [[" + town + "]]"));
    EXPECT_EQ(questions(), 0);
    EXPECT_EQ(Doc().m_scene, scene);
    EXPECT_EQ(FileName(), town);
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(Run("save"));
    EXPECT_EQ(questions(), 0);
    EXPECT_FALSE(Modified());
    EXPECT_FALSE(std::filesystem::exists(village));
    // The copy holds what the work was saved to before: another file now.
    Edit();
    answers->Push(OS_Answer::Button(0));
    EXPECT_FALSE(Run("open [[" + copy + "]]"));
    EXPECT_EQ(questions(), 1);
}

// A save over the scene's own file that changed since the work read or last
// saved it (another program, another copy of the editor) asks first: Yes
// replaces it, No saves through the dialog, Cancel saves nothing. A file
// that is unchanged, or gone, is written without a question.
TEST_F(ProjectTest, SavingOverAChangedFileAsks)
{
    const std::string path = SavedCopy("vox/scene.vox");
    const std::string other = dir.File("vox/other.vox");
    const char text[] =
        "\"scene.vox\" has changed since this work was last read or saved. Replace it? Choose No to save under "
        "another name.";
    struct Case {
        const char* what;
        int button;           // the answer to the question
        bool saved;           // the command succeeds
        const char* fileName; // the scene's name afterwards: path or other
    } cases[] = {{"cancel", 0, false, "path"}, {"no: the dialog", 2, true, "other"}, {"yes", 1, true, "path"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env->m_history.MarkClean();
        ASSERT_TRUE(Run("open [[" + path + "]]"));
        WriteFileBytes(path, std::string("another program's newer content"));
        Edit();
        EXPECT_EQ(SaveAnswering(c.button, other, text), c.saved);
        EXPECT_EQ(Modified(), !c.saved);
        EXPECT_EQ(FileName(), std::string(c.fileName) == "path" ? path : other);
        const bool replaced = c.button == 1;
        EXPECT_EQ(ReadFileBytes(path) == "another program's newer content", !replaced);
        if (c.saved)
            SavesWithoutAQuestion();
        ASSERT_TRUE(SaveVoxScene(*env, path, -1));
    }

    // A file that is gone is written again without a question ("del" then
    // "save").
    ASSERT_TRUE(Run("open [[" + path + "]]"));
    std::filesystem::remove(path);
    answers->asked.clear();
    Edit();
    EXPECT_TRUE(Run("save"));
    EXPECT_TRUE(answers->asked.empty());
    EXPECT_TRUE(std::filesystem::exists(path));
}

// Recovered work asks before replacing its file when the file is not what
// the backup recorded, or when the backup recorded nothing of it (the work
// cannot know the file is as it left it), and saves without a question when
// it is what was recorded.
TEST_F(ProjectTest, RecoveredWorkAsksWhenItsFileChanged)
{
    const std::string user = SavedCopy("vox/user.vox");
    const std::string backup = dir.File("cache/backup.vox");
    const struct {
        const char* what;
        bool recorded, changed;
    } cases[] = {{"unchanged", true, false}, {"changed", true, true}, {"nothing recorded", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(user, std::string("the user's"));
        const std::optional<LRV_FileIdentity> stamp =
            c.recorded ? std::optional<LRV_FileIdentity>(StampOfFile(user)) : std::nullopt;
        ASSERT_TRUE(SaveVoxScene(*env, backup, -1, QD_BackupSource{user, stamp}));
        if (c.changed)
            WriteFileBytes(user, std::string("newer"));
        env->m_history.MarkClean();
        ASSERT_TRUE(Run("open [[" + backup + "]]"));
        EXPECT_EQ(FileName(), user);
        answers->asked.clear();
        answers->Push(OS_Answer::Button(0));
        const bool asks = c.changed || !c.recorded;
        EXPECT_EQ(Run("save"), !asks);
        EXPECT_EQ(answers->asked.size(), asks ? 1u : 0u);
        EXPECT_EQ(ReadFileBytes(user) == "newer", c.changed);
        answers->answers.clear();
    }
}

// A file read with errors opens with what could be read (never as the
// file's own scene), unmodified while the user changes nothing, and a save
// over it asks first: Yes replaces it, No saves through the dialog, which
// proposes another name beside it, Cancel saves nothing. Saved once, the
// file holds the work and a further save asks nothing.
TEST_F(ProjectTest, AFileReadWithErrorsIsUnsavedWorkAndItsSaveAsks)
{
    const std::string path = SavedCopy("vox/scene.vox");
    const std::string other = dir.File("vox/other.vox");
    const std::string whole = ReadFileBytes(path);
    const std::string damaged = whole.substr(0, whole.size() - 7); // the last chunk cut short
    const char text[] = "\"scene.vox\" was read with errors: a save replaces it with what could be read. Replace it? "
                        "Choose No to save under another name.";
    const struct {
        const char* what;
        int button;
        bool saved;
    } cases[] = {{"cancel", 0, false}, {"no: the dialog", 2, true}, {"yes", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(path, damaged);
        env->m_history.MarkClean();
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Run("open [[" + path + "]]"));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("[Warn] the scene was read with errors; \"recover\" may read more of it : " + path),
                  std::string::npos)
            << out;
        EXPECT_EQ(FileName(), path);
        EXPECT_FALSE(Modified());
        EXPECT_EQ(SaveAnswering(c.button, other, text), c.saved);
        EXPECT_FALSE(Modified());
        if (c.button == 2) {
            ASSERT_EQ(answers->asked.size(), 2u);
            EXPECT_EQ(answers->asked[1].fileName, "scene-recovered.vox");
        }
        EXPECT_EQ(ReadFileBytes(path) == damaged, c.button != 1);
        if (c.saved)
            SavesWithoutAQuestion();
    }
}

// The complete copy that an unfinished save left beside a file (a write
// through cut short) is offered at the file's next open: the log names it,
// and yes opens its content as unsaved work of the file; a save puts it into
// the file and the copy goes to the trash. Work given back from a backup
// that recorded the file is offered the copy too; yes sets the backup aside.
TEST_F(ProjectTest, AKeptCopyOfAnUnfinishedSaveIsOffered)
{
    const std::string path = SavedCopy("vox/scene.vox");
    Edit(); // the copy's content: the first node one cell on
    const std::string kept = LeaveKeptCopy(path);
    ASSERT_EQ(kept, dir.File("vox/scene.vox.kept-999999999-abcdef"));
    const auto firstX = [this] { return GroupOf(env->m_document.m_scene->root).children[0]->transform.t[0]; };
    const std::string question = "An unfinished save of \"scene.vox\" left its content in \"" + kept +
                                 "\". Open that content?";
    for (const int button : {2, 1}) {
        SCOPED_TRACE(button == 1 ? "yes" : "no");
        env->m_history.MarkClean();
        answers->asked.clear();
        answers->Push(OS_Answer::Button(button));
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Run("open [[" + path + "]]"));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("[Warn] an unfinished save left its content in : " + kept), std::string::npos) << out;
        ASSERT_EQ(answers->asked.size(), 1u);
        EXPECT_EQ(answers->asked[0].caption, "Open Model");
        EXPECT_EQ(answers->asked[0].text, question);
        EXPECT_EQ(FileName(), path);
        EXPECT_EQ(firstX(), button == 1 ? 1 : 0);
        EXPECT_EQ(Modified(), button == 1);
        EXPECT_TRUE(std::filesystem::exists(kept));
    }
    answers->asked.clear();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Run("save"));
    testing::internal::GetCapturedStdout();
    // The user answered for the copy: the save settles it, and says so.
    ASSERT_EQ(answers->asked.size(), 1u);
    EXPECT_EQ(answers->asked[0].kind, OS_Question::Notice);
    EXPECT_EQ(answers->asked[0].text, "Saved scene.vox. The content an unfinished save of scene.vox had left in \"" + kept +
                                          "\" is moved to the trash.");
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_TRUE(std::filesystem::exists(dir.File("data/Trash/files/scene.vox.kept-999999999-abcdef")));

    // Work given back for the file: the copy's content instead, the backup
    // set aside. (The copy holds other work than the file: a copy whose
    // content the file holds whole is offered nothing.)
    Edit();
    ASSERT_EQ(LeaveKeptCopy(path), kept);
    ASSERT_TRUE(SaveVoxScene(*env, dir.File("cache/backup-unsaved.vox"), -1,
                             QD_BackupSource{path, StampOfFile(path)}));
    testing::internal::CaptureStdout();
    const std::string backup = env->m_backups.TakeCrashedWork();
    ASSERT_EQ(backup, dir.File("cache/backup.vox"));
    answers->Push(OS_Answer::Button(1));
    env->m_history.MarkClean();
    ASSERT_TRUE(Run("open [[" + backup + "]]"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("the unsaved work of an earlier run is kept as : " + dir.File("cache/backup-unsaved-1.vox")),
              std::string::npos)
        << out;
    EXPECT_EQ(FileName(), path);
    EXPECT_TRUE(Modified());
    EXPECT_TRUE(env->m_backups.OwnPath().empty());
    EXPECT_FALSE(std::filesystem::exists(backup));
}

// A save decides which copies it settles once it has written: a copy an
// unfinished save left, never offered (so never answered), whose content
// the save writes again is held by the file, and goes to the trash.
TEST_F(ProjectTest, ASaveSettlesTheCopyWhoseContentItHasJustWritten)
{
    const std::string path = SavedCopy("vox/scene.vox");
    Edit(); // the work, as an unfinished save left it in the copy
    const std::string kept = LeaveKeptCopy(path);
    ASSERT_FALSE(kept.empty());
    Doc().SetFileName(path);
    Doc().m_fileStamp = StampOfFile(path);
    answers->asked.clear();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Run("save"));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(answers->asked.size(), 1u);
    EXPECT_EQ(answers->asked[0].text, "Saved scene.vox. The content an unfinished save of scene.vox had left in \"" +
                                          kept + "\" is moved to the trash.");
    EXPECT_FALSE(std::filesystem::exists(kept));
}

// Where the file system cannot tell the file from a new one on its inode (no
// birth times, no attributes), the copy is offered with what is known of it
// and of the file: their sizes and times.
TEST_F(ProjectTest, ACopyOnlyLikelyTheFilesIsOfferedWithWhatIsKnown)
{
    const std::string path = SavedCopy("vox/scene.vox");
    Edit();
    std::string kept;
    bool ran = false;
    std::thread([&] {
        ran = SetFailingCallsFilter(FailingCallsFilter(ExtendedAttributeCalls(), ENOTSUP), false) &&
              SetFailingCallsFilter(FailingCallsFilter({SYS_statx}, ENOSYS), false);
        if (!ran)
            return;
        SetFileRecordFolder(dir.File("cache/records"));
        kept = LeaveKeptCopy(path);
        env->m_history.MarkClean();
        answers->Push(OS_Answer::Button(2));
        answers->asked.clear();
        testing::internal::CaptureStdout();
        Run("open [[" + path + "]]");
        testing::internal::GetCapturedStdout();
        SetFileRecordFolder(std::string());
    }).join();
    if (!ran)
        GTEST_SKIP() << "no seccomp filter here";
    ASSERT_EQ(answers->asked.size(), 1u);
    const std::string& text = answers->asked[0].text;
    const std::string begins =
        "An unfinished save of \"scene.vox\" left its content in \"" + kept + "\", as far as can be told: that content is ";
    EXPECT_EQ(text.compare(0, begins.size(), begins), 0) << text;
    EXPECT_NE(text.find(std::to_string(std::filesystem::file_size(kept)) + " bytes of "), std::string::npos) << text;
    EXPECT_NE(text.find(", the file " + std::to_string(std::filesystem::file_size(path)) + " bytes of "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.substr(text.size() - 20), ". Open that content?") << text;
}

TEST_F(ProjectTest, RecoveringOpensTheModelsOfAFile)
{
    const std::string path = SavedCopy("vox/rec.vox");
    ASSERT_TRUE(Run("recover [[" + path + "]]"));
    EXPECT_EQ(FileName(), path);
    EXPECT_EQ(GroupOf(Doc().m_scene->root).children.size(), 2u);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Run("recover [[" + dir.File("none.vox") + "]]"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Error] failed to recover scene : " + dir.File("none.vox")),
              std::string::npos);
}

// Quit: this run's own automatic backup becomes the kept backup, saying that
// its work was settled; the unsaved backup of another run (crashed work)
// stays where it is.
TEST_F(ProjectTest, QuitKeepsThisRunsBackup)
{
    Edit();
    testing::internal::CaptureStdout();
    WriteAutoBackup(*env);
    testing::internal::GetCapturedStdout();
    const std::string mine = ReadFileBytes(dir.File("cache/backup-unsaved.vox"));
    ASSERT_FALSE(mine.empty());
    WriteFileBytes(dir.File("cache/backup-unsaved-copy-1.vox"), std::string("another run's work"));
    answers->Push(OS_Answer::Button(2));
    ASSERT_TRUE(env->ExecuteCommand(MakeQuitProjectCommand(), ""));
    EXPECT_FALSE(Modified());
    std::string settled = mine;
    const size_t word = settled.find(std::string("_backup_work\x07\0\0\0unsaved", 23));
    ASSERT_NE(word, std::string::npos);
    settled.replace(word + 16, 7, "settled");
    // The same backup, its word "settled" and its content mark taken anew
    // from its bytes as they now are.
    const std::string kept = ReadFileBytes(dir.File("cache/backup.vox"));
    const size_t mark = settled.find(std::string("_content_digest\x20\0\0\0", 19));
    ASSERT_NE(mark, std::string::npos);
    ASSERT_EQ(kept.size(), settled.size());
    EXPECT_TRUE(kept.compare(0, mark + 19, settled, 0, mark + 19) == 0);
    EXPECT_TRUE(kept.compare(mark + 19 + 32, std::string::npos, settled, mark + 19 + 32) == 0);
    EXPECT_EQ(kept.substr(mark + 19, 32), DigestOfFileAt(dir.File("cache/backup.vox")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("cache/backup-unsaved.vox")));
    EXPECT_EQ(ReadFileBytes(dir.File("cache/backup-unsaved-copy-1.vox")), "another run's work");
}

} // namespace
