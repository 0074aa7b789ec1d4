// "i" and "i_model" through console lines: files written by our own
// plug-ins and scene writer come back as nodes or as the open model, with
// their names, places, layers and colours; failures print only the lines of
// the reader, plug-in or registry and record nothing.

#include "io/import_commands.h"

#include "io_command_fixture.h"

#include "base/file_path.h"
#include "base/image.h"
#include "base/png.h"
#include "scene/layer.h"
#include "scene/palette.h"
#include "scene/palette_model.h"
#include "scene/vox_file.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

// Colour i is (i, 255 - i, 7i mod 256), all distinct.
std::shared_ptr<QD_Palette> DistinctPalette()
{
    auto p = std::make_shared<QD_Palette>();
    for (int i = 1; i < 256; ++i)
        p->colours[size_t(i)] = LRV_RGBA8(uint8_t(i), uint8_t(255 - i), uint8_t((7 * i) & 255), 255);
    return p;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

std::vector<uint32_t> Sorted(const QD_Model& m)
{
    std::vector<uint32_t> v(m.voxels.begin(), m.voxels.end());
    std::sort(v.begin(), v.end());
    return v;
}

class ImportTest : public IoCommandTest {
protected:
    ImportTest()
    {
        // Two shapes: a scene of one shape would open it.
        first = MakeShape(MakeModel(LRV_Vec3i(6, 6, 6), {{0, 0, 0}, {5, 4, 3}}, 9));
        auto scene = MakeScene({first, MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{1, 1, 1}}, 9))});
        scene->palette = DistinctPalette();
        Open(scene);
        Doc().m_layer = Doc().m_scene->layers[5];
    }

    QD_GroupNode& Root() { return GroupOf(Doc().m_scene->root); }
    const QD_Palette& Palette() { return *Doc().m_scene->palette; }

    // A model file written by the plug-in of the key.
    std::string WriteModel(const std::string& key, const std::string& name, LRV_Vec3i size,
                           std::initializer_list<std::array<int, 4>> voxels, const QD_Palette* palette = nullptr)
    {
        QD_PaletteModel m;
        m.model.Reset(size);
        for (const auto& v : voxels)
            m.model.voxels.Push(PackVoxel(v[0], v[1], v[2], v[3]));
        m.palette.Assign(palette ? *palette : Palette());
        const std::string path = dir.File(name);
        const QD_Transform t;
        EXPECT_TRUE(env->m_exportPlugins.Create(key)->ExportModel(path.c_str(), "0", &m, &t)) << path;
        return path;
    }

    // Runs a line and returns what it printed.
    std::string Printed(const std::string& line, bool& result)
    {
        testing::internal::CaptureStdout();
        result = Run(line);
        return testing::internal::GetCapturedStdout();
    }

    void OpenFirst() { Doc().SetPath({Doc().m_path[0], first}); }

    std::shared_ptr<QD_XformNode> first;
};

