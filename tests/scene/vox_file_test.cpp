/*
 * Builds scenes, palettes, materials and raw volumes in memory, sends them through the writers and
 * readers, and checks what comes back. The helpers make models and node graphs, while
 * ExpectSameGraph numbers two graphs and compares them by id, so sharing is tested as well as
 * content. Two tests compare whole files with bytes assembled by hand through BuildFile, which
 * ties the layout down independently of the writer. Others hand the readers damaged or unusual
 * input, or look at a file's first bytes for its digest and backup word. Tests that touch the disk
 * write under their own temporary names, and the editor's part is played by callbacks that record
 * what they are given.
 */
#include "scene/layer.h"
#include "scene/material.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/palette_model.h"
#include "scene/scene.h"
#include "scene/traversal.h"
#include "scene/vox_file.h"
#include "scene/vox_head.h"
#include "scene/vox_bytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>

using namespace voxtest;

namespace {

// The voxels keep the order they are given in. That order matters, because ExpectSameShapeModel
// compares the lists index by index. Nothing here checks that a coordinate lies inside the size,
// so the caller must see to it.
std::shared_ptr<QD_ShapeModel> MakeModel(int sx, int sy, int sz, std::vector<uint32_t> voxels)
{
    auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(sx, sy, sz));
    for (uint32_t v : voxels)
        m->voxels.Push(v);
    return m;
}

// Packs a voxel with x in the lowest byte and the colour in the highest: V(2, 3, 4, 200) is
// 0xC8040302. The arguments are not masked, so each must lie in 0..255; an x of 256 would turn up
// as y 1.
uint32_t V(int x, int y, int z, int c)
{
    return uint32_t(x) | uint32_t(y) << 8 | uint32_t(z) << 16 | uint32_t(c) << 24;
}

// Rotation 4 with a zero translation is the identity. The writer leaves that rotation out, whereas
// 0x11 is stored as the decimal text "17", as SmallSceneHasTheExactByteLayout shows.
QD_PackedTransform Packed(uint32_t rotation, int x, int y, int z)
{
    QD_PackedTransform p;
    p.rotation = rotation;
    p.t[0] = x;
    p.t[1] = y;
    p.t[2] = z;
    return p;
}

// Puts a content node under a new transform node. The child is held by shared pointer, so two
// calls with one child make two instances of the same content rather than two copies.
std::shared_ptr<QD_XformNode> Xform(const std::shared_ptr<QD_ContentNode>& child, const QD_PackedTransform& p)
{
    auto x = NewXformNode();
    x->SetChild(child);
    x->transform = p;
    return x;
}

// A scene that uses every field the file stores.
std::shared_ptr<QD_Scene> RichScene()
{
    auto scene = std::make_shared<QD_Scene>();
    // An empty scene is written with 16 layers. Twenty makes the count differ from that, and the
    // index 19 used below needs at least this many.
    scene->ResetLayers(20);
    scene->layers[2]->name = "back";
    scene->layers[2]->hidden = 1;
    scene->layers[2]->colour = LRV_RGBA8(1, 2, 3, 255);

    auto a = MakeModel(3, 4, 5, {V(0, 0, 0, 1), V(2, 3, 4, 200)});
    auto b = MakeModel(1, 1, 1, {V(0, 0, 0, 9)});
    auto c = MakeModel(8, 2, 2, {V(7, 1, 1, 17), V(0, 0, 0, 18)});

    // This one shape hangs under both "alpha" and "instance", and its model is also the last key
    // of the animated shape. A reader that made copies would change the node or model counts that
    // ExpectSameGraph compares first.
    auto shared = std::make_shared<QD_ShapeNode>(a);
    auto alpha = Xform(shared, Packed(0x11, 1, 2, 3));
    alpha->name = "alpha";
    alpha->hidden = true;
    alpha->layer = scene->layers[2];

    auto inner = NewGroupNode();
    auto instance = Xform(shared, Packed(4, -4, 0, 0));
    instance->name = "instance";
    auto animated = std::make_shared<QD_ShapeNode>(b);
    animated->loop = true;
    // The still model is b, and the keys at 0, 5 and 9 name b, c and a, so the still model and the
    // keyed models must be stored separately.
    animated->frames = {{0, b, 0}, {5, c, 0}, {9, a, 0}};
    auto delta = Xform(animated, Packed(4, 0, 0, 7));
    delta->layer = scene->layers[19];
    inner->SetChildren({instance, delta});

    auto keyed = Xform(inner, Packed(4, 0, 0, 0)); // identity pose, with keys
    keyed->name = "keyed";
    keyed->loop = true;
    // The first key equals the identity pose of the node, and the last stands at 360, the value to
    // which MetaAndNotesAreRepairedOnLoad sees a range of 500 brought down.
    keyed->frames = {{0, Packed(4, 0, 0, 0), 0}, {10, Packed(0x54, 5, -6, 7), 0}, {360, Packed(0x11, 0, 0, 0), 0}};
    keyed->layer = scene->layers[0];

    // The pose (0, 0, 0) differs from the single key (2, 2, 2) on purpose: a reader that took the
    // pose from the key, or the key from the pose, would fail the comparison.
    auto single = Xform(std::make_shared<QD_ShapeNode>(c), Packed(4, 0, 0, 0));
    single->frames = {{3, Packed(4, 2, 2, 2), 0}}; // one key survives a round trip

    auto group = NewGroupNode();
    group->SetChildren({alpha, keyed, single});
    scene->root = MakeXformNode(QD_Transform(), group);

    scene->palette = std::make_shared<QD_Palette>();
    scene->palette->LoadDefault();
    scene->palette->colours[5] = LRV_RGBA8(10, 20, 30, 255);
    // An identity index map gets no IMAP chunk, as the empty scene test shows. Swapping two
    // entries makes the map a different permutation, so the chunk is written and its reading is
    // tested.
    std::swap(scene->palette->indexMap[1], scene->palette->indexMap[2]);
    scene->palette->ValidateMap();
    return scene;
}

// Supplies the callbacks through which the file code asks for and hands over cameras and render
// settings. What is to be saved and what was loaded are kept apart, so a test can compare them.
// The lambdas capture this, so an Editor must stay where it was constructed: callbacks in a copy
// would still work on the first object.
struct Editor {
    QD_VoxEditorState state;
    std::map<int, QD_VoxPairs> cameras;
    std::vector<QD_VoxPairs> blocks;
    std::map<int, LRV_Dict> loadedCameras;
    std::vector<LRV_Dict> loadedBlocks;

