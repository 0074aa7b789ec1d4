// Saving and loading the document: the chunk groups each flag writes and
// reads, the editor state a file carries, the raw-volume fallback, model
// recovery, the state a re-save keeps, and saves that fail.

#include "editor/editor_fixture.h"

#include "base/scratch_dir.h"
#include "base/xiff.h"
#include "editor/render_file_settings.h"
#include "editor/scene_file.h"
#include "read_only_folder.h"
#include "scene/material.h"
#include "scene/palette.h"
#include "scene/vox_file.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// The ids come in file order, which the order checks rely on. A file that doesn't open gives an
// empty list, so check for that before indexing it.
std::vector<std::string> ChunkIds(const std::string& path)
{
    LRV_XiffReader r;
    std::vector<std::string> ids;
    if (!r.Open(path))
        return ids;
    r.Scan();
    for (const auto& c : r.chunks)
        ids.emplace_back(c.id, 4);
    return ids;
}

int CountOf(const std::vector<std::string>& ids, const char* id)
{
    return int(std::count(ids.begin(), ids.end(), id));
}

// The index of an id's first chunk; the size when it is absent.
size_t FirstOf(const std::vector<std::string>& ids, const char* id)
{
    return size_t(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

// The id parameter takes four characters and their terminator, so a literal of another length does
// not compile. The body runs between begin and end, which keeps its bytes inside the chunk.
void WriteChunk(LRV_XiffWriter& w, const char (&id)[5], const std::function<void()>& body)
{
    w.BeginChunk(XiffId(id));
    body();
    w.EndChunk(XiffId(id));
}

// A ".vox" file made of the chunks the callback writes.
std::string CraftFile(const std::string& path, const std::function<void(LRV_XiffWriter&)>& chunks)
{
    // EXPECT and not ASSERT: an ASSERT macro returns without a value, which a function returning a
    // string can't do.
    LRV_XiffWriter w;
    EXPECT_TRUE(w.OpenVox(path));
    chunks(w);
    EXPECT_TRUE(w.Finish());
    return path;
}

// Writes a cube of the given size with a row of voxels along x, each of colour 5. The position is
// one byte, so the row must be no longer than the size and 256.
void WriteModel(LRV_XiffWriter& w, int size, int voxels)
{
    WriteChunk(w, "SIZE", [&] {
        for (int i = 0; i < 3; ++i)
            w.WriteInt32(size);
    });
    WriteChunk(w, "XYZI", [&] {
        w.WriteInt32(voxels);
        for (int i = 0; i < voxels; ++i) {
            const uint8_t v[4] = {uint8_t(i), 0, 0, 5};
            w.Write(v, 4);
        }
    });
}

class SceneFileTest : public EditorTest {
protected:
    // g_editorGlobals outlives a test, so it is made afresh for each one, on this test's scratch
    // folder; `dir` is a member and exists before this body runs.
    SceneFileTest() { g_editorGlobals = QD_EditorGlobals(dir.Path().string()); }

    std::shared_ptr<QD_XformNode> OpenTwoModels()
    {
        auto a = MakeShape(MakeModel(LRV_Vec3i(3, 2, 1), {{0, 0, 0}, {2, 1, 0}}, 9));
        auto b = MakeShape(MakeModel(LRV_Vec3i(4, 4, 4), {{1, 2, 3}}, 200));
        Open(MakeScene({a, b}));
        return a;
    }

    // The materials are reached through the current render file, so ask again after m_renderFile
    // is replaced; a reference kept from before would belong to the old object.
    QD_Material& Materials() { return *env->m_renderFile->GetMaterials(); }

    ScratchDir dir;
};

TEST_F(SceneFileTest, TheSceneFlagWritesMetaAndTheGraphOnly)
{
    OpenTwoModels();
    const std::string path = dir.File("scene.vox");
    ASSERT_TRUE(SaveVoxScene(*env, path, kVoxScene));
    const auto ids = ChunkIds(path);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), "MAIN");
    EXPECT_EQ(ids[1], "META");
    for (const char* absent : {"RGBA", "MATL", "rOBJ", "rCAM", "NOTE"})
        EXPECT_EQ(CountOf(ids, absent), 0) << absent;
    EXPECT_EQ(CountOf(ids, "XYZI"), 2);
    EXPECT_EQ(CountOf(ids, "LAYR"), 16);

    // MAIN's children size is the file length less its two headers.
    const std::string bytes = ReadFileBytes(path);
    // The file header takes 8 bytes and MAIN's header 12: its id at 8, its own content size at 12,
    // its children's size at 16. The children start at 20.
    int32_t children = 0;
    std::memcpy(&children, bytes.data() + 16, 4);
    EXPECT_EQ(size_t(children), bytes.size() - 20);
}