// Each line: the result, the lines printed (each "[Log: m-s] " prefix
// removed), and nothing recorded on failure.
TEST_F(ImportTest, ResultsAndPrintedLines)
{
    const std::string xraw = WriteModel("xraw", "a.xraw", LRV_Vec3i(2, 2, 2), {{0, 0, 0, 3}});
    const std::string upperQb = WriteModel("qb", "x.QB", LRV_Vec3i(2, 2, 2), {{0, 0, 0, 3}});
    const std::string missing = dir.File("missing.xraw");
    const std::string text = dir.Write("notes.txt", "hello");
    // A file name with a line break: the command line holds it escaped, the
    // log line prints it escaped.
    const std::string broken = WriteModel("xraw", "two\nlines.xraw", LRV_Vec3i(2, 2, 2), {{0, 0, 0, 3}});
    const std::string brokenInLine = dir.File("two\\nlines.xraw");
    struct Case {
        std::string line;
        bool modelOpen;
        bool result;
        std::vector<std::string> lines;
    } cases[] = {
        {"i '" + xraw + "'", false, true, {"import : " + xraw}},
        // What could not be read is said with the file and the reason, by
        // each reader that tried it (the command bar shows the line once).
        {"i '" + missing + "'", false, false,
         {"import : " + missing, "[Error] cannot read " + missing + ": No such file or directory",
          "[Error] cannot read " + missing + ": No such file or directory"}},
        {"i '" + upperQb + "'", false, false,
         {"import : " + upperQb, "[Error] failed to load plugin : QB",
          "[Error] cannot read " + upperQb + ": this program reads no \".QB\" files"}},
        {"i '" + text + "'", false, false,
         {"import : " + text, "[Error] failed to load plugin : txt",
          "[Error] cannot read " + text + ": this program reads no \".txt\" files"}},
        {"i \"" + brokenInLine + "\"", false, true, {"import : " + brokenInLine}},
        {"i '<drop>'", false, false, {"[Error] i : no file was dropped"}},
        // A bare word is no path: the line is refused, nothing is asked.
        {"i bare.xraw", false, false, {"[Error] i : path must be quoted text, not 'bare.xraw'"}},
        {"i_model '" + xraw + "'", false, false, {"[Error] i_model : no model is open; open the selected one with Edit"}},
        {"i_model '" + xraw + "'", true, true, {"import : " + xraw}},
        {"i_model '" + upperQb + "'", true, false,
         {"import : " + upperQb, "[Error] failed to load plugin : QB",
          "[Error] cannot read " + upperQb + ": this program reads no \".QB\" files"}},
        {"i_model '" + missing + "'", true, false,
         {"import : " + missing, "[Error] cannot read " + missing + ": No such file or directory",
          "[Error] cannot read " + missing + ": No such file or directory"}},
        {"i_model '<drop>'", true, false, {"[Error] i_model : no file was dropped"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        Open(Doc().m_scene);
        if (k.modelOpen)
            OpenFirst();
        bool result = false;
        const std::string out = Printed(k.line, result);
        EXPECT_EQ(result, k.result);
        std::vector<std::string> lines;
        for (std::string line : SplitLines(out)) {
            if (line.starts_with("[Log: "))
                line = line.substr(line.find("] ") + 2);
            if (!line.starts_with("[Warn] "))
                lines.push_back(line);
        }
        EXPECT_EQ(lines, k.lines) << out;
        EXPECT_EQ(env->m_history.undo.size(), k.result ? 1u : 0u);
    }
}

TEST_F(ImportTest, AModelFileBecomesASelectedNodeStandingOnTheFloor)
{
    const std::string path = WriteModel("xraw", "tower.xraw", LRV_Vec3i(3, 4, 7), {{0, 0, 0, 3}, {2, 3, 6, 200}});
    first->selected = true;
    Doc().NotifyChanged(QD_DocChange::Path);
    ASSERT_TRUE(Run("i '" + path + "'"));
    ASSERT_EQ(Root().children.size(), 3u);
    const auto x = Root().children[0];
    EXPECT_EQ(x->name, "tower");
    EXPECT_EQ(x->transform.t[0], 0);
    EXPECT_EQ(x->transform.t[1], 0);
    EXPECT_EQ(x->transform.t[2], 3); // size z 7, halved and rounded down
    EXPECT_EQ(x->layer, Doc().m_scene->layers[5]);
    ASSERT_TRUE(IsShapeNode(x->child.get()));
    const QD_ShapeModel& m = *ShapeOf(x).model;
    EXPECT_EQ(m.size, LRV_Vec3i(3, 4, 7));
    EXPECT_EQ(Sorted(m), (std::vector<uint32_t>{PackVoxel(0, 0, 0, 3), PackVoxel(2, 3, 6, 200)}));
    EXPECT_TRUE(x->selected);
    EXPECT_FALSE(first->selected);

    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Root().children.size(), 2u);
    EXPECT_TRUE(first->selected);
    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_EQ(Root().children[0], x);
}

TEST_F(ImportTest, NamesAreTrimmedAndCutAfterSixtyFourCharacters)
{
    std::string title = " ";
    for (int i = 0; i < 70; ++i)
        title += "\xc3\xa9"; // two bytes, one character
    const std::string path = WriteModel("qb", title + ".qb", LRV_Vec3i(2, 2, 2), {{1, 1, 1, 4}});
    ASSERT_TRUE(Run("i [[" + path + "]]"));
    std::string want;
    for (int i = 0; i < 64; ++i)
        want += "\xc3\xa9";
    EXPECT_EQ(Root().children[0]->name, want);
}

TEST_F(ImportTest, ASceneFileBringsItsNodesWithLayersByIndex)
{
    // A scene of 32 layers: a shape on layer 20, a group on layer 3 whose
    // child has no layer.
    auto a = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{1, 1, 1}}, 4), Translate(5, 0, 0));
    auto inner = MakeShape(MakeModel(LRV_Vec3i(3, 3, 3), {{0, 1, 2}}, 6));
    auto b = MakeGroup({inner}, Translate(0, 7, 0));
    a->name = "a";
    b->name = "b";
    auto scene = MakeScene({a, b});
    scene->ResetLayers(32);
    scene->palette = DistinctPalette();
    a->layer = scene->layers[20];
    b->layer = scene->layers[3];
    inner->layer = nullptr;
    const std::string path = dir.File("X.VOX");
    ASSERT_TRUE(WriteVoxFile(path, *scene, QD_VoxEditorState(), -1));

    ASSERT_TRUE(Run("i '" + path + "'"));
    ASSERT_EQ(Root().children.size(), 4u);
    const auto ia = Root().children[0];
    const auto ib = Root().children[1];
    EXPECT_EQ(ia->name, "a");
    EXPECT_EQ(ib->name, "b");
    EXPECT_EQ(ia->layer, Doc().m_scene->layers[5]); // 20 does not exist here: the current layer
    EXPECT_EQ(ib->layer, Doc().m_scene->layers[3]);
    EXPECT_EQ(GroupOf(ib).children[0]->layer, nullptr);
    EXPECT_EQ(ia->transform.t[0], 5);
    EXPECT_EQ(ib->transform.t[1], 7);
    EXPECT_EQ(Sorted(*ShapeOf(ia).model), (std::vector<uint32_t>{PackVoxel(1, 1, 1, 4)}));
    EXPECT_TRUE(ia->selected && ib->selected);
}