    Editor()
    {
        // A slot without an entry leaves the output pairs as they came. The round trip test relies
        // on this: it fills slots 0 and 3 and expects exactly two cameras back.
        state.saveCamera = [this](int slot, QD_VoxPairs& out) {
            auto it = cameras.find(slot);
            if (it != cameras.end())
                out = it->second;
        };
        state.loadCamera = [this](int slot, const LRV_Dict& d, std::vector<std::string>&) { loadedCameras[slot] = d; };
        state.writeRenderSettings = [this](std::vector<QD_VoxPairs>& out) { out = blocks; };
        // Blocks are appended in the order the reader delivers them, so an index here counts
        // delivered blocks, not the blocks that were handed to the writer.
        state.readRenderSettings = [this](const LRV_Dict& d, std::vector<std::string>&) { loadedBlocks.push_back(d); };
    }
};

// Equality includes voxel order. The count is asserted because the loop indexes both lists; a
// mismatch leaves just this function, and the caller carries on with the next model.
void ExpectSameShapeModel(const QD_ShapeModel& a, const QD_ShapeModel& b)
{
    EXPECT_EQ(a.size, b.size);
    ASSERT_EQ(a.voxels.Count(), b.voxels.Count());
    for (int i = 0; i < a.voxels.Count(); ++i)
        EXPECT_EQ(a.voxels[i], b.voxels[i]);
}

// Compares two graphs node by node in numbering order, including which
// contents and models are shared.
void ExpectSameGraph(const QD_Scene& a, const QD_Scene& b)
{
    // Numbering must come first: it yields the counts that size the tables below and the ids that
    // are compared later. Equal counts are asserted, as the loops use one index for both tables.
    int na = 0, ma = 0, nb = 0, mb = 0;
    NumberNodesAndModels(a.root, na, ma);
    NumberNodesAndModels(b.root, nb, mb);
    ASSERT_EQ(na, nb);
    ASSERT_EQ(ma, mb);
    std::vector<std::shared_ptr<QD_Node>> ta(static_cast<size_t>(na)), tb(static_cast<size_t>(nb));
    CollectNodesById(a.root, ta);
    CollectNodesById(b.root, tb);
    std::vector<std::shared_ptr<QD_ShapeModel>> mda(static_cast<size_t>(ma)), mdb(static_cast<size_t>(mb));
    CollectModelsById(a.root, mda);
    CollectModelsById(b.root, mdb);
    for (int i = 0; i < ma; ++i)
        ExpectSameShapeModel(*mda[i], *mdb[i]);
    for (int i = 0; i < na; ++i) {
        SCOPED_TRACE(i);
        // The casts of the second node below are not tested for null. This assertion, that both
        // nodes are of one class, is what makes them valid.
        ASSERT_EQ(ta[i]->GetClassInfo(), tb[i]->GetClassInfo());
        if (auto xa = AsXformNode(ta[i])) {
            auto xb = AsXformNode(tb[i]);
            EXPECT_EQ(xa->name, xb->name);
            EXPECT_EQ(xa->hidden, xb->hidden);
            EXPECT_EQ(xa->loop, xb->loop);
            EXPECT_EQ(xa->transform, xb->transform);
            // Child, model and frame references are compared by id, not by pointer, since the two
            // graphs are separate objects. Equal ids in both numberings mean that the references
            // have the same structure.
            EXPECT_EQ(xa->child->id, xb->child->id);
            // A node without a layer counts as -1, which is also what the file stores for it, so
            // having no layer stays distinct from being on layer 0.
            EXPECT_EQ(xa->layer ? xa->layer->index : -1, xb->layer ? xb->layer->index : -1);
            ASSERT_EQ(xa->frames.size(), xb->frames.size());
            for (size_t k = 0; k < xa->frames.size(); ++k) {
                EXPECT_EQ(xa->frames[k].frame, xb->frames[k].frame);
                EXPECT_EQ(xa->frames[k].transform, xb->frames[k].transform);
            }
        } else if (auto sa = AsShapeNode(ta[i])) {
            auto sb = AsShapeNode(tb[i]);
            EXPECT_EQ(sa->loop, sb->loop);
            EXPECT_EQ(sa->model->id, sb->model->id);
            ASSERT_EQ(sa->frames.size(), sb->frames.size());
            for (size_t k = 0; k < sa->frames.size(); ++k) {
                EXPECT_EQ(sa->frames[k].frame, sb->frames[k].frame);
                EXPECT_EQ(sa->frames[k].model->id, sb->frames[k].model->id);
            }
        } else {
            auto ga = AsGroupNode(ta[i]);
            auto gb = AsGroupNode(tb[i]);
            ASSERT_EQ(ga->children.size(), gb->children.size());
            for (size_t k = 0; k < ga->children.size(); ++k)
                EXPECT_EQ(ga->children[k]->id, gb->children[k]->id);
        }
    }
}

} // namespace

