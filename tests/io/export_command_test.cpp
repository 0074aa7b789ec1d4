// "o" through console lines: the dialog over the export registry, the file
// names of one and of several shapes, the overwrite question, the selection
// and model-space settings, what each plug-in call receives, node names that
// must not lead outside the folder, and files that fail.

#include "io/export_command.h"

#include "io_command_fixture.h"

#include "base/log.h"
#include "base/path.h"
#include "scene/palette.h"
#include "scene/palette_model.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// An export row that records every call; a model named "bad" fails.
struct ExportCall {
    std::string path, options, name;
    QD_Transform transform;
    QD_PaletteModel record;
};

class RecordingPlugin : public QD_Plugin {
public:
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override
    {
        calls.push_back({path, options, model->name, transform ? *transform : QD_Transform(), *model});
        if (model->name == "bad")
            return false;
        WriteFileBytes(path, std::string("x"));
        return true;
    }
    static inline std::vector<ExportCall> calls;
};

QD_Transform Turned(int x, int y, int z)
{
    QD_Transform t = QuarterTurnZ();
    t.t[0] = x;
    t.t[1] = y;
    t.t[2] = z;
    return t;
}

class ExportTest : public IoCommandTest {
protected:
    ExportTest()
    {
        RecordingPlugin::calls.clear();
        env->m_exportPlugins.Add("rec", "rec", "Recorder", [] { return new RecordingPlugin; });
        // Three shapes: x (turned and moved), an unnamed one inside a moved
        // group, and an unnamed one.
        a = MakeShape(MakeModel(LRV_Vec3i(4, 2, 6), {{0, 0, 0}, {3, 1, 5}}, 7), Turned(10, 0, 0));
        a->name = "x";
        b = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{1, 1, 1}}, 8));
        c = MakeShape(MakeModel(LRV_Vec3i(3, 3, 3), {{2, 2, 2}}, 9), Translate(-5, 0, 0));
        Open(MakeScene({a, MakeGroup({b}, Translate(0, 20, 0)), c}));
    }

    std::string Export(const std::string& name) { return dir.File("export/" + name); }
    std::vector<std::string> Exported() { return FolderEntries(dir.Path() / "export"); }
    bool RunAnswered(const std::string& line, const std::string& name, int filterIndex = 0)
    {
        answers->Push(OS_Answer::File(Export(name), filterIndex));
        return Run(line);
    }

    std::shared_ptr<QD_XformNode> a, b, c;
};

TEST_F(ExportTest, TheDialogOffersTheExportRowsWithTheKeysRowChosen)
{
    const struct {
        const char* line;
        int filterIndex;
    } cases[] = {{"o", 1}, {"o qb", 7}, {"o 'ply'", 3}, {"o 2d", 9}, {"o [[pcl]]", 12}, {"o VOX", 1}, {"o nothing", 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.line);
        answers->asked.clear();
        EXPECT_FALSE(Run(k.line)); // cancelled
        ASSERT_EQ(answers->asked.size(), 1u);
        const OS_Question& q = answers->asked[0];
        EXPECT_EQ(q.kind, OS_Question::SaveFile);
        EXPECT_EQ(q.filterIndex, k.filterIndex);
        EXPECT_EQ(q.fileName, "untitled");
        EXPECT_EQ(q.dir, dir.File("export/"));
        ASSERT_EQ(q.filters.size(), 13u); // the twelve rows and the recorder
        EXPECT_EQ(q.filters[0], std::make_pair(std::string("Quadrell (*.vox)"), std::string("*.vox")));
    }
    EXPECT_TRUE(Exported().empty());
    // The open file's title is proposed.
    Doc().m_scene->name = dir.File("vox/castle.vox");
    answers->asked.clear();
    EXPECT_FALSE(Run("o"));
    EXPECT_EQ(answers->asked[0].fileName, "castle");
}