TEST_F(ImportTest, SceneColoursMoveIntoTheOpenPalette)
{
    // The file's palette shows its colours in another order than the scene:
    // colour 4 of the file sits where the open scene shows colour 8.
    auto filePalette = DistinctPalette();
    std::swap(filePalette->colours[4], filePalette->colours[8]);
    auto a = MakeShape(MakeModel(LRV_Vec3i(2, 2, 2), {{1, 1, 1}}, 4));
    auto scene = MakeScene({a});
    scene->palette = filePalette;
    const std::string path = dir.File("swapped.vox");
    ASSERT_TRUE(WriteVoxFile(path, *scene, QD_VoxEditorState(), -1));

    // Matching: colour 4 of the file is colour 8 of the scene.
    ASSERT_TRUE(Run("i '" + path + "'"));
    EXPECT_EQ(VoxelColour(ShapeOf(Root().children[0]).model->voxels[0]), 8);
    // Without matching the index (the display position) is kept.
    g_editorGlobals.m_importMatch = 0;
    ASSERT_TRUE(Run("i '" + path + "'"));
    EXPECT_EQ(VoxelColour(ShapeOf(Root().children[0]).model->voxels[0]), 4);
}

TEST_F(ImportTest, RawVolumeColoursFollowImportMatch)
{
    // The file's colours 1..255 are those of the scene shifted by one index.
    QD_Palette shifted;
    for (int i = 1; i < 255; ++i)
        shifted.colours[size_t(i)] = Palette().colours[size_t(i + 1)];
    const std::string path = WriteModel("xraw", "shift.xraw", LRV_Vec3i(2, 2, 2), {{0, 0, 0, 10}}, &shifted);
    g_editorGlobals.m_importMatch = 0;
    ASSERT_TRUE(Run("i '" + path + "'"));
    EXPECT_EQ(VoxelColour(ShapeOf(Root().children[0]).model->voxels[0]), 10);
    g_editorGlobals.m_importMatch = 1;
    ASSERT_TRUE(Run("i '" + path + "'"));
    EXPECT_EQ(VoxelColour(ShapeOf(Root().children[0]).model->voxels[0]), 11);
}