TEST(VoxFile, MaterialNumbersBeyondFloatSaveAndReopenAsTheyRead)
{
    // A record holding numbers the reader clamps: saved, reopened and saved
    // again, it comes back as the reader would have clamped it.
    auto scene = RichScene();
    Editor saved;
    saved.state.materials = std::make_shared<QD_Material>();
    const float hostile[4] = {INFINITY, std::nanf(""), 3e38f, -INFINITY};
    const int params[4] = {kMtlD, kMtlFlux, kMtlSp, kMtlRi};
    // Spreads the sixteen pairs of value and parameter over records 1 to 16, one to a record, so
    // that one bad number cannot hide another. For example i = 2 and j = 3 put 3e38 into kMtlRi of
    // record 1 + 8 + 3 = 12.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            (*saved.state.materials)[1 + 4 * i + j].params[params[j]] = hostile[i];
    std::string path = TempPath("hostile_mtl.vox");
    std::string again = TempPath("hostile_mtl_again.vox");
    ASSERT_TRUE(WriteVoxFile(path, *scene, saved.state, -1));
    Editor loaded, reloaded;
    // Output of the reader and writer is captured to keep it out of the test log; its text is not
    // checked here.
    testing::internal::CaptureStdout();
    auto back = ReadVoxFile(path, -1, loaded.state);
    ASSERT_TRUE(back && loaded.state.materials);
    ASSERT_TRUE(WriteVoxFile(again, *back, loaded.state, -1));
    auto backAgain = ReadVoxFile(again, -1, reloaded.state);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(backAgain && reloaded.state.materials);
    for (int r = 1; r <= 16; ++r) {
        // The expectation is made from a copy of the saved record passed through ValidateMaterial.
        // Both generations are held against it: the first shows the clamping, the second that
        // clamped numbers survive another save unchanged.
        qd_mtl_t want = (*saved.state.materials)[r];
        ValidateMaterial(want, r);
        for (const QD_Material* got : {loaded.state.materials.get(), reloaded.state.materials.get()})
            for (int k = 0; k < kMtlParamCount; ++k) {
                // Needed beside the comparison below, because EXPECT_FLOAT_EQ accepts two equal
                // infinities and would pass if the expected value itself had stayed infinite.
                EXPECT_TRUE(std::isfinite((*got)[r].params[k])) << r << " " << QD_MaterialParamKeys[k];
                EXPECT_FLOAT_EQ((*got)[r].params[k], want.params[k]) << r << " " << QD_MaterialParamKeys[k];
            }
    }
}

TEST(VoxFile, RoundTripKeepsEveryField)
{
    auto scene = RichScene();
    Editor saved;
    // The range 5 to 50 shares neither end with the default 0 to 30, so a range that was dropped
    // in the file cannot pass for one that was read.
    saved.state.animFirst = 5;
    saved.state.animLast = 50;
    saved.state.materials = std::make_shared<QD_Material>();
    saved.state.materials->SetDefaults();
    (*saved.state.materials)[3].type = 3;
    (*saved.state.materials)[3].params[1] = 0.5f;
    (*saved.state.materials)[256].params[2] = 0.75f;
    // A record at the neutral values (as the material panel can set it) and
    // numbers that need more than six digits.
    (*saved.state.materials)[7] = qd_mtl_t{0, 0, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0}};
    (*saved.state.materials)[8].params[kMtlRough] = 0.123456789f;
    (*saved.state.materials)[8].params[kMtlRi] = 1.00000012f;
    // Layer colours keep their alpha, and the hidden word is kept as read.
    scene->layers[2]->colour = LRV_RGBA8(10, 20, 30, 40);
    // Any non-zero word hides a layer, but a value other than 1 shows whether the word itself is
    // kept or flattened to a yes or no.
    scene->layers[4]->hidden = 5;
    // How the work a backup holds had read its file.
    saved.state.sourceFile = "/home/user/a.vox";
    saved.state.sourceReadWithFaults = true;
    saved.state.sourceRecovered = true;
    saved.state.sourceFormat = "Slab6";
    // The first and last of the 32 notes are set, with empty ones between, so a shift in position
    // would show. The last has three bytes beyond ASCII; its stored size counts bytes, 5 + 3 = 8,
    // not characters.
    saved.state.notes.assign(32, "");
    saved.state.notes[0] = "first";
    saved.state.notes[31] = "last \xe2\x82\xac";
    saved.cameras[0] = {{"_mode", "pers"}, {"_fov", "45"}};
    saved.cameras[3] = {{"_mode", "iso"}, {"_radius", "12"}};
    // The empty block in the middle is expected to vanish: two blocks come back, and "sky" moves
    // from index 2 to index 1.
    saved.blocks = {{{"_type", "sun"}, {"_x", "1"}}, {}, {{"_type", "sky"}}};

    std::string path = TempPath("rich.vox");
    ASSERT_TRUE(WriteVoxFile(path, *scene, saved.state, -1));

    Editor loaded;
    testing::internal::CaptureStdout();
    auto back = ReadVoxFile(path, -1, loaded.state);
    std::string out = testing::internal::GetCapturedStdout();
    // The reader has to be silent about a file the writer has just made; any message would mean
    // that the two disagree about the format.
    EXPECT_EQ(out, "");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, path);
    ExpectSameGraph(*scene, *back);

    // Layers.
    ASSERT_EQ(back->layers.size(), 20u);
    // Runs over all 20 layers, not just the changed ones, so it also catches a setting that lands
    // on the wrong layer.
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(back->layers[i]->name, scene->layers[i]->name);
        EXPECT_EQ(back->layers[i]->hidden, scene->layers[i]->hidden);
        EXPECT_EQ(back->layers[i]->colour, scene->layers[i]->colour);
    }
    // Palette and index map.
    ASSERT_TRUE(back->palette);
    EXPECT_EQ(back->palette->colours, scene->palette->colours);
    EXPECT_EQ(back->palette->indexMap, scene->palette->indexMap);
    EXPECT_EQ(back->palette->inverseMap, scene->palette->inverseMap);
    // Editor state.
    EXPECT_EQ(loaded.state.animFirst, 5);
    EXPECT_EQ(loaded.state.animLast, 50);
    EXPECT_TRUE(loaded.state.sourceReadWithFaults);
    EXPECT_TRUE(loaded.state.sourceRecovered);
    EXPECT_EQ(loaded.state.sourceFormat, "Slab6");
    ASSERT_TRUE(loaded.state.materials);
    for (int i = 1; i <= 256; ++i) {
        // Parameters are compared exactly, not within a tolerance. A float needs up to nine
        // significant digits to survive as text: 1.00000012f is the next float above 1 and would
        // come back as 1 from a six-digit form.
        const qd_mtl_t& x = (*saved.state.materials)[i];
        const qd_mtl_t& y = (*loaded.state.materials)[i];
        EXPECT_EQ(x.type, y.type) << i;
        EXPECT_EQ(x.mediaType, y.mediaType) << i;
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(x.params[k], y.params[k]) << i << " " << k;
    }
    EXPECT_EQ(loaded.state.notes, saved.state.notes);
    ASSERT_EQ(loaded.loadedCameras.size(), 2u);
    EXPECT_EQ(loaded.loadedCameras[3], (LRV_Dict{{"_mode", "iso"}, {"_radius", "12"}}));
    ASSERT_EQ(loaded.loadedBlocks.size(), 2u);
    EXPECT_EQ(loaded.loadedBlocks[1], (LRV_Dict{{"_type", "sky"}}));

    // Writing what was read gives the same bytes again.
    std::string again = TempPath("again.vox");
    // The scene is the one read back, but the state is the saved one. The loaded Editor recorded
    // its cameras and blocks in other members than those its save callbacks read, so writing from
    // it would leave them out.
    ASSERT_TRUE(WriteVoxFile(again, *back, saved.state, -1));
    EXPECT_EQ(ReadFileBytes<Bytes>(again), ReadFileBytes<Bytes>(path));
}