TEST_F(SceneFileTest, EveryGroupIsWrittenInItsOrder)
{
    OpenTwoModels();
    Materials()[5].type = 2;
    Materials()[5].params[kMtlMetal] = 0.5f;
    env->m_renderFile->ReadSettings({{"_type", "_inf"}, {"_i", "0.5"}});
    env->m_renderFile->ReadSettings({{"_type", "_bloom"}, {"_mix", "0.25"}});
    g_editorGlobals.m_notes[4] = "a note";
    const std::string path = dir.File("scene.vox");
    // -1 has every bit set, so each chunk group is written.
    ASSERT_TRUE(SaveVoxScene(*env, path, -1));

    const auto ids = ChunkIds(path);
    EXPECT_EQ(CountOf(ids, "MATL"), 256);
    EXPECT_EQ(CountOf(ids, "rOBJ"), 2);
    EXPECT_EQ(CountOf(ids, "rCAM"), QD_EditorGlobals::kCameraSlots);
    EXPECT_EQ(CountOf(ids, "NOTE"), 1);
    const char* order[] = {"META", "nTRN", "RGBA", "MATL", "rOBJ", "rCAM", "NOTE"};
    // An absent id counts as the size of the list, so a missing chunk fails the pair in which it
    // is the earlier one; NOTE, the last, is counted above.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_LT(FirstOf(ids, order[i]), FirstOf(ids, order[i + 1])) << order[i] << " before " << order[i + 1];

    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    r.Scan();
    for (const auto& c : r.chunks) {
        if (!c.Is("NOTE"))
            continue;
        ASSERT_TRUE(r.OpenChunk(c));
        int32_t n = 0;
        ASSERT_TRUE(r.ReadInt32(n));
        EXPECT_EQ(n, QD_EditorGlobals::kNoteCount);
    }
}

TEST_F(SceneFileTest, ALoadBringsBackTheSceneAndTheEditorState)
{
    OpenTwoModels();
    g_editorGlobals.m_aMin = 5;
    g_editorGlobals.m_aMax = 40;
    g_editorGlobals.m_notes[0] = "first";
    g_editorGlobals.m_cameraSlots[2].fov = 60.0f;
    Materials()[7].type = 1;
    env->m_renderFile->ReadSettings({{"_type", "_ibl"}, {"_path", "sky.hdr"}, {"_i", "2"}});
    const std::string path = dir.File("scene.vox");
    ASSERT_TRUE(SaveVoxScene(*env, path, -1));

    // The globals and the render settings are replaced, so that the values checked below can come
    // from the file alone.
    g_editorGlobals = QD_EditorGlobals(dir.Path().string());
    env->m_renderFile = std::make_shared<QD_KeptRenderSettings>();
    auto scene = LoadVoxScene(*env, path, -1);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->name, path);
    EXPECT_EQ(GroupOf(scene->root).children.size(), 2u);
    EXPECT_EQ(g_editorGlobals.m_aMin, 5);
    EXPECT_EQ(g_editorGlobals.m_aMax, 40);
    EXPECT_EQ(g_editorGlobals.m_notes[0], "first");
    EXPECT_FLOAT_EQ(g_editorGlobals.m_cameraSlots[2].fov, 60.0f);
    EXPECT_EQ(Materials()[7].type, 1);
    EXPECT_EQ(env->m_renderFile->GetLightName(), "sky.hdr");

    // A re-save writes the settings and materials the file held.
    const std::string again = dir.File("again.vox");
    Doc().SetScene(scene);
    ASSERT_TRUE(SaveVoxScene(*env, again, -1));
    auto a = ChunkIds(path), b = ChunkIds(again);
    EXPECT_EQ(a, b);
    // Equal bytes show more than equal ids: the contents of the chunks also come through a load
    // and a save unchanged.
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(again));
}