TEST_F(ImportTest, MeshesFillTheOpenModelsBoxOrTheNewModelSize)
{
    const std::string obj = QD_TEST_DATA_DIR "/long_box.obj";
    ASSERT_TRUE(Run("i '" + obj + "'"));
    EXPECT_EQ(ShapeOf(Root().children[0]).model->size, LRV_Vec3i(40, 40, 40));
    EXPECT_EQ(ShapeOf(Root().children[0]).model->GetBounds().max[0], 40);

    // With a model open: its size; the model is left and the node goes
    // into its group.
    OpenFirst();
    ASSERT_TRUE(Run("i '" + obj + "'"));
    EXPECT_EQ(Doc().m_path.size(), 1u);
    EXPECT_EQ(Root().children.size(), 4u);
    EXPECT_EQ(ShapeOf(Root().children[0]).model->size, LRV_Vec3i(6, 6, 6));
    // Undo opens the model again.
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Doc().m_path.size(), 2u);
    EXPECT_EQ(Root().children.size(), 3u);
    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_EQ(Doc().m_path.size(), 1u);
    EXPECT_EQ(Root().children.size(), 4u);
}

TEST_F(ImportTest, APictureStandsUpOneVoxelThick)
{
    LRV_Image image;
    image.Reset(5, 3, LRV_IMAGE_RGBA8);
    int opaque = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            uint8_t* p = image.Row(y) + 4 * x;
            const LRV_RGBA8 c = Palette().colours[size_t(1 + x + 5 * y)];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = (x + y) % 2 ? 255 : 0;
            opaque += p[3] != 0;
        }
    const std::string path = dir.File("sign.png");
    ASSERT_TRUE(WritePNG(path.c_str(), image));
    ASSERT_TRUE(Run("i '" + path + "'"));
    const QD_ShapeModel& m = *ShapeOf(Root().children[0]).model;
    EXPECT_EQ(m.size[1], 1);
    EXPECT_EQ(m.voxels.count, opaque);
}

TEST_F(ImportTest, DroppedFilesAreImportedInOrderAndAFailureDoesNotStopTheRest)
{
    const std::string a = WriteModel("xraw", "a.xraw", LRV_Vec3i(2, 2, 2), {{0, 0, 0, 3}});
    const std::string b = WriteModel("vox", "b.vox", LRV_Vec3i(2, 2, 2), {{1, 1, 1, 5}});
    env->m_clipboard.Put(std::vector<FilePath>{FilePath(a), FilePath(dir.File("gone.qb")), FilePath(b)});
    ASSERT_TRUE(Run("i [[<drop>]]"));
    ASSERT_EQ(Root().children.size(), 4u);
    EXPECT_EQ(Root().children[0]->name, "a");
    // The single-model ".vox" file goes through the scene reader: its one
    // model, unnamed.
    EXPECT_EQ(Sorted(*ShapeOf(Root().children[1]).model), (std::vector<uint32_t>{PackVoxel(1, 1, 1, 5)}));
    EXPECT_EQ(env->m_history.undo.size(), 1u);
}