TEST(VoxFile, FlagsChooseTheChunkGroups)
{
    auto scene = RichScene();
    Editor saved;
    saved.state.notes.assign(32, "n");
    std::string path = TempPath("flags.vox");
    ASSERT_TRUE(WriteVoxFile(path, *scene, saved.state, kVoxScene));
    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    r.Scan();
    std::string ids;
    // Lists the chunk ids in file order, leaving out SIZE and XYZI, whose number depends on the
    // models. Each id is taken as exactly four characters.
    for (const auto& c : r.chunks)
        ids += std::string(c.id, 4) == "SIZE" || std::string(c.id, 4) == "XYZI" ? "" : std::string(c.id, 4) + " ";
    // Ten characters cover "MAIN " and "META ", so META must come first inside MAIN even when the
    // scene group alone is asked for.
    EXPECT_EQ(ids.substr(0, 10), "MAIN META ");
    EXPECT_EQ(ids.find("RGBA"), std::string::npos);
    EXPECT_EQ(ids.find("NOTE"), std::string::npos);

    // A load without the scene group leaves the scene without a root and the
    // editor state untouched where its flag is clear.
    Editor loaded;
    // Seven is not the default start of 0. It stays only if the load leaves the range alone,
    // although the file does have a META chunk.
    loaded.state.animFirst = 7;
    auto back = ReadVoxFile(path, kVoxNotes, loaded.state);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->root);
    EXPECT_FALSE(back->palette);
    EXPECT_EQ(loaded.state.animFirst, 7);
}

TEST(VoxFile, EmptySceneHasTheExactByteLayout)
{
    QD_Scene scene;
    // Gives a root transform over a group without children, seen below as node 0 and node 1.
    scene.NewRoot();
    scene.palette = std::make_shared<QD_Palette>();
    scene.palette->LoadDefault();
    QD_VoxEditorState state;
    std::string path = TempPath("empty.vox");
    ASSERT_TRUE(WriteVoxFile(path, scene, state, kVoxScene | kVoxPalette));

    std::vector<Chunk> chunks;
    chunks.push_back({"META", Content().D({{"_content_digest", DigestPlaceholder()}, {"_anim_range", "0 30"}}).b});
    // After the node id and its pairs come the child id, a fixed -1, the layer (-1 for none) and
    // the number of frames. The identity pose leaves the frame's pairs empty.
    chunks.push_back({"nTRN", Content().I(0).D({}).I(1).I(-1).I(-1).I(1).D({}).b});
    chunks.push_back({"nGRP", Content().I(1).D({}).I(0).b});
    static const char* kColours[8] = {"255 204 153", "255 80 80", "246 129 143", "177 83 200",
                                      "86 135 210",  "80 85 200", "60 165 163",  "144 180 75"};
    // Sixteen layers are written even for an empty scene. The first eight have colours of their
    // own and the rest share one grey; the names are empty and have no pair.
    for (int i = 0; i < 16; ++i)
        chunks.push_back({"LAYR", Content().I(i).D({{"_color", i < 8 ? kColours[i] : "150 150 150"}}).I(-1).b});
    Content rgba;
    // The file starts at colour 1: its entry 0 is colours[1] and its entry 254 is colours[255].
    // The last four bytes are zero, which makes 255 * 4 + 4 = 1024 bytes, and colours[0] is not
    // stored.
    for (int i = 1; i < 256; ++i) {
        const LRV_RGBA8& c = scene.palette->colours[i];
        rgba.Raw({c.r, c.g, c.b, c.a});
    }
    rgba.I(0);
    chunks.push_back({"RGBA", rgba.b});
    // The expected file is built with the placeholder, and its digest is then worked out over
    // those bytes. A single differing byte therefore shows up in the digest as well.
    EXPECT_EQ(ReadFileBytes<Bytes>(path), WithContentDigest(BuildFile(chunks)));
}