// Without a key the format chosen last is offered; a key still chooses.
TEST_F(ExportTest, TheFormatChosenLastIsOfferedNext)
{
    const struct {
        const char* line;
        int answered; // the filter chosen in the dialog; 0: cancelled
        int offered;
    } steps[] = {{"o", 7, 1}, {"o", 0, 7}, {"o obj", 12, 2}, {"o", 0, 12}, {"o nothing", 0, 1}, {"o", 0, 12}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        answers->asked.clear();
        if (step.answered > 0)
            answers->Push(OS_Answer::File(Export("r"), step.answered));
        EXPECT_EQ(Run(step.line), step.answered > 0);
        ASSERT_FALSE(answers->asked.empty());
        EXPECT_EQ(answers->asked[0].filterIndex, step.offered);
    }
}

TEST_F(ExportTest, OneShapeWritesExactlyTheChosenFile)
{
    auto only = MakeShape(MakeModel(LRV_Vec3i(2, 3, 4), {{1, 2, 3}}, 7));
    Open(MakeScene({only}));
    ASSERT_TRUE(RunAnswered("o qb", "a.qb"));
    EXPECT_EQ(Exported(), std::vector<std::string>{"a.qb"});
    QD_PaletteModel back;
    ASSERT_TRUE(env->m_plugins.Create("qb")->ImportModel(Export("a.qb").c_str(), "", &back));
    EXPECT_EQ(back.model.size, LRV_Vec3i(2, 3, 4));
    ASSERT_EQ(back.model.voxels.count, 1);
    EXPECT_EQ(back.model.voxels[0] & 0xffffffu, PackVoxel(1, 2, 3, 0));
    // The chosen folder is remembered.
    EXPECT_EQ(g_editorGlobals.m_exportFolder, dir.File("export/"));
    // The extension keeps its spelling: the file is the one chosen.
    ASSERT_TRUE(RunAnswered("o qb", "B.QB"));
    EXPECT_EQ(Exported(), (std::vector<std::string>{"B.QB", "a.qb"}));
}

TEST_F(ExportTest, SeveralShapesGetNumberedNames)
{
    ASSERT_TRUE(RunAnswered("o qb", "a.QB"));
    EXPECT_EQ(Exported(), (std::vector<std::string>{"a-0-x.qb", "a-1.qb", "a-2.qb"}));
    // The filter index the dialog hands back chooses the row.
    ASSERT_TRUE(RunAnswered("o qb", "m", 6));
    EXPECT_TRUE(std::filesystem::exists(Export("m-2.xraw")));
}

TEST_F(ExportTest, EachCallGetsAWorldPlacedDisplayOrderedCopy)
{
    // The scene shows colour 7 at position 20 and colour 20 at position 7.
    auto palette = std::make_shared<QD_Palette>();
    for (int i = 1; i < 256; ++i)
        palette->colours[size_t(i)] = LRV_RGBA8(uint8_t(i), 3, 4, 200);
    std::swap(palette->indexMap[7], palette->indexMap[20]);
    palette->ValidateMap();
    Doc().m_scene->palette = palette;

    ASSERT_TRUE(RunAnswered("o rec", "t.rec"));
    const auto& calls = RecordingPlugin::calls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].path, Export("t-0-x.rec"));
    EXPECT_EQ(calls[1].path, Export("t-1.rec"));
    EXPECT_EQ(calls[2].path, Export("t-2.rec"));
    EXPECT_EQ(calls[0].name, "x");
    for (const ExportCall& k : calls)
        EXPECT_EQ(k.options, "0");
    // World transform times the move by minus half the size (rounded down).
    const QD_Transform want0 = QD_Transform::Multiply(Turned(10, 0, 0), Translate(-2, -1, -3));
    EXPECT_EQ(calls[0].transform, want0);
    EXPECT_EQ(calls[1].transform, Translate(-1, 19, -1));
    EXPECT_EQ(calls[2].transform, Translate(-6, -1, -1));
    // Colour 7 travels as its display position 20, with its colour there.
    const QD_PaletteModel& r = calls[0].record;
    ASSERT_EQ(r.model.voxels.count, 2);
    EXPECT_EQ(VoxelColour(r.model.voxels[0]), 20);
    EXPECT_EQ(r.palette.colours[20], LRV_RGBA8(7, 3, 4, 200));
    EXPECT_EQ(r.palette.colours[7], LRV_RGBA8(20, 3, 4, 200));
    EXPECT_EQ(r.palette.colours[0], LRV_RGBA8(0, 0, 0, 0));
    EXPECT_EQ(r.palette.indexMap[7], 7);
    EXPECT_EQ(VoxelColour(calls[1].record.model.voxels[0]), 8);

    // Model space: options "1" and the identity.
    RecordingPlugin::calls.clear();
    g_editorGlobals.m_exportLocal = 1;
    ASSERT_TRUE(RunAnswered("o rec", "u.rec"));
    ASSERT_EQ(calls.size(), 3u);
    for (const ExportCall& k : calls) {
        EXPECT_EQ(k.options, "1");
        EXPECT_EQ(k.transform, QD_Transform());
    }
}