TEST_F(ImportTest, WithoutAPathTheOpenDialogAsks)
{
    const std::string a = WriteModel("xraw", "a.xraw", LRV_Vec3i(2, 2, 2), {{0, 0, 0, 3}});
    answers->Push(OS_Answer::File(a));
    ASSERT_TRUE(Run("i"));
    ASSERT_EQ(answers->asked.size(), 1u);
    const OS_Question& q = answers->asked[0];
    EXPECT_EQ(q.kind, OS_Question::OpenFile);
    EXPECT_EQ(q.dir, dir.File("vox/"));
    const std::vector<std::pair<std::string, std::string>> filters = {
        {"All Files (*.*)", "*.*"},          {"Quadrell/Slab6 (*.vox)", "*.vox"}, {"Alias Wavefront (*.obj)", "*.obj"},
        {"Raw Volume (*.xraw)", "*.xraw"}, {"Qubicle Binary (*.qb)", "*.qb"},    {"PNG (*.png)", "*.png"}};
    EXPECT_EQ(q.filters, filters);
    // The folder of the chosen file is remembered.
    EXPECT_EQ(g_editorGlobals.m_importFolder, dir.Path().string() + "/");
    // Cancelled: nothing.
    EXPECT_FALSE(Run("i_model"));
    OpenFirst();
    EXPECT_FALSE(Run("i_model"));
    EXPECT_EQ(answers->asked.size(), 2u);
    EXPECT_EQ(env->m_history.undo.size(), 1u);
}

TEST_F(ImportTest, ImportModelReplacesTheOpenModelAndUndoRestoresItByteForByte)
{
    OpenFirst();
    const std::shared_ptr<QD_ShapeModel> original = ShapeOf(first).model;
    const QD_Model saved = *original;
    const std::string path = WriteModel("qb", "other.qb", LRV_Vec3i(3, 2, 5), {{0, 0, 0, 7}, {2, 1, 4, 30}});
    ASSERT_TRUE(Run("i_model '" + path + "'"));
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(3, 2, 5));
    Doc().GoUp(); // commits the edit into the node
    EXPECT_EQ(ShapeOf(first).model->size, LRV_Vec3i(3, 2, 5));
    EXPECT_EQ(Sorted(*ShapeOf(first).model), (std::vector<uint32_t>{PackVoxel(0, 0, 0, 7), PackVoxel(2, 1, 4, 30)}));

    ASSERT_TRUE(env->m_history.Undo()); // back to the model
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_TRUE(env->m_history.undo.empty());
    const QD_ShapeModel& back = *ShapeOf(first).model;
    EXPECT_EQ(back.size, saved.size);
    ASSERT_EQ(back.voxels.Count(), saved.voxels.Count());
    EXPECT_TRUE(std::equal(back.voxels.begin(), back.voxels.end(), saved.voxels.begin()));
    EXPECT_EQ(back.Packed(), saved.Packed());
}

TEST_F(ImportTest, ImportModelKeepsTheOpenModelsSizeForMeshesAndReadsTheFirstModelOfAVoxFile)
{
    OpenFirst();
    ASSERT_TRUE(Run("i_model '" QD_TEST_DATA_DIR "/long_box.obj'"));
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(6, 6, 6));
    EXPECT_EQ(Editor().m_base.GetBounds().max[0], 6);

    auto scene = MakeScene({MakeShape(MakeModel(LRV_Vec3i(4, 4, 4), {{3, 3, 3}}, 12)),
                            MakeShape(MakeModel(LRV_Vec3i(8, 8, 8), {{0, 0, 0}}, 13))});
    scene->palette = DistinctPalette();
    const std::string path = dir.File("two.vox");
    ASSERT_TRUE(WriteVoxFile(path, *scene, QD_VoxEditorState(), -1));
    ASSERT_TRUE(Run("i_model '" + path + "'"));
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(4, 4, 4));
    EXPECT_EQ(Editor().m_base.Get(LRV_Vec3i(3, 3, 3)), 12);
}

} // namespace