TEST(VoxFile, SmallSceneHasTheExactByteLayout)
{
    QD_Scene scene;
    auto model = MakeModel(2, 3, 4, {V(1, 2, 3, 5)});
    auto shape = std::make_shared<QD_ShapeNode>(model);
    auto x = Xform(shape, Packed(0x11, 1, -2, 3));
    x->name = "leaf";
    x->layer = scene.layers[1];
    auto keyedShape = std::make_shared<QD_ShapeNode>(model);
    // Both keys name the still model, so the file has to hold one SIZE and XYZI pair, and all
    // references to it carry model id 0.
    keyedShape->frames = {{0, model, 0}, {4, model, 0}};
    keyedShape->loop = true;
    auto y = Xform(keyedShape, Packed(4, 0, 0, 0));
    y->hidden = true;
    // One key on a node whose pose is the identity: a case where the pose has to be written
    // although it would otherwise be left out.
    y->frames = {{2, Packed(4, 0, 0, 1), 0}};
    auto group = NewGroupNode();
    group->SetChildren({x, y});
    scene.root = MakeXformNode(QD_Transform(), group);
    scene.palette = std::make_shared<QD_Palette>();
    std::swap(scene.palette->indexMap[1], scene.palette->indexMap[255]);
    QD_VoxEditorState state;
    state.animFirst = 3;
    state.animLast = 9;
    // Two notes are stored as two; the writer does not fill them up to 32.
    state.notes = {"a", "bc"};
    std::string path = TempPath("small.vox");
    ASSERT_TRUE(WriteVoxFile(path, scene, state, -1));

    std::vector<Chunk> chunks;
    chunks.push_back({"META", Content().D({{"_content_digest", DigestPlaceholder()}, {"_anim_range", "3 9"}}).b});
    // Models come before the nodes that refer to them by position. Nodes are numbered depth first:
    // root 0, group 1, "leaf" 2 with its shape 3, the hidden transform 4 with its shape 5.
    chunks.push_back({"SIZE", Content().I(2).I(3).I(4).b});
    chunks.push_back({"XYZI", Content().I(1).Voxel(1, 2, 3, 5).b});
    chunks.push_back({"nTRN", Content().I(0).D({}).I(1).I(-1).I(-1).I(1).D({}).b});
    chunks.push_back({"nGRP", Content().I(1).D({}).I(2).I(2).I(4).b});
    chunks.push_back({"nTRN", Content().I(2).D({{"_name", "leaf"}}).I(3).I(-1).I(1).I(1).D({{"_r", "17"}, {"_t", "1 -2 3"}}).b});
    chunks.push_back({"nSHP", Content().I(3).D({}).I(1).I(0).D({}).b});
    // The pose goes into the node's own pairs as "_frm_t", since the frame list now holds the key.
    // The key has "_f" and "_t" but no "_r", because its rotation is the identity.
    chunks.push_back({"nTRN", Content().I(4).D({{"_hidden", "1"}, {"_frm_t", "0 0 0"}}).I(5).I(-1).I(-1).I(1).D({{"_f", "2"}, {"_t", "0 0 1"}}).b});
    // "_frm_id" names the still model, apart from the two keys that follow with their model id and
    // frame number.
    chunks.push_back({"nSHP", Content().I(5).D({{"_loop", "1"}, {"_frm_id", "0"}}).I(2).I(0).D({{"_f", "0"}}).I(0).D({{"_f", "4"}}).b});
    static const char* kColours[8] = {"255 204 153", "255 80 80", "246 129 143", "177 83 200",
                                      "86 135 210",  "80 85 200", "60 165 163",  "144 180 75"};
    for (int i = 0; i < 16; ++i)
        chunks.push_back({"LAYR", Content().I(i).D({{"_color", i < 8 ? kColours[i] : "150 150 150"}}).I(-1).b});
    // This palette never had its default colours loaded, so all 256 entries of four bytes are
    // zero.
    chunks.push_back({"RGBA", Bytes(1024, 0)});
    Bytes imap(256);
    // Stored with the same shift as the colours: byte i holds indexMap[i + 1]. The swap of entries
    // 1 and 255 therefore appears at bytes 0 and 254, and the last byte is zero.
    for (int i = 0; i < 255; ++i)
        imap[i] = uint8_t(i + 1);
    imap[0] = 255;
    imap[254] = 1;
    imap[255] = 0;
    chunks.push_back({"IMAP", imap});
    chunks.push_back({"NOTE", Content().I(2).S("a").S("bc").b});
    EXPECT_EQ(ReadFileBytes<Bytes>(path), WithContentDigest(BuildFile(chunks)));
}

TEST(VoxFile, MetaAndNotesAreRepairedOnLoad)
{
    struct Case {
        Pairs meta;
        int first, last;
    };
    // A reversed range is put in order, "40 10" becoming 10 to 40. The lone 500 is beyond the
    // limit and ends as 360 for both ends. Without a pair the range becomes 0 to 30, not the 77
    // set before the load.
    std::vector<Case> cases = {{{{"_anim_range", "40 10"}}, 10, 40}, {{{"_anim_range", "500"}}, 360, 360}, {{}, 0, 30}};
    for (const auto& c : cases) {
        std::string path = TempPath("meta.vox");
        WriteFileBytes(path, BuildFile({{"META", Content().D(c.meta).b}, {"NOTE", Content().I(3).S("x").S("y").S("z").b}}));
        QD_VoxEditorState state;
        state.animFirst = 77;
        // All 32 notes are filled beforehand to show that a load replaces the whole list: the
        // file's three notes take places 0 to 2 and the others become empty instead of keeping
        // "old".
        state.notes.assign(32, "old");
        state.cameraSlots = 10;
        ASSERT_TRUE(ReadVoxFile(path, -1, state));
        EXPECT_EQ(state.animFirst, c.first);
        EXPECT_EQ(state.animLast, c.last);
        EXPECT_EQ(state.notes[2], "z");
        EXPECT_EQ(state.notes[3], "");
        EXPECT_EQ(state.notes[31], "");
    }
    // Cameras outside the slots and materials outside 1..256 change nothing;
    // a load with the materials flag resets every record it does not hold.
    std::string path = TempPath("slots.vox");
    WriteFileBytes(path, BuildFile({{"rCAM", Content().I(12).D({{"_fov", "9"}}).b},
                                {"MATL", Content().I(0).D({{"_type", "_metal"}}).b},
                                {"MATL", Content().I(4).D({{"_type", "_metal"}}).b}}));
    QD_VoxEditorState state;
    int calls = 0;
    state.loadCamera = [&](int, const LRV_Dict&, std::vector<std::string>&) { ++calls; };
    ASSERT_TRUE(ReadVoxFile(path, -1, state));
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(state.materials);
    QD_Material defaults;
    defaults.SetDefaults();
    // Record 4 takes its type from the file's "_metal". Record 5 has no chunk and must equal the
    // defaults; the state held no materials before, so the load made them itself.
    EXPECT_EQ((*state.materials)[4].type, 3);
    EXPECT_EQ((*state.materials)[5].type, defaults[5].type);
    EXPECT_FLOAT_EQ((*state.materials)[5].params[2], defaults[5].params[2]);
}