TEST_F(ExportTest, ASharedShapeIsExportedOncePerReference)
{
    auto twin = MakeXformNode(Translate(30, 0, 0), c->child);
    Open(MakeScene({c, twin}));
    ASSERT_TRUE(RunAnswered("o rec", "s.rec"));
    ASSERT_EQ(RecordingPlugin::calls.size(), 2u);
    EXPECT_EQ(RecordingPlugin::calls[0].path, Export("s-0.rec"));
    EXPECT_EQ(RecordingPlugin::calls[1].path, Export("s-1.rec"));
    EXPECT_EQ(RecordingPlugin::calls[1].transform, Translate(29, -1, -1));
}

TEST_F(ExportTest, TheSelectionAloneIsExportedWithTheWholeScenesNumbering)
{
    g_editorGlobals.m_exportSel = 1;
    c->selected = true;
    Doc().NotifyChanged(QD_DocChange::Path);
    ASSERT_TRUE(RunAnswered("o rec", "s.rec"));
    ASSERT_EQ(RecordingPlugin::calls.size(), 1u);
    EXPECT_EQ(RecordingPlugin::calls[0].path, Export("s-0.rec"));
    EXPECT_EQ(RecordingPlugin::calls[0].transform, Translate(-6, -1, -1));

    // An open model: that model only, placed by the open path.
    RecordingPlugin::calls.clear();
    Doc().SetPath({Doc().m_path[0], a});
    ASSERT_TRUE(RunAnswered("o rec", "m.rec"));
    ASSERT_EQ(RecordingPlugin::calls.size(), 1u);
    EXPECT_EQ(RecordingPlugin::calls[0].path, Export("m-0-x.rec"));
    EXPECT_EQ(RecordingPlugin::calls[0].transform, QD_Transform::Multiply(Turned(10, 0, 0), Translate(-2, -1, -3)));
}

