// Settings files through "o_comp" and "i_comp", with the dialogs answered by
// the scripted answer source: the text of each kind, each kind exported,
// changed and imported back, and the cases the import must get right (the
// materials' palette order and selection, camera slots out of range, blocks
// of other kinds, texts that need escapes, failed writes).

#include "io/component_commands.h"
#include "io/io_commands.h"
#include "io/settings_file.h"

#include "base/scratch_dir.h"
#include "editor/console_table.h"
#include "editor/editor_fixture.h"
#include "editor/recording_action.h"
#include "platform/answer_source.h"
#include "render/path_tracer.h"
#include "render/setting_keys.h"
#include "scene/palette.h"
#include "test_files.h"
#include "ui/view.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

// Each test gets an open scene, a window, a path tracer and scripted dialogs, so o_comp and i_comp
// run through the console as they would for a user. Export and Import queue the dialog's answer
// first and then run the command.
class SettingsFileTest : public EditorTest {
protected:
    SettingsFileTest()
    {
        // The globals outlive a single test, so a fresh object is assigned to drop the notes,
        // arguments, camera slots and selection left by the previous one. Its root is the scratch
        // directory, which keeps file access inside it.
        g_editorGlobals = QD_EditorGlobals(dir.Path().string() + "/");
        for (const char* sub : {"vox", "export"})
            std::filesystem::create_directory(dir.Path() / sub);
        answers = std::make_shared<OS_ScriptedAnswers>();
        OS_SetAnswerSource(answers);
        window = std::make_shared<UI_OrvWindow>();
        window->content = env.get();
        window->SetRoot(std::make_shared<UI_View>());
        env->m_window = window;
        tracer = std::make_shared<QD_PathTracer>();
        // The same tracer serves as path tracer and as render file, so what the commands read or
        // write through either pointer is what the tests see through tracer.
        env->m_pathTracer = tracer;
        env->m_renderFile = tracer;
        action = std::make_shared<RecordingAction>();
        // The recording action takes the place of the task, and its flags_ let a test read which
        // restart requests an import made.
        env->m_task = action;
        RegisterConsoleCommands(*env, {kIoCommands});
        auto scene = MakeScene({MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}))});
        scene->palette = std::make_shared<QD_Palette>();
        // The scene's path supplies the title that the export dialog proposes, "castle" here, and
        // its folder is where a light's file is looked up.
        scene->name = dir.File("vox/castle.vox");
        Open(scene);
    }
    ~SettingsFileTest() override
    {
        // The window holds a plain pointer to env while env holds a share of the window. Both
        // links are cut here, in the derived destructor, because env belongs to the base class and
        // is still alive at this point.
        window->content = nullptr;
        env->m_window.reset();
        // The answer source is set process-wide, so it is removed to keep a later test from being
        // answered by this script.
        OS_SetAnswerSource(nullptr);
    }

    bool Run(const std::string& line) { return env->RunCommandText(line, ""); }
    QD_EditorGlobals& G() { return g_editorGlobals; }
    // Goes through the current document, so it can be used only while a scene with a palette is
    // open; the constructor provides both.
    QD_Palette& Palette() { return *env->m_document.m_scene->palette; }
    QD_Material& Materials() { return *tracer->GetMaterials(); }

    // "o_comp <kind>" into export/<file>: the file's text ("<none>" when the
    // command failed).
    std::string Export(const std::string& kind, const std::string& file = "out.txt")
    {
        const std::string path = dir.File("export/" + file);
        answers->Push(OS_Answer::File(path));
        return Run("o_comp " + kind) ? ReadFileBytes(path) : std::string("<none>");
    }
    // "i_comp <kind>" of a file holding the text.
    bool Import(const std::string& kind, const std::string& text)
    {
        answers->Push(OS_Answer::File(dir.Write("export/in.txt", text)));
        return Run("i_comp " + kind);
    }

    ScratchDir dir;
    std::shared_ptr<OS_ScriptedAnswers> answers;
    std::shared_ptr<UI_OrvWindow> window;
    std::shared_ptr<QD_PathTracer> tracer;
    std::shared_ptr<RecordingAction> action;
    // Events pile up from the constructor onwards, so a test that counts them calls Clear right
    // before the import it is about.
    EventLog events;
};