TEST(VoxFile, SingleModelFiles)
{
    QD_PaletteModel record;
    record.model.Reset(LRV_Vec3i(5, 6, 7));
    record.model.voxels.Push(V(4, 5, 6, 1));
    record.model.voxels.Push(V(0, 0, 0, 255));
    record.palette.LoadDefault();
    record.palette.colours[1] = LRV_RGBA8(9, 8, 7, 100);
    record.name = "not stored";
    std::string path = TempPath("model.vox");
    ASSERT_TRUE(WriteVoxModel(record, path.c_str()));

    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    // The four are MAIN and then SIZE, XYZI and RGBA, so indexes 1 to 3 below are its children. A
    // single model file has no META chunk and hence no digest.
    ASSERT_EQ(r.Scan(), 4u);
    EXPECT_TRUE(r.chunks[1].Is("SIZE") && r.chunks[2].Is("XYZI") && r.chunks[3].Is("RGBA"));

    QD_PaletteModel back;
    // The name is not in the file, and a read must leave the caller's value alone: neither "not
    // stored" nor an empty string may appear.
    back.name = "kept";
    ASSERT_TRUE(ReadVoxModel(back, path.c_str()));
    EXPECT_EQ(back.name, "kept");
    EXPECT_EQ(back.model.size, LRV_Vec3i(5, 6, 7));
    ASSERT_EQ(back.model.voxels.Count(), 2);
    EXPECT_EQ(back.model.voxels[0], V(4, 5, 6, 1));
    EXPECT_EQ(back.palette.colours[1], LRV_RGBA8(9, 8, 7, 100)); // alpha as stored
    EXPECT_EQ(back.palette.colours[0], LRV_RGBA8(0, 0, 0, 0));

    EXPECT_FALSE(ReadVoxModel(back, TempPath("missing.vox").c_str()));
    // A well-formed file but for its first four letters, so the refusal can come from nothing
    // else.
    WriteFileBytes(TempPath("notvox.vox"), BuildFile({}, 200, "ABCD"));
    EXPECT_FALSE(ReadVoxModel(back, TempPath("notvox.vox").c_str()));
}

TEST(VoxFile, FailedWritesKeepTheOldFile)
{
    auto scene = RichScene();
    QD_VoxEditorState state;
    // The folder is never created, so the writers have no place to put a file and must report that
    // by returning false.
    EXPECT_FALSE(WriteVoxFile(TempPath("no-dir") + "/x.vox", *scene, state, -1));
    QD_PaletteModel record;
    EXPECT_FALSE(WriteVoxModel(record, (TempPath("no-dir") + "/x.vox").c_str()));

    // Files beyond the size limit cannot be written whole: the last good
    // copy stays byte for byte and no temporary file is left beside it.
    auto big = MakeModel(256, 256, 16, {});
    // The bits of i are split over x, y and z, so no voxel repeats: i = 99999 gives (159, 134, 1),
    // inside the model's size. At four bytes each the voxels take 400000 bytes, far beyond the
    // limit of 8192.
    for (int i = 0; i < 100000; ++i)
        big->voxels.Push(V(i & 255, (i >> 8) & 255, i >> 16, 1));
    auto group = NewGroupNode();
    group->SetChildren({Xform(std::make_shared<QD_ShapeNode>(big), QD_PackedTransform())});
    scene->root = MakeXformNode(QD_Transform(), group);
    record.model.Reset(LRV_Vec3i(256, 256, 16));
    record.model.voxels.Assign(big->voxels);
    record.palette.LoadDefault();

    const std::string folder = TempPath("limited");
    // Leftovers of an earlier run would upset the exact folder listings below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    const std::string scenePath = folder + "/scene.vox", modelPath = folder + "/model.vox";
    // The old files are themselves longer than the limit, so a writer that emptied them and began
    // again could not restore them.
    const std::string old(20000, 'g');
    WriteFileBytes(scenePath, old);
    WriteFileBytes(modelPath, old);
    // Both start as true, so a false later must come from the writers. They are checked after the
    // block, when the limit no longer holds and the captured output has been released.
    bool sceneOk = true, modelOk = true;
    testing::internal::CaptureStdout();
    {
        FileSizeLimit limit(8192);
        ASSERT_TRUE(limit.IsSet());
        sceneOk = WriteVoxFile(scenePath, *scene, state, -1);
        modelOk = WriteVoxModel(record, modelPath.c_str());
    }
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(sceneOk);
    EXPECT_FALSE(modelOk);
    // Compared inside EXPECT_TRUE so that a failure does not print 20000 characters.
    EXPECT_TRUE(ReadFileBytes(scenePath) == old);
    EXPECT_TRUE(ReadFileBytes(modelPath) == old);
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"model.vox", "scene.vox"}));

    // Without the limit both replace their files.
    EXPECT_TRUE(WriteVoxFile(scenePath, *scene, state, -1));
    EXPECT_TRUE(WriteVoxModel(record, modelPath.c_str()));
    EXPECT_FALSE(ReadFileBytes(scenePath) == old);
    QD_PaletteModel back;
    ASSERT_TRUE(ReadVoxModel(back, modelPath.c_str()));
    EXPECT_EQ(back.model.voxels.Count(), 100000);
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"model.vox", "scene.vox"}));
    std::filesystem::remove_all(folder);
}

TEST(RawVolume, ExactLengthAndLayout)
{
    // Builds a 2 x 2 x 2 volume: 12 bytes of dimensions, 8 cells and 256 colours of three bytes,
    // 788 in all. A positive extra adds that many bytes, a negative one drops a single byte.
    auto file = [](int extra) {
        Content c;
        c.I(2).I(2).I(2);
        // (i, j, k): i outermost; voxel (i, 1 - j, 1 - k).
        c.Raw({0, 255, 255, 255, 255, 255, 254, 255});
        // Colour parts are stored in steps of four: 63 reads as 252, and 64 would be 256 and is
        // held at 255. File colour t becomes palette entry t + 1, so entry 2 has red 4.
        for (int t = 0; t < 256; ++t)
            c.Raw({uint8_t(t % 64), 63, 64});
        c.Raw(Bytes(static_cast<size_t>(std::max(extra, 0)), 0));
        Bytes b = c.b;
        if (extra < 0)
            b.resize(b.size() - 1);
        return b;
    };
    ASSERT_EQ(file(0).size(), 788u);
    std::string path = TempPath("raw.xraw");
    WriteFileBytes(path, file(0));
    QD_Model model;
    QD_Palette palette;
    ASSERT_TRUE(ReadRawVolume(model, palette, path));
    EXPECT_EQ(model.size, LRV_Vec3i(2, 2, 2));
    // Six of the eight cells hold 255, which means empty. The other bytes give colour byte + 1, so
    // 0 becomes 1 and 254 becomes 255. Cell 6 is i = 1, j = 1, k = 0, since 6 = 4 + 2 + 0.
    ASSERT_EQ(model.voxels.Count(), 2);
    EXPECT_EQ(model.voxels[0], V(0, 1, 1, 1));   // byte 0 at (0, 0, 0)
    EXPECT_EQ(model.voxels[1], V(1, 0, 1, 255)); // byte 254 at (1, 1, 0)
    EXPECT_EQ(palette.colours[1], LRV_RGBA8(0, 252, 255, 255));
    EXPECT_EQ(palette.colours[2], LRV_RGBA8(4, 252, 255, 255));
    EXPECT_EQ(palette.colours[0], LRV_RGBA8(0, 0, 0, 0));

    for (int extra : {-1, 1}) {
        WriteFileBytes(path, file(extra));
        QD_Model m;
        QD_Palette p;
        EXPECT_FALSE(ReadRawVolume(m, p, path)) << extra;
    }
    // Dimensions whose product overflows, and zero dimensions.
    for (Content bad : {Content().I(0x7fffffff).I(0x7fffffff).I(0x7fffffff), Content().I(2).I(0).I(2)}) {
        // With 8 cells and 768 palette bytes the file is as long as the good one, 788 bytes; just
        // the dimensions differ.
        bad.Raw(Bytes(776, 0));
        WriteFileBytes(path, bad.b);
        QD_Model m;
        QD_Palette p;
        EXPECT_FALSE(ReadRawVolume(m, p, path));
    }

    // The whole-file reader falls back to it for the scene and palette groups.
    WriteFileBytes(path, file(0));
    QD_VoxEditorState state;
    auto scene = ReadVoxFile(path, -1, state);
    ASSERT_TRUE(scene && scene->palette);
    auto& g = static_cast<QD_GroupNode&>(*scene->root->child);
    ASSERT_EQ(g.children.size(), 1u);
    EXPECT_EQ(g.children[0]->transform.t[2], 1);
    EXPECT_EQ(scene->palette->colours[2], LRV_RGBA8(4, 252, 255, 255));
    // A raw volume has a scene and a palette but no notes, so asking for notes alone has to fail.
    EXPECT_FALSE(ReadVoxFile(path, kVoxNotes, state));
}