// Every file is known before any is written: when one exists the user is
// asked once, naming it; no writes nothing at all and brings the dialog back
// with the name chosen, in the format chosen.
TEST_F(ExportTest, FilesThatExistAreAskedAboutOnceBeforeAnythingIsWritten)
{
    const struct {
        std::vector<const char*> existing;
        const char* question;
    } rows[] = {
        {{"a-0-x.qb"}, "a-0-x.qb already exists in "},
        {{"a-2.qb"}, "a-2.qb already exists in "},
        {{"a-1.qb", "a-2.qb"}, "a-1.qb and a-2.qb already exist in "},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.question);
        std::filesystem::remove_all(Export(""));
        std::filesystem::create_directories(Export(""));
        for (const char* name : r.existing)
            WriteFileBytes(Export(name), std::string("old"));
        answers->asked.clear();
        answers->Push(OS_Answer::File(Export("a.qb")));
        answers->Push(OS_Answer::Button(2));
        EXPECT_FALSE(Run("o qb")); // the dialog that came back was closed
        ASSERT_EQ(answers->asked.size(), 3u);
        EXPECT_EQ(answers->asked[1].kind, OS_Question::YesNo);
        EXPECT_EQ(answers->asked[1].caption, "Export");
        const std::string replace = r.existing.size() == 1 ? ". Replace it?" : ". Replace them?";
        EXPECT_EQ(answers->asked[1].text, r.question + Export("") + replace);
        // The dialog again: the name chosen, its format alone, asking about
        // no file itself.
        const OS_Question& again = answers->asked[2];
        EXPECT_EQ(again.kind, OS_Question::SaveFile);
        EXPECT_EQ(again.dir, Export(""));
        EXPECT_EQ(again.fileName, "a.qb");
        ASSERT_EQ(again.filters.size(), 1u);
        EXPECT_EQ(again.filters[0].second, "*.qb");
        EXPECT_FALSE(again.askReplace);
        std::vector<std::string> kept(r.existing.begin(), r.existing.end());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(Exported(), kept);
        for (const char* name : r.existing)
            EXPECT_EQ(ReadFileBytes(Export(name)), "old");
    }

    // Yes: asked once, everything written. (The result naming each file goes
    // to the command bar, which this window lacks: the end-to-end cases read
    // it there.)
    answers->asked.clear();
    answers->Push(OS_Answer::File(Export("a.qb")));
    answers->Push(OS_Answer::Button(1));
    EXPECT_TRUE(Run("o qb"));
    ASSERT_EQ(answers->asked.size(), 2u); // the dialog, the question
    EXPECT_FALSE(answers->asked[0].askReplace);
    EXPECT_EQ(answers->asked[1].kind, OS_Question::YesNo);
    EXPECT_EQ(Exported(), (std::vector<std::string>{"a-0-x.qb", "a-1.qb", "a-2.qb"}));
    EXPECT_NE(ReadFileBytes(Export("a-1.qb")), "old");

    // The dialog that comes back after a no hands back the format chosen.
    std::filesystem::remove(Export("a-1.qb"));
    WriteFileBytes(Export("m-2.xraw"), std::string("old"));
    answers->Push(OS_Answer::File(Export("m"), 6));
    answers->Push(OS_Answer::Button(2));
    answers->Push(OS_Answer::File(Export("n.xraw")));
    EXPECT_TRUE(Run("o qb"));
    EXPECT_EQ(g_editorGlobals.m_exportFormat, "xraw");
    EXPECT_TRUE(std::filesystem::exists(Export("n-2.xraw")));
    EXPECT_EQ(ReadFileBytes(Export("m-2.xraw")), "old");
}

TEST_F(ExportTest, NodeNamesNeverLeadOutOfTheFolder)
{
    a->name = "../../evil";
    c->name = "a/b\\c:d*e?\"f<g>|\x01h";
    ASSERT_TRUE(RunAnswered("o qb", "n.qb"));
    EXPECT_EQ(Exported(), (std::vector<std::string>{"n-0-______evil.qb", "n-1.qb", "n-2-a_b_c_d_e__f_g___h.qb"}));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"cache", "export", "vox"}));
}