TEST_F(SceneFileTest, TheAnimationRangeIsReadAndOrdered)
{
    struct Case {
        const char* value; // null: a META without the key
        int first, last;
    } cases[] = {{"40 10", 10, 40}, {"500", 360, 360}, {nullptr, 0, 30}, {"-5 7", 0, 7}};
    // A pair is put in order and cut to 0..360; a lone 500 serves as both ends, so it becomes 360
    // to 360. Without the key the range goes to 0 to 30, not to what was set before.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value ? k.value : "no key");
        g_editorGlobals.m_aMin = 3;
        g_editorGlobals.m_aMax = 4;
        const std::string path = CraftFile(dir.File("meta.vox"), [&](LRV_XiffWriter& w) {
            WriteChunk(w, "META", [&] {
                LRV_Dict d;
                if (k.value)
                    d["_anim_range"] = k.value;
                w.WriteDict(d);
            });
        });
        ASSERT_TRUE(LoadVoxScene(*env, path, -1));
        EXPECT_EQ(g_editorGlobals.m_aMin, k.first);
        EXPECT_EQ(g_editorGlobals.m_aMax, k.last);
    }
}

TEST_F(SceneFileTest, NotesCamerasAndMaterialsTakeWhatTheFileHolds)
{
    g_editorGlobals.m_notes[5] = "old";
    Materials()[7].type = 3;
    const std::string path = CraftFile(dir.File("state.vox"), [&](LRV_XiffWriter& w) {
        WriteChunk(w, "NOTE", [&] {
            w.WriteInt32(3);
            for (const char* s : {"a", "b", "c"})
                w.WriteString(s);
        });
        // 12 and -1 name no camera slot. Slots 0 and 9 keep 45 below, which shows that such a
        // chunk is dropped and not moved to the nearest slot.
        for (int slot : {12, 3, -1}) {
            WriteChunk(w, "rCAM", [&] {
                w.WriteInt32(slot);
                w.WriteDict({{"_fov", "30"}});
            });
        }
    });
    ASSERT_TRUE(LoadVoxScene(*env, path, -1));
    EXPECT_EQ(g_editorGlobals.m_notes[0], "a");
    EXPECT_EQ(g_editorGlobals.m_notes[2], "c");
    EXPECT_EQ(g_editorGlobals.m_notes[3], "");
    EXPECT_EQ(g_editorGlobals.m_notes[5], "");
    EXPECT_FLOAT_EQ(g_editorGlobals.m_cameraSlots[3].fov, 30.0f);
    for (int slot : {0, 9})
        EXPECT_FLOAT_EQ(g_editorGlobals.m_cameraSlots[slot].fov, 45.0f);
    // No MATL in the file: every material is the default again.
    EXPECT_EQ(Materials()[7].type, DefaultMaterial(7).type);

    // Groups left out of the flags stay as they are.
    g_editorGlobals.m_notes[1] = "kept";
    Materials()[7].type = 3;
    // The same file resets the materials and notes when their groups are asked for; with the scene
    // flag alone neither the reading nor the reset happens.
    ASSERT_TRUE(LoadVoxScene(*env, path, kVoxScene));
    EXPECT_EQ(g_editorGlobals.m_notes[1], "kept");
    EXPECT_EQ(Materials()[7].type, 3);
}

TEST_F(SceneFileTest, ARawVolumeLoadsAsOneModelStandingOnTheGround)
{
    // The old layout has no chunks: three int32 sizes, one byte per voxel, then a 768-byte palette
    // of 256 colours.
    std::string raw;
    for (int v : {2, 2, 2}) {
        const int32_t n = v;
        raw.append(reinterpret_cast<const char*>(&n), 4);
    }
    // 0xff marks an empty cell, so the first and last bytes are the two voxels counted below. The
    // length is given because the data starts with a zero byte, which would end a plain C string
    // at once.
    raw += std::string("\x00\xff\xff\xff\xff\xff\xff\x01", 8);
    raw += std::string(768, '\x10');
    const std::string path = dir.Write("old.vox", raw);

    auto scene = LoadVoxScene(*env, path, -1);
    ASSERT_TRUE(scene);
    const auto& children = GroupOf(scene->root).children;
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(ShapeOf(children[0]).model->voxels.Count(), 2);
    // The model is centred on its node, so a height of 2 needs a lift of 1 to stand on the ground.
    EXPECT_EQ(children[0]->transform.t[2], 1);
    ASSERT_TRUE(scene->palette);
    // The palette of this layout has six bits a channel: 0x10 times 4 is 0x40.
    EXPECT_EQ(scene->palette->colours[1].r, 0x40);

    // A raw volume holds a model and no notes, so a load that asks for notes alone has nothing to
    // take and fails.
    EXPECT_FALSE(LoadVoxScene(*env, path, kVoxNotes));
    EXPECT_FALSE(LoadVoxScene(*env, dir.File("missing.vox"), -1));
}