// A full 256^3 volume: 16.7 million voxels, loaded in linear time (the list
// used to grow by a fixed step, which made this load take many minutes).
TEST(RawVolume, FullVolumeLoadsWhole)
{
    Content c;
    c.I(256).I(256).I(256);
    Bytes cells(size_t(256) * 256 * 256);
    // The remainder runs from 0 to 254 and never reaches 255, the empty cell, so the volume yields
    // a voxel for each of its 16777216 cells.
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = uint8_t(i % 255);
    c.Raw(cells);
    c.Raw(Bytes(768, 1));
    std::string path = TempPath("full.xraw");
    WriteFileBytes(path, c.b);
    QD_Model model;
    QD_Palette palette;
    ASSERT_TRUE(ReadRawVolume(model, palette, path));
    EXPECT_EQ(model.size, LRV_Vec3i(256, 256, 256));
    ASSERT_EQ(model.voxels.Count(), 256 * 256 * 256);
    // Byte (i, j, k) is the voxel (i, 255 - j, 255 - k) of colour byte + 1.
    EXPECT_EQ(model.voxels[0], V(0, 255, 255, 1));
    // 256 leaves remainder 1 on division by 255, and so does its cube. The last index is one less
    // and leaves 0, so the last voxel has colour 1.
    EXPECT_EQ(model.voxels[256 * 256 * 256 - 1], V(255, 0, 0, (256 * 256 * 256 - 1) % 255 + 1));
    std::remove(path.c_str());
}