// The blocks of a settings text: (name, entry lines) in order.
std::vector<std::pair<std::string, std::vector<std::string>>> Blocks(const std::string& text)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    size_t at = 0;
    while (at < text.size()) {
        // A last line without a newline gives npos: substr then takes the rest, and at is set to
        // the size so that the loop ends.
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        // A header needs at least one character before " : {". Entry lines keep their indentation,
        // which is why the expected lines in the tests start with four spaces; lines before the
        // first header are dropped.
        if (line.size() > 4 && line.compare(line.size() - 4, 4, " : {") == 0)
            out.push_back({line.substr(0, line.size() - 4), {}});
        else if (line != "}" && !out.empty())
            out.back().second.push_back(line);
    }
    return out;
}

TEST_F(SettingsFileTest, ExportProposesTheSceneTitleAndKindInTheExportFolder)
{
    const std::string text = Export("camera");
    ASSERT_EQ(answers->asked.size(), 1u);
    const OS_Question& q = answers->asked[0];
    EXPECT_EQ(q.kind, OS_Question::SaveFile);
    EXPECT_EQ(q.dir, dir.File("export/"));
    // The folder and the ".vox" are taken off the scene's path and the kind is added:
    // "vox/castle.vox" with "camera" gives "castle-camera.txt".
    EXPECT_EQ(q.fileName, "castle-camera.txt");
    ASSERT_EQ(q.filters.size(), 1u);
    EXPECT_EQ(q.filters[0].first, "Setting (*.txt)");
    EXPECT_EQ(q.filters[0].second, "*.txt");
    EXPECT_NE(text, "<none>");

    env->m_document.m_scene->name.clear();
    Export("render");
    EXPECT_EQ(answers->asked.back().fileName, "untitled-render.txt");

    // Cancelled: no file, failure; without a window nothing is asked.
    EXPECT_FALSE(Run("o_comp note"));
    env->m_window.reset();
    EXPECT_FALSE(Run("o_comp note"));
    EXPECT_FALSE(Run("i_comp note"));
    // Three questions in all: the camera export, the render export and the cancelled note export.
    // The two runs without a window added none.
    EXPECT_EQ(answers->asked.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("export/untitled-note.txt")));
}

TEST_F(SettingsFileTest, TheTextOfEachKind)
{
    // Notes: one block of 32 entries without key, empty ones as two quotes.
    G().m_notes[0].clear();
    G().m_notes[1] = "wall";
    // Notes have no key, so a note's place in the block is its number. Empty ones must be written
    // too, or "wall" would move from note 1 to note 0 on import.
    std::string notes = "note : {\n    ''\n    'wall'\n";
    for (int i = 2; i < 32; ++i)
        notes += "    ''\n";
    EXPECT_EQ(WriteSettingsText(*env, "note"), notes + "}\n");

    // Shader arguments: the leading run of records in use, "%f".
    for (int i : {0, 1, 2, 4})
        G().m_xsArgs[i].index = i;
    // Records 0, 1, 2 and 4 are marked in use, leaving a gap at 3. The run ends at the gap, so
    // three values are written and record 4 is left out.
    G().m_xsArgs[0].value = 0.5f;
    G().m_xsArgs[1].value = 1;
    G().m_xsArgs[2].value = -2.25f;
    EXPECT_EQ(WriteSettingsText(*env, "arg"), "arg : {\n    '0.500000'\n    '1.000000'\n    '-2.250000'\n}\n");
    // A negative index marks a record as unused. With the first one unused the leading run is
    // empty, and not even an empty block is written.
    G().m_xsArgs[0].index = -1;
    EXPECT_EQ(WriteSettingsText(*env, "arg"), "");

    // Camera: ten blocks, each starting with its slot.
    const auto cameras = Blocks(WriteSettingsText(*env, "camera"));
    ASSERT_EQ(cameras.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(cameras[size_t(i)].first, "camera");
        ASSERT_FALSE(cameras[size_t(i)].second.empty());
        EXPECT_EQ(cameras[size_t(i)].second[0], "    _id = '" + std::to_string(i) + "'");
    }

    // Render: one block per settings group, in the tracer's order.
    std::vector<QD_VoxPairs> groups;
    tracer->WriteSettings(groups);
    const auto render = Blocks(WriteSettingsText(*env, "render"));
    ASSERT_EQ(render.size(), groups.size());
    EXPECT_EQ(render[0].second[0], "    _type = '_bounce'");
    // The entry count of the first block must equal the tracer's own pair count, so a pair lost or
    // doubled by the writer would show.
    EXPECT_EQ(render[0].second.size(), groups[0].size());

    // Materials: positions 1..255 under the colour shown there, then 256.
    for (int i = 0; i < 256; ++i)
        Palette().inverseMap[size_t(i)] = uint8_t(i == 0 ? 0 : 256 - i);
    // The map is reversed: position 1 shows colour 255 and position 255 shows colour 1. Blocks
    // follow the positions, so index 0 holds id 255 and index 254 holds id 1, while the last block
    // keeps 256 unmapped.
    const auto mtl = Blocks(WriteSettingsText(*env, "mtl"));
    ASSERT_EQ(mtl.size(), 256u);
    EXPECT_EQ(mtl[0].second[0], "    _id = '255'");
    EXPECT_EQ(mtl[254].second[0], "    _id = '1'");
    EXPECT_EQ(mtl[255].second[0], "    _id = '256'");

    // The writer's kind is exact; other names give an empty file.
    EXPECT_EQ(Export("Render"), "");
    EXPECT_EQ(Export("xyz"), "");
}