TEST_F(SceneFileTest, RecoveryKeepsTheModelsOfABrokenGraph)
{
    const std::string path = CraftFile(dir.File("broken.vox"), [&](LRV_XiffWriter& w) {
        WriteModel(w, 4, 2);
        WriteModel(w, 2, 1);
        WriteModel(w, 3, 3);
        // Neither graph chunk can be read: nTRN stops after one number, and nGRP gives a negative
        // number and then a huge count with nothing behind it. Recovery must build its scene from
        // the models alone.
        WriteChunk(w, "nTRN", [&] { w.WriteInt32(77); });
        WriteChunk(w, "nGRP", [&] {
            w.WriteInt32(-4);
            w.WriteInt32(1 << 30);
        });
    });
    testing::internal::CaptureStdout();
    auto scene = RecoverVoxModels(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->name, path);
    EXPECT_EQ(GroupOf(scene->root).children.size(), 3u);

    const std::string text = dir.Write("text.vox", std::string("not a scene at all"));
    EXPECT_FALSE(RecoverVoxModels(text));
}

TEST_F(SceneFileTest, RecoveryReadsTheVoxelsOfAChunkCutShort)
{
    // Two models; the file ends in the middle of the second one's voxels.
    const std::string path = CraftFile(dir.File("cut.vox"), [&](LRV_XiffWriter& w) {
        WriteModel(w, 4, 2);
        WriteModel(w, 200, 100);
    });
    // 100 records are 400 bytes; cutting 242 leaves 158, which is 39 whole records and 2 bytes
    // over.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 4 * 60 - 2);
    testing::internal::CaptureStdout();
    QD_VoxReadReport report;
    auto scene = RecoverVoxModels(path, &report);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(scene);
    const auto& children = GroupOf(scene->root).children;
    ASSERT_EQ(children.size(), 2u);
    const QD_Model& cut = *static_cast<QD_ShapeNode&>(*children[1]->child).model;
    EXPECT_EQ(cut.size, LRV_Vec3i(200, 200, 200));
    EXPECT_EQ(cut.voxels.Count(), 39); // the 100 claimed, clipped to the whole records there
    // The main chunk past the end, the chunk cut, and the count beyond the data.
    EXPECT_EQ(report.faults.Count(), 3u);

    // A file cut before its first model is whole gives none: recovery fails.
    std::filesystem::resize_file(path, 20 + 24 + 10);
    // The cut at 54 keeps 20 bytes of headers, the 24 of the SIZE chunk and 10 of the 12 in the
    // next chunk's header, so a size is known but no voxels.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(RecoverVoxModels(path, &report));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(report.faults.Empty());
}

// A save cut short before it gave the main chunk its size leaves the main
// chunk holding nothing, its models after it, and zeros where it stopped:
// an open and a recovery alike read every chunk to the end of the file and
// keep the models; the main chunk's size and the zeros are said.
TEST_F(SceneFileTest, TheModelsAfterAMainChunkThatHoldsNothingAreRead)
{
    const std::string path = CraftFile(dir.File("unsized.vox"), [&](LRV_XiffWriter& w) {
        WriteModel(w, 4, 2);
        WriteModel(w, 2, 1);
    });
    std::string bytes = ReadFileBytes(path);
    const size_t written = bytes.size();
    // Bytes 16 to 19 hold the size of MAIN's children; zero makes MAIN end at byte 20, with the
    // models behind it.
    std::fill(bytes.begin() + 16, bytes.begin() + 20, '\0');
    bytes.append(4096, '\0');
    WriteFileBytes(path, bytes);

    testing::internal::CaptureStdout();
    QD_VoxReadReport report;
    auto opened = LoadVoxScene(*env, path, -1, nullptr, &report);
    ASSERT_TRUE(opened);
    EXPECT_EQ(GroupOf(opened->root).children.size(), 2u);
    // 4096 zeros are 341 zero chunks and 4 bytes that are none.
    const std::vector<std::string> said{"XIFF: failed to read chunk info",
                                        "vox error: main chunk: bytes after it: 20 < " + std::to_string(bytes.size()),
                                        "vox error: zero bytes where a chunk begins: " + std::to_string(written)};
    EXPECT_EQ(report.faults.kept, said);
    EXPECT_TRUE(report.recoverable);

    auto scene = RecoverVoxModels(path, &report);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(scene);
    EXPECT_EQ(GroupOf(scene->root).children.size(), 2u);
    // The report was already filled by the open; an equal list here means it starts anew for each
    // read and doesn't gather the faults twice.
    EXPECT_EQ(report.faults.kept, said);
}