// The digest among a file's first bytes tells its content: two writes of one
// scene give the same file, byte for byte; a scene one voxel apart another
// digest. A backup says its work is unsaved, after the digest; a user's file
// carries no such word. The values are read from the file's first bytes.
TEST(VoxFile, TheFirstBytesCarryTheContentsDigest)
{
    // Each call builds its scene anew, so equal files cannot come from state shared between two
    // writes. With an empty backupWork the writer stores no such pair.
    const auto write = [](const std::string& name, int colour, bool backup) {
        QD_Scene scene;
        std::vector<std::shared_ptr<QD_ShapeModel>> models{MakeModel(2, 2, 2, {V(0, 0, 0, 1), V(1, 1, 1, colour)})};
        scene.BuildFromModels(models);
        scene.palette = std::make_shared<QD_Palette>();
        QD_VoxEditorState state;
        state.sourceFile = "/" + std::string(5000, 'p'); // a long value after the head's
        state.backupWork = backup ? kBackupWorkUnsaved : "";
        const std::string path = TempPath(name);
        EXPECT_TRUE(WriteVoxFile(path, scene, state, -1));
        return path;
    };
    const std::string a = write("digest-a.vox", 5, false), again = write("digest-again.vox", 5, false);
    const std::string other = write("digest-other.vox", 6, false), backup = write("digest-backup.vox", 5, true);
    EXPECT_EQ(ReadFileBytes<Bytes>(a), ReadFileBytes<Bytes>(again));
    // Returns "-" when the key is missing, which keeps that apart from a pair with an empty value.
    const auto head = [](const std::string& path, const char* key) {
        QD_VoxHeadValue v;
        const int fd = open(path.c_str(), O_RDONLY);
        const bool found = fd >= 0 && ReadVoxHeadValue(fd, key, &v);
        if (fd >= 0)
            close(fd);
        return found ? v.value : std::string("-");
    };
    const std::string digest = head(a, kVoxDigestKey);
    EXPECT_EQ(digest.size(), kContentDigestSize);
    EXPECT_NE(digest, DigestPlaceholder());
    EXPECT_NE(head(other, kVoxDigestKey), digest);
    EXPECT_EQ(head(a, kVoxBackupWorkKey), "-");
    EXPECT_EQ(head(backup, kVoxBackupWorkKey), kBackupWorkUnsaved);
    // The backup holds the same scene as the first file, yet its backup word is among the digested
    // bytes, so the digests differ.
    EXPECT_NE(head(backup, kVoxDigestKey), digest);
    // The backup's word lies where the head says: a word of its length
    // written there is read back.
    QD_VoxHeadValue at;
    const int fd = open(backup.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(ReadVoxHeadValue(fd, kVoxBackupWorkKey, &at));
    // The word's size stands before it in the file, and the sizes of the enclosing chunks depend
    // on it. Only a word of the same seven bytes can be put in its place without moving or
    // resizing anything.
    ASSERT_EQ(pwrite(fd, kBackupWorkSettled, 7, at.offset), 7);
    close(fd);
    EXPECT_EQ(head(backup, kVoxBackupWorkKey), kBackupWorkSettled);
}

// The digest of a file's bytes is its mark while nothing changed it, and
// another digest after any change, also one that keeps the mark: a byte in
// place, a byte appended, the tail cut, the main chunk's size.
TEST(VoxFile, TheDigestOfTheBytesIsTheMarkOnlyWhileNothingChanged)
{
    QD_Scene scene;
    std::vector<std::shared_ptr<QD_ShapeModel>> models{MakeModel(2, 2, 2, {V(0, 0, 0, 1), V(1, 1, 1, 7)})};
    scene.BuildFromModels(models);
    scene.palette = std::make_shared<QD_Palette>();
    const std::string path = TempPath("bytes-digest.vox");
    ASSERT_TRUE(WriteVoxFile(path, scene, QD_VoxEditorState(), -1));
    const Bytes written = ReadFileBytes<Bytes>(path);
    // Writes the bytes to a scratch file, since both the mark and the digest are read through a
    // descriptor. With a null mark the head is not looked at.
    const auto digestOf = [&](const Bytes& bytes, std::string* mark) {
        const std::string p = TempPath("bytes-digest-changed.vox");
        WriteFileBytes(p, bytes);
        const int fd = open(p.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        QD_VoxHeadValue v;
        if (mark)
            *mark = ReadVoxHeadValue(fd, kVoxDigestKey, &v) ? v.value : std::string();
        const std::string digest = DigestOfFileBytes(fd);
        close(fd);
        return digest;
    };
    std::string mark;
    const std::string whole = digestOf(written, &mark);
    ASSERT_EQ(mark.size(), kContentDigestSize);
    // The mark cannot cover itself: it was taken with the placeholder in its place and MAIN's
    // children size still zero. The digest of the finished file must allow for both to arrive at
    // the same value.
    EXPECT_EQ(whole, mark);
    Bytes inPlace = written;
    inPlace[inPlace.size() - 5] ^= 1; // a byte near the end
    Bytes appended = written;
    appended.push_back(0);
    const Bytes cut(written.begin(), written.end() - 4);
    Bytes mainSize = written;
    // Byte 16 is the lowest of MAIN's children size, after the 8 byte file header, MAIN's id and
    // its content size. The mark was computed with this size as zero, so a change here has to be
    // noticed by other means.
    mainSize[16] ^= 1;
    const struct {
        const char* what;
        const Bytes& bytes;
    } changes[] = {{"a byte in place", inPlace}, {"a byte appended", appended}, {"the tail cut", cut},
                   {"the main chunk's size", mainSize}};
    for (const auto& c : changes) {
        std::string keptMark;
        EXPECT_NE(digestOf(c.bytes, &keptMark), whole) << c.what;
        EXPECT_EQ(keptMark, mark) << c.what << ": the mark stays";
    }
    // A file of another writer: the digest of its bytes, the same for the
    // same bytes.
    const Bytes other = {'V', 'O', 'X', ' ', 150, 0, 0, 0};
    // These eight bytes hold the file id and a version but no chunk, so there is no mark to read.
    // Both calls rewrite the same scratch file and must still agree.
    EXPECT_EQ(digestOf(other, nullptr), digestOf(other, nullptr));
    EXPECT_NE(digestOf(other, nullptr), whole);
}

// The head is read from any bytes: a value is found only when the file is a
// scene file whose first chunk is META and the pair lies whole in the
// chunk and in the bytes given.
TEST(VoxFile, TheHeadIsReadFromAnyBytes)
{
    // The offsets used below follow from this layout: META begins at 20, its content size is at
    // 24, the pair count at 32 and the first pair at 36. The second pair begins at 47, and its
    // value is the last 7 of the file's 74 bytes.
    const Bytes good = BuildFile({{"META", Content().D({{"_a", "1"}, {"_backup_work", "unsaved"}}).b}});
    struct Case {
        const char* what;
        Bytes bytes;
        const char* value; // null: none found
    };
    Bytes cut = good;
    // Leaves "unsa" of the value while its size still says 7.
    cut.resize(cut.size() - 3);
    Bytes hugeCount = good, hugeKey = good, negativeValue = good, longChunk = good, shortChunk = good;
    const int32_t big = 0x7fffffff, negative = -5, four = 4;
    std::memcpy(hugeCount.data() + 32, &big, 4);                // the pair count
    std::memcpy(hugeKey.data() + 36 + 4 + 2 + 4 + 1, &big, 4);  // the second key's size
    std::memcpy(negativeValue.data() + 36 + 4 + 2, &negative, 4); // the first value's size
    std::memcpy(longChunk.data() + 24, &big, 4);                // META's own size
    std::memcpy(shortChunk.data() + 24, &four, 4);              // META's own size: the count alone
    // A count or chunk size that is too large does no harm while the wanted pair lies whole in the
    // bytes, so those two cases still find it. A bad size in the pairs on the way to the value
    // ends the search, as nothing after it can be located.
    std::vector<Case> cases = {
        {"whole", good, "unsaved"},
        {"cut in the value", cut, nullptr},
        {"a count beyond the bytes", hugeCount, "unsaved"},
        {"a key size beyond the bytes", hugeKey, nullptr},
        {"a negative value size", negativeValue, nullptr},
        {"a chunk size beyond the bytes", longChunk, "unsaved"},
        {"the pair outside its chunk", shortChunk, nullptr},
        {"another first chunk", BuildFile({{"SIZE", Content().I(1).I(1).I(1).b}, {"META", Content().D({{"_backup_work", "unsaved"}}).b}}), nullptr},
        {"another file", BuildFile({{"META", Content().D({{"_backup_work", "unsaved"}}).b}}, 200, "ABCD"), nullptr},
        {"nothing", Bytes(), nullptr},
    };
    for (const Case& c : cases) {
        QD_VoxHeadValue v;
        const bool found = FindVoxHeadValue(c.bytes.data(), c.bytes.size(), kVoxBackupWorkKey, &v);
        EXPECT_EQ(found, c.value != nullptr) << c.what;
        // The second condition keeps a null expected value out of the string comparison when a
        // pair was found against expectation.
        if (found && c.value)
            EXPECT_EQ(v.value, c.value) << c.what;
    }
}