// Each kind: a state, exported; another state; the file imported: the first
// state again.
TEST_F(SettingsFileTest, EachKindExportedChangedAndImportedBackIsRestored)
{
    // state() flattens everything the kind covers into one string, so the comparison also catches
    // an import that disturbs entries the test never set.
    struct Kind {
        const char* name;
        std::function<void(int)> set;   // a state numbered 1 or 2
        std::function<std::string()> state;
    };
    // The lambdas copy this pointer into g_editorGlobals, so it holds only while the camera slots
    // stay where they are.
    R_OrbitCamera* slots = G().m_cameraSlots;
    const Kind kinds[] = {
        {"render",
         [this](int n) {
             tracer->pt_fov = 30.0f + float(n);
             tracer->pt_bounce_d = 2 + n;
             tracer->pt_sky_col = LRV_RGBA8(uint8_t(10 * n), 20, 30, 255);
         },
         [this] {
             std::vector<QD_VoxPairs> g;
             tracer->WriteSettings(g);
             std::string s;
             for (const auto& b : g)
                 for (const auto& [k, v] : b)
                     s += k + "=" + v + ";";
             return s;
         }},
        {"camera",
         [slots](int n) {
             // An inner slot and the last one are changed, each with different fields, so a reader
             // that mixed up slots or stopped before slot 9 would fail.
             slots[3].SetMode(n == 1 ? 2 : 0);
             slots[3].fov = 20.0f * float(n);
             slots[9].radius = 50.0f * float(n);
         },
         [slots] {
             std::string s;
             for (int i = 0; i < 10; ++i) {
                 QD_VoxPairs p;
                 slots[i].Save(p);
                 for (const auto& [k, v] : p)
                     s += k + "=" + v + ";";
             }
             return s;
         }},
        {"mtl",
         [this](int n) {
             Materials()[7].type = n;
             Materials()[7].params[kMtlRough] = 0.1f * float(n);
             // Entry 256 lies beyond the 255 palette positions and is written by its own step, so
             // it is tested alongside an ordinary entry.
             Materials()[256].params[kMtlEmit] = float(n);
         },
         [this] {
             std::string s;
             for (int i = 1; i <= 256; ++i) {
                 QD_VoxPairs p;
                 WriteMaterialDict(Materials()[i], p);
                 for (const auto& [k, v] : p)
                     s += k + "=" + v + ";";
             }
             return s;
         }},
        {"note",
         [this](int n) {
             // The note holds both kinds of quote, a newline and a final backslash. Unescaped,
             // that backslash would stand right before the closing quote and change where the text
             // ends.
             G().m_notes[0] = n == 1 ? "it's a \"wall\"\nsecond line\\" : "";
             G().m_notes[31] = "last " + std::to_string(n);
         },
         [this] {
             std::string s;
             for (const std::string& note : G().m_notes)
                 s += note + ";";
             return s;
         }},
        {"arg",
         [this](int n) {
             for (int i = 0; i < 3; ++i) {
                 G().m_xsArgs[i].index = i;
                 // State 1 gives 0.25, 0.5 and 0.75, state 2 gives 0.5, 0.75 and 1.0. These are
                 // exact in binary and in "%f", so the string comparison needs no tolerance.
                 G().m_xsArgs[i].value = 0.25f * float(n + i);
             }
         },
         [this] {
             std::string s;
             for (const QD_XsArg& a : G().m_xsArgs)
                 s += std::to_string(a.value) + ";";
             return s;
         }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        k.set(1);
        const std::string first = k.state();
        const std::string text = Export(k.name);
        k.set(2);
        // Without a real difference between the two states, the last check would pass even if the
        // import did nothing.
        ASSERT_NE(k.state(), first);
        ASSERT_TRUE(Import(k.name, text));
        EXPECT_EQ(k.state(), first) << text;
    }
}

TEST_F(SettingsFileTest, NotesAndArgumentsComeFromTheirOwnBlock)
{
    G().m_xsArgs[0].index = 0;
    G().m_xsArgs[1].index = 1;
    // One text holds three kinds, and each import below must pick its own block and pass over the
    // others.
    const std::string text = "render : { _type = '_env'  _mode = '1' }\n"
                             "arg : { '0.75'  'x' }\n"
                             "note : { 'first'  'second' }\n";
    G().m_notes[5] = "old";
    events.Clear();
    ASSERT_TRUE(Import("note", text));
    EXPECT_EQ(G().m_notes[0], "first");
    EXPECT_EQ(G().m_notes[1], "second");
    EXPECT_EQ(G().m_notes[5], ""); // beyond the block's entries
    // One event for the whole block, not one for each of the changed notes.
    EXPECT_EQ(events.Count(QD_EventKind::Palette, QD_PaletteChange::Notes), 1);

    G().m_xsArgs[2].value = 9; // not in use: becomes 0
    // The reader ignores the case of the kind, so "ARG" finds the "arg" block. The writer does
    // not: "Render" gives an empty file.
    ASSERT_TRUE(Import("ARG", text));
    EXPECT_FLOAT_EQ(G().m_xsArgs[0].value, 0.75f);
    EXPECT_FLOAT_EQ(G().m_xsArgs[1].value, 0.0f); // malformed
    EXPECT_FLOAT_EQ(G().m_xsArgs[2].value, 0.0f);
}

TEST_F(SettingsFileTest, ShaderArgumentsGoThroughTheirSettings)
{
    // Registering the settings gives each argument a setting that the imported value passes
    // through, and the range is applied there.
    QD_RegisterSettings(*env);
    QD_XsArg& arg = G().m_xsArgs[0];
    arg.index = 0;
    arg.rangeMin = 0;
    arg.rangeMax = 1;
    arg.format = 2;
    ASSERT_TRUE(Import("arg", "arg : { '5' }"));
    EXPECT_FLOAT_EQ(arg.value, 1.0f); // held to the argument's range by its setting
    // A number too large for the type counts as malformed and becomes 0. It is not held to the
    // upper limit, which would give 1.
    ASSERT_TRUE(Import("arg", "arg : { '1e999' }"));
    EXPECT_FLOAT_EQ(arg.value, 0.0f);
}

TEST_F(SettingsFileTest, MaterialAndRenderImportsLeaveTheDocumentModified)
{
    const std::string mtl = WriteSettingsText(*env, "mtl"), render = WriteSettingsText(*env, "render");
    struct Case {
        const char* kind;
        // Refers to the two strings above, which outlive the loop. Both were written before the
        // first import, so each case reads back the state the test started with.
        const std::string& text;
        int ptArgument;
    };
    for (const Case& c : {Case{"mtl", mtl, 0}, Case{"render", render, 1}}) {
        SCOPED_TRACE(c.kind);
        // Cleaned for each case, since the modified mark left by the material import would
        // otherwise let the render case pass unearned.
        env->m_history.MarkClean();
        action->flags_.clear();
        events.Clear();
        ASSERT_TRUE(Import(c.kind, c.text));
        EXPECT_TRUE(env->m_history.IsModified());
        // Comparing the whole vector demands exactly one restart request, not merely that one
        // occurred.
        EXPECT_EQ(action->flags_, std::vector<int>{RenderRestartFlag::RESTART});
        EXPECT_EQ(events.Count(QD_EventKind::PathTrace, c.ptArgument), 1);
    }
    // The other kinds leave the mark alone.
    env->m_history.MarkClean();
    ASSERT_TRUE(Import("camera", WriteSettingsText(*env, "camera")));
    ASSERT_TRUE(Import("note", WriteSettingsText(*env, "note")));
    EXPECT_FALSE(env->m_history.IsModified());
}

TEST_F(SettingsFileTest, MaterialImportFollowsThePaletteOrderAndSelection)
{
    for (int i = 1; i < 256; ++i)
        Palette().inverseMap[size_t(i)] = uint8_t(i == 3 ? 5 : i == 5 ? 3 : i);
    // Entries 9 and 200 get a type and no block in the text, so that their return to 0 proves the
    // reset.
    Materials()[9].type = 3;
    Materials()[200].type = 4;
    // Positions 3 and 5 are swapped, so id 5 means position 3. The block with id 'five' is not a
    // number and is skipped: no entry takes its type.
    const std::string only5 = "mtl : { _id = '5'  _type = '_metal' }\n"
                              "mtl : { _id = 'five'  _type = '_glass' }\n"
                              "mtl : { _id = '256'  _type = '_metal' }\n";
    ASSERT_TRUE(Import("mtl", only5));
    EXPECT_EQ(Materials()[3].type, 3);  // the position showing colour 5
    EXPECT_EQ(Materials()[5].type, 0);  // every other entry back to the default
    EXPECT_EQ(Materials()[9].type, 0);
    EXPECT_EQ(Materials()[200].type, 0);
    EXPECT_EQ(Materials()[256].type, 3);

    // With import_pal_sel only the selected entries (and 256) change.
    Materials()[9].type = 4;
    Materials()[256].type = 0;
    G().m_importPalSel = 1;
    G().m_paletteSelection = {3, 7};
    // Id 7 goes to position 7, and id 5 to position 3 through the swap; both are selected. Entry 9
    // is not, so it keeps type 4 where the import without the flag reset it to 0.
    ASSERT_TRUE(Import("mtl", "mtl : { _id = '7'  _type = '_glass' }\nmtl : { _id = '5'  _type = '_blend' }\n"));
    EXPECT_EQ(Materials()[3].type, 2);
    EXPECT_EQ(Materials()[7].type, 4);
    EXPECT_EQ(Materials()[9].type, 4);
    EXPECT_EQ(Materials()[256].type, 0);
}

TEST_F(SettingsFileTest, CameraSlotsOutsideZeroToNineAreIgnored)
{
    const float fov[3] = {G().m_cameraSlots[0].fov, G().m_cameraSlots[9].fov, 0};
    // The valid block comes last, so the test also shows that a slot out of range drops only its
    // own block and the reading goes on.
    ASSERT_TRUE(Import("camera", "camera : { _id = '10'  _fov = '33' }\ncamera : { _id = '-1'  _fov = '33' }\n"
                                 "camera : { _id = '9'  _fov = '44' }\n"));
    EXPECT_FLOAT_EQ(G().m_cameraSlots[0].fov, fov[0]);
    EXPECT_FLOAT_EQ(G().m_cameraSlots[9].fov, 44.0f);
    // Confirms that slot 9 did not hold 44 beforehand, so the value checked above came from the
    // import.
    EXPECT_NE(fov[1], 44.0f);
}

TEST_F(SettingsFileTest, ImportsThatFindNothingChangeNothing)
{
    G().m_notes[0] = "kept";
    const std::string before = WriteSettingsText(*env, "render");
    // Finding nothing to import is not a failure: the command returns true here, for an unknown
    // kind, for text that does not parse and for an unknown _type. Only the text that does not
    // parse is checked for an error message.
    EXPECT_TRUE(Import("note", "camera : { _id = '1' }"));        // no block of the kind
    EXPECT_TRUE(Import("xyz", "xyz : { 'a' }"));                  // not a kind
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Import("note", "note : { 'a' "));                 // does not parse
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[Error]"), std::string::npos);
    EXPECT_TRUE(Import("render", "render : { _type = '_nothing'  _fov = '1' }"));
    EXPECT_EQ(G().m_notes[0], "kept");
    EXPECT_EQ(WriteSettingsText(*env, "render"), before);

    // The reader needs one name; a missing file fails.
    EXPECT_FALSE(Run("i_comp \"note\""));
    EXPECT_FALSE(Run("i_comp"));
    answers->Push(OS_Answer::File(dir.File("export/missing.txt")));
    EXPECT_FALSE(Run("i_comp note"));
}