TEST_F(SceneFileTest, ASaveHoldsThePendingModelEdit)
{
    auto only = MakeShape(MakeModel(LRV_Vec3i(4, 4, 4), {{0, 0, 0}}));
    Open(MakeScene({only}));
    ASSERT_TRUE(Doc().IsShapeOpen());
    Editor().ResetLayerModel(QD_ModelEditor::kBaseLayer);
    // The new voxel sits in the editor's base layer and not yet in the scene's model; after
    // RefreshBaseLayer the edit counts as pending.
    Editor().m_base.Set(LRV_Vec3i(3, 3, 3), 11);
    Editor().RefreshBaseLayer();
    ASSERT_TRUE(Editor().IsPending());

    const std::string path = dir.File("edited.vox");
    ASSERT_TRUE(SaveVoxScene(*env, path, -1));
    // Saving first commits the edit, so nothing is pending and the file holds two voxels, the
    // first one and the one set here.
    EXPECT_FALSE(Editor().IsPending());
    auto scene = LoadVoxScene(*env, path, -1);
    ASSERT_TRUE(scene);
    EXPECT_EQ(ShapeOf(GroupOf(scene->root).children[0]).model->voxels.Count(), 2);
}

TEST_F(SceneFileTest, AFailedSaveLeavesTheOldFileWhole)
{
    OpenTwoModels();
    const std::string path = dir.Write("scene.vox", std::string("the last good file"));
    EXPECT_FALSE(SaveVoxScene(*env, "", -1));
    EXPECT_FALSE(SaveVoxScene(*env, dir.File("no/such/folder.vox"), -1));
    {
        ReadOnlyFolder readOnly(dir.Path().string());
        // A skip leaves the whole test here, so the checks after the block don't run.
        if (!readOnly.Ok())
            GTEST_SKIP() << "cannot make a read-only folder here";
        EXPECT_FALSE(SaveVoxScene(*env, path, -1));
    }
    EXPECT_EQ(ReadFileBytes(path), "the last good file");
    // One entry means the failed saves left no partial file beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// Kept render settings: one block per group, the last read winning.
TEST(KeptRenderSettings, KeepsTheLastBlockOfEachGroupInOrder)
{
    QD_KeptRenderSettings kept;
    kept.ReadSettings({{"_type", "_lens"}, {"_fov", "30"}, {"_aperture", "1"}});
    kept.ReadSettings({{"_type", "_ibl"}, {"_path", "a.hdr"}});
    // A second _lens block replaces the first as a whole, so _aperture is gone, but it keeps the
    // first one's place ahead of _ibl.
    kept.ReadSettings({{"_type", "_lens"}, {"_fov", "50"}});
    // A block without a _type belongs to no group and is dropped.
    kept.ReadSettings({{"_fov", "70"}});
    kept.ReadSettings({{"_type", ""}, {"_fov", "80"}});
    std::vector<QD_VoxPairs> blocks;
    kept.WriteSettings(blocks);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0], (QD_VoxPairs{{"_type", "_lens"}, {"_fov", "50"}}));
    EXPECT_EQ(blocks[1], (QD_VoxPairs{{"_type", "_ibl"}, {"_path", "a.hdr"}}));
    EXPECT_EQ(kept.GetLightName(), "a.hdr");
    // The new name changes what GetLightName gives; the kept _ibl block still writes a.hdr, the
    // value it was read with.
    kept.SetLightName("b.hdr");
    EXPECT_EQ(kept.GetLightName(), "b.hdr");
    blocks.clear();
    kept.WriteSettings(blocks);
    EXPECT_EQ(blocks[1][1].second, "a.hdr");

    // After a null, GetMaterials still gives an object, which code that dereferences the result
    // without a check relies on.
    kept.SetMaterials(nullptr);
    EXPECT_TRUE(kept.GetMaterials());
}

} // namespace