TEST_F(ExportTest, AFailedFileIsReportedAndTheRestAreWritten)
{
    a->name = "bad";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(RunAnswered("o rec", "f.rec"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] failed to export : " + Export("f-0-bad.rec") + "\n"), std::string::npos) << out;
    EXPECT_EQ(Exported(), (std::vector<std::string>{"f-1.rec", "f-2.rec"}));
    ASSERT_FALSE(answers->asked.empty());
    EXPECT_EQ(answers->asked.back().text,
              "f-0-bad.rec not exported: the format could not write it; exported f-1.rec and f-2.rec in " +
                  Export(""));

    // A folder that does not exist: named with the reason before anything
    // is asked or written, and the dialog goes back to the last folder that
    // worked.
    RecordingPlugin::calls.clear();
    answers->asked.clear();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(RunAnswered("o qb", "gone/g.qb"));
    const std::string gone = testing::internal::GetCapturedStdout();
    EXPECT_NE(gone.find("[Error] o : nothing was exported: the folder " + Export("gone/") + " does not exist\n"),
              std::string::npos)
        << gone;
    EXPECT_EQ(gone.find("failed to export"), std::string::npos) << gone;
    EXPECT_EQ(answers->asked.size(), 1u); // the dialog alone
    EXPECT_EQ(g_editorGlobals.m_exportFolder, Export(""));
}

// A plug-in that writes a set of two files, the model's and a part beside
// it; for a model named "half" it writes both, then fails on a third.
class SetPlugin : public QD_Plugin {
public:
    std::vector<std::string> ExportFiles(const std::string& path) const override { return {path, path + ".part"}; }
    bool ExportModel(const char* path, const char*, const QD_PaletteModel* model, const QD_Transform*) override
    {
        WriteFileBytes(path, std::string("new"));
        WriteFileBytes(std::string(path) + ".part", std::string("new part"));
        if (model->name != "half")
            return true;
        LogError("cannot write %s.third: No space left on device", path);
        return false;
    }
};

// A set is written whole or not at all: the files a failed shape's plug-in
// made are removed again; one it replaced cannot come back and is named.
// The other shapes' sets are written as before.
TEST_F(ExportTest, AFailedSetLeavesNoneOfTheFilesItMade)
{
    env->m_exportPlugins.Add("set", "two", "Sets", [] { return new SetPlugin; });
    a->name = "half";
    WriteFileBytes(Export("s-2.two"), std::string("old"));
    answers->Push(OS_Answer::File(Export("s.two")));
    answers->Push(OS_Answer::Button(1)); // replace s-2.two
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Run("o set"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Exported(), (std::vector<std::string>{"s-1.two", "s-1.two.part", "s-2.two", "s-2.two.part"}));
    EXPECT_EQ(answers->asked.back().text, "s-0-half.two not exported: cannot write s-0-half.two.third: No space left "
                                          "on device; exported s-1.two, s-1.two.part, s-2.two and s-2.two.part in " +
                                              Export(""));

    // Over a set that was there: its file is replaced, its part made; the
    // part goes again, the file is named.
    Open(MakeScene({a}));
    WriteFileBytes(Export("one.two"), std::string("old"));
    answers->asked.clear();
    answers->Push(OS_Answer::File(Export("one.two")));
    answers->Push(OS_Answer::Button(1));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Run("o set"));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(std::filesystem::exists(Export("one.two.part")));
    EXPECT_EQ(ReadFileBytes(Export("one.two")), "new");
    EXPECT_EQ(answers->asked.back().text, "one.two not exported: cannot write one.two.third: No space left on device; "
                                          "one.two in " +
                                              Export("") + " was replaced before the failure");
}

TEST_F(ExportTest, NothingToExportOrNoChoiceFails)
{
    EXPECT_FALSE(Run("o qb")); // cancelled
    Open(MakeScene({MakeGroup({})}));
    EXPECT_FALSE(RunAnswered("o qb", "e.qb"));
    EXPECT_TRUE(Exported().empty());
    // A filter index outside the list.
    Open(MakeScene({a}));
    EXPECT_FALSE(RunAnswered("o qb", "e.qb", 40));
    EXPECT_TRUE(Exported().empty());
}

TEST(SafeFileNamePart, Table)
{
    const std::pair<const char*, const char*> cases[] = {
        {"plain name", "plain name"}, {"../up", "___up"},     {"a..b", "a__b"},  {"...", "__."},
        {"a.b", "a.b"},               {"C:\\x", "C__x"},      {"t\tab", "t_ab"}, {"q\"<>|?*", "q______"},
        {"\x7f", "_"},                {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(SafeFileNamePart(in), want) << in;
}

} // namespace