TEST_F(SettingsFileTest, TheLightOfImportedRenderSettingsIsTheLightCommandsData)
{
    // A light name holding console text, and a file of that name beside the
    // scene: the light command receives the name whole and refuses the file
    // (no image plug-in for it); nothing else runs.
    const std::string crafted = "x]] | del | dup | o_comp note";
    // The file has to exist under the full odd name so that the light command gets as far as
    // choosing a plug-in. Its message then repeats the path, which shows that the name arrived in
    // one piece.
    WriteFileBytes(dir.File("vox/" + crafted), std::string("not a picture"));
    // The scene is otherwise only a name in memory. Writing it to disk gives the existence check
    // below something that a stray command could have removed.
    WriteFileBytes(env->m_document.m_scene->name, std::string("scene"));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Import("render", "render : { _type = '_ibl'  _path = '" + crafted + "' }"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] failed to load the plugin : " + dir.File("vox/" + crafted) + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(env->m_document.m_scene->name, dir.File("vox/castle.vox"));
    EXPECT_TRUE(std::filesystem::exists(dir.File("vox/castle.vox")));
    // Had the "o_comp note" inside the name been run, it would have opened a save dialog and made
    // this 2.
    EXPECT_EQ(answers->asked.size(), 1u); // only the import's own dialog

    // A path with folders keeps its file name only; an empty one loads nothing.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Import("render", "render : { _type = '_ibl'  _path = '' }"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(tracer->m_iblPath, "");
}

TEST_F(SettingsFileTest, AFailedWriteFailsAndKeepsTheOldFile)
{
    const std::string path = dir.Write("export/old.txt", "last good file");
    testing::internal::CaptureStdout();
    // Starts as true, so the check below passes only if the command ran and returned false.
    bool ok = true;
    {
        // Ten camera blocks need at least 27 bytes each for the header, the _id line and the
        // closing brace, so 270 in all, and the write must run into the limit of 64. The block
        // ends the limit's lifetime before the files are read back.
        FileSizeLimit limit(64);
        // If the limit could not be set, the write would succeed and the test would prove nothing,
        // so it stops here.
        ASSERT_TRUE(limit.IsSet());
        answers->Push(OS_Answer::File(path));
        ok = Run("o_comp camera");
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_NE(out.find("[Error] failed to write : " + path), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(path), "last good file");
    // The old file must be the only entry in the folder: a failed write leaves no partial or
    // temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("export")), {}), 1);

    // The export does not create missing folders; it fails.
    EXPECT_EQ(Export("note", "no/such/folder.txt"), "<none>");
}

} // namespace

TEST_F(SettingsFileTest, MaterialNumbersBeyondFloatWriteWhatReadsBack)
{
    // Infinity and NaN have no plain decimal form. 3e38 is finite but near the float limit of
    // about 3.4e38, so even doubling it overflows.
    const float hostile[] = {INFINITY, std::nanf(""), 3e38f};
    for (int param : {kMtlD, kMtlFlux, kMtlSp, kMtlRi})
        for (float h : hostile) {
            const std::string name = std::string(QD_MaterialParamKeys[param]) + " " + std::to_string(h);
            Materials().SetDefaults();
            Materials()[7].params[param] = h;
            qd_mtl_t want = Materials()[7];
            // The expectation comes from ValidateMaterial and not from fixed numbers: what is read
            // back must equal the material after validation, whatever range each parameter has.
            ValidateMaterial(want, 7);
            const std::string text = WriteSettingsText(*env, "mtl");
            // The search covers the whole text, keys and type names included, so a new name
            // containing "inf" or "nan" would fail here with sound numbers.
            EXPECT_EQ(text.find("inf"), std::string::npos) << name;
            EXPECT_EQ(text.find("nan"), std::string::npos) << name;
            // The defaults are restored before reading, so the extreme value still in memory
            // cannot pass for a value that was read.
            Materials().SetDefaults();
            ReadSettingsText(*env, "mtl", text.c_str());
            // All parameters are compared, not only the one that was set, so an extreme value that
            // upset its neighbours in the text would be noticed.
            for (int k = 0; k < kMtlParamCount; ++k)
                EXPECT_FLOAT_EQ(Materials()[7].params[k], want.params[k]) << name << ": " << QD_MaterialParamKeys[k];
        }
}
