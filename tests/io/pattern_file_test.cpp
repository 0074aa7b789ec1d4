// The pattern list's sources: the reading of pattern files (every model in
// file order, the first RGBA and IMAP chunks, the chunks too short to be
// used) and their colours moved into the scene's palette, the open model's
// selected voxels, and the shapes below selected nodes.

#include "io/pattern_file.h"
#include "io/pattern_sources.h"

#include "io_test_support.h"

#include "base/xiff.h"
#include "editor/model_editor.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"

#include <functional>

namespace {

// A ".vox" file of hand-made chunks.
std::string WriteChunks(const ScratchDir& dir, const char* name, const std::function<void(LRV_XiffWriter&)>& body)
{
    const std::string path = dir.File(name);
    LRV_XiffWriter w;
    EXPECT_TRUE(w.OpenVox(path));
    body(w);
    EXPECT_TRUE(w.Finish());
    return path;
}

void Model(LRV_XiffWriter& w, int sx, int sy, int sz, std::initializer_list<std::array<uint8_t, 4>> voxels)
{
    w.BeginChunk(XiffId("SIZE"));
    w.WriteInt32(sx);
    w.WriteInt32(sy);
    w.WriteInt32(sz);
    w.EndChunk(XiffId("SIZE"));
    w.BeginChunk(XiffId("XYZI"));
    w.WriteInt32(int32_t(voxels.size()));
    for (const auto& v : voxels)
        w.Write(v.data(), 4);
    w.EndChunk(XiffId("XYZI"));
}

// n bytes of a chunk: byte i is (i * step + first) mod 256.
void Bytes(LRV_XiffWriter& w, const char (&id)[5], size_t n, int first, int step)
{
    w.BeginChunk(XiffId(id));
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = uint8_t((int(i) * step + first) & 255);
        w.Write(&b, 1);
    }
    w.EndChunk(XiffId(id));
}

// A display order moving colour c to position 256 - c.
void ReversedMap(LRV_XiffWriter& w)
{
    w.BeginChunk(XiffId("IMAP"));
    for (int c = 1; c < 256; ++c) {
        const uint8_t p = uint8_t(256 - c);
        w.Write(&p, 1);
    }
    const uint8_t zero = 0;
    w.Write(&zero, 1);
    w.EndChunk(XiffId("IMAP"));
}

TEST(PatternFile, EveryModelInFileOrderWithTheFilesPalette)
{
    ScratchDir dir;
    const std::string path = WriteChunks(dir, "three.vox", [](LRV_XiffWriter& w) {
        Model(w, 2, 2, 2, {{{1, 1, 1, 4}}});
        Model(w, 3, 1, 1, {{{0, 0, 0, 5}}, {{2, 0, 0, 6}}});
        Model(w, 1, 1, 1, {{{0, 0, 0, 7}}});
        Bytes(w, "RGBA", 1024, 0, 1); // colour i: bytes 4(i-1) .. 4(i-1)+3
        Bytes(w, "RGBA", 1024, 9, 0); // only the first RGBA counts
        ReversedMap(w);
    });
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    QD_Palette palette;
    ASSERT_TRUE(ReadPatternFile(path, models, palette));
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0]->size, LRV_Vec3i(2, 2, 2));
    EXPECT_EQ(models[1]->voxels.count, 2);
    EXPECT_EQ(models[2]->voxels[0], PackVoxel(0, 0, 0, 7));
    EXPECT_EQ(palette.colours[1], LRV_RGBA8(0, 1, 2, 255)); // alpha made opaque
    EXPECT_EQ(palette.colours[2], LRV_RGBA8(4, 5, 6, 255));
    EXPECT_EQ(palette.colours[0], LRV_RGBA8(0, 0, 0, 0));
    EXPECT_EQ(palette.indexMap[1], 255);
    EXPECT_EQ(palette.inverseMap[255], 1);
    EXPECT_EQ(palette.indexMap[0], 0);
}

// Chunks that cannot hold their 255 entries count as absent; nothing is read
// beyond a chunk's own content.
TEST(PatternFile, ShortOrMissingPaletteChunks)
{
    QD_Palette builtIn;
    builtIn.LoadDefault();
    const struct {
        const char* name;
        std::function<void(LRV_XiffWriter&)> palette;
        bool colours; // the file's colours (else the built-in ones)
        bool map;     // the file's display order (else the identity)
    } cases[] = {
        {"none", [](LRV_XiffWriter&) {}, false, false},
        {"whole", [](LRV_XiffWriter& w) { Bytes(w, "RGBA", 1020, 3, 1); ReversedMap(w); }, true, true},
        // Short RGBA followed by a chunk whose bytes a reader leaving the
        // chunk would take for colours.
        {"short colours", [](LRV_XiffWriter& w) { Bytes(w, "RGBA", 1016, 3, 1); Bytes(w, "XTRA", 64, 200, 0); }, false,
         false},
        {"short map", [](LRV_XiffWriter& w) { Bytes(w, "RGBA", 1020, 3, 1); Bytes(w, "IMAP", 254, 1, 1); }, true,
         false},
        {"empty chunks", [](LRV_XiffWriter& w) { Bytes(w, "RGBA", 0, 0, 0); Bytes(w, "IMAP", 0, 0, 0); }, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ScratchDir dir;
        const std::string path = WriteChunks(dir, "p.vox", [&](LRV_XiffWriter& w) {
            Model(w, 1, 1, 1, {{{0, 0, 0, 1}}});
            k.palette(w);
        });
        std::vector<std::shared_ptr<QD_ShapeModel>> models;
        QD_Palette palette;
        ASSERT_TRUE(ReadPatternFile(path, models, palette));
        if (k.colours)
            EXPECT_EQ(palette.colours[1], LRV_RGBA8(3, 4, 5, 255));
        else
            EXPECT_EQ(palette.colours, builtIn.colours);
        EXPECT_EQ(palette.indexMap[1], k.map ? 255 : 1);
        EXPECT_EQ(palette.colours[0], LRV_RGBA8(0, 0, 0, 0));
    }
}

TEST(PatternFile, FilesWithoutModelsOrOfAnotherKindFail)
{
    ScratchDir dir;
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    QD_Palette palette;
    EXPECT_FALSE(ReadPatternFile(dir.File("missing.vox"), models, palette));
    const std::string empty = WriteChunks(dir, "empty.vox", [](LRV_XiffWriter& w) { Bytes(w, "RGBA", 1024, 0, 1); });
    EXPECT_FALSE(ReadPatternFile(empty, models, palette));
    std::string other = ReadFileBytes(WriteChunks(dir, "m.vox", [](LRV_XiffWriter& w) { Model(w, 1, 1, 1, {}); }));
    other[0] = 'X';
    EXPECT_FALSE(ReadPatternFile(dir.Write("other.vox", other), models, palette));
    EXPECT_FALSE(ReadPatternFile(dir.Write("short.vox", std::string("VOX ")), models, palette));
}

// "pat" carries the scene's colours, "bare" no colours at all.
struct LoadCase {
    const char* name;
    const char* argument; // in the scratch folder
    bool match;
    bool ok;
    int colour; // of the second model's voxel
};

TEST(PatternSources, LoadPatternModelsAppendsTheExtensionAndRecolours)
{
    QD_Palette builtIn;
    builtIn.LoadDefault();
    // The scene shows the built-in colours in reverse: colour c holds the
    // built-in colour 256 - c.
    QD_Palette scene = builtIn;
    for (int c = 1; c < 256; ++c)
        scene.colours[size_t(c)] = builtIn.colours[size_t(256 - c)];
    const LoadCase cases[] = {
        {"extension appended", "pat", true, true, 6},
        {"capital extension kept", "P.VOX", true, true, 6},
        {"other extension gets vox", "pat.txt", true, false, 0},
        {"missing file", "none", true, false, 0},
        // Without colours the file shows the built-in ones: nearest colour
        // finds built-in colour 6 at the scene's colour 250.
        {"built-in colours matched", "bare", true, true, 250},
        // Matching off: by display position (both maps are the identity).
        {"built-in colours by position", "bare", false, true, 6},
    };
    for (const LoadCase& k : cases) {
        SCOPED_TRACE(k.name);
        ScratchDir dir;
        for (const char* name : {"pat.vox", "P.VOX"})
            WriteChunks(dir, name, [&](LRV_XiffWriter& w) {
                Model(w, 1, 1, 1, {{{0, 0, 0, 5}}});
                Model(w, 2, 1, 1, {{{1, 0, 0, 6}}});
                w.BeginChunk(XiffId("RGBA"));
                for (int c = 1; c < 257; ++c)
                    w.Write(&scene.colours[size_t(c & 255)], 4);
                w.EndChunk(XiffId("RGBA"));
            });
        WriteChunks(dir, "bare.vox", [&](LRV_XiffWriter& w) {
            Model(w, 1, 1, 1, {{{0, 0, 0, 5}}});
            Model(w, 2, 1, 1, {{{1, 0, 0, 6}}});
        });
        WriteChunks(dir, "pat.txt", [](LRV_XiffWriter& w) { Model(w, 1, 1, 1, {{{0, 0, 0, 5}}}); });
        auto before = std::make_shared<QD_ShapeModel>();
        std::vector<std::shared_ptr<QD_ShapeModel>> models{before};
        const std::string path = dir.File(k.argument);
        ASSERT_EQ(LoadPatternModels(path, scene, k.match, models), k.ok);
        if (!k.ok) {
            ASSERT_EQ(models.size(), 1u);
            EXPECT_EQ(models[0], before);
            continue;
        }
        ASSERT_EQ(models.size(), 2u);
        EXPECT_EQ(models[0]->size, LRV_Vec3i(1, 1, 1));
        ASSERT_EQ(models[1]->voxels.count, 1);
        EXPECT_EQ(models[1]->voxels[0], PackVoxel(1, 0, 0, k.colour));
    }
}

TEST(PatternSources, SelectedVoxelsElseTheWholeModelInTheEditSize)
{
    auto base = std::make_shared<QD_Model>(LRV_Vec3i(5, 4, 3));
    base->voxels.Push(PackVoxel(0, 0, 0, 7));
    base->voxels.Push(PackVoxel(4, 3, 2, 8));
    base->voxels.Push(PackVoxel(2, 1, 0, 9));
    QD_ModelEditor editor;
    editor.Load(base, nullptr);

    QD_PaletteModel whole = MakeSelectionPattern(editor);
    EXPECT_EQ(whole.model.size, LRV_Vec3i(5, 4, 3));
    EXPECT_EQ(SortedVoxels(whole.model), SortedVoxels(*base));

    QD_Volume mask(editor.m_size);
    mask.Set(LRV_Vec3i(4, 3, 2), 1);
    editor.SelectVoxels(mask);
    QD_PaletteModel selected = MakeSelectionPattern(editor);
    EXPECT_EQ(selected.model.size, LRV_Vec3i(5, 4, 3));
    EXPECT_EQ(SortedVoxels(selected.model), std::vector<uint32_t>{PackVoxel(4, 3, 2, 8)});

    QD_ModelEditor empty;
    empty.Load(std::make_shared<QD_Model>(LRV_Vec3i(2, 2, 2)), nullptr);
    EXPECT_EQ(MakeSelectionPattern(empty).model.voxels.count, 0);
}

std::shared_ptr<QD_XformNode> Over(const std::shared_ptr<QD_ContentNode>& content)
{
    auto x = std::make_shared<QD_XformNode>();
    x->child = content;
    return x;
}

std::shared_ptr<QD_ShapeModel> Cube(int side, int colour)
{
    auto m = std::make_shared<QD_ShapeModel>(LRV_Vec3i(side, side, side));
    m->voxels.Push(PackVoxel(0, 0, 0, colour));
    return m;
}

// Selected: a (shape sa of model M), b (shape sb, also of M), g (a group of
// c (shape sc of model N), d (shape sa again) and a nested group h shared
// with the selected node e, h holding f (shape sf of model O)), then e.
TEST(PatternSources, CollectPatternNodesByModelOrByShapeNode)
{
    auto M = Cube(3, 1), N = Cube(2, 2), O = Cube(1, 3);
    auto sa = std::make_shared<QD_ShapeNode>(M), sb = std::make_shared<QD_ShapeNode>(M);
    auto sc = std::make_shared<QD_ShapeNode>(N), sf = std::make_shared<QD_ShapeNode>(O);
    auto h = std::make_shared<QD_GroupNode>();
    h->children = {Over(sf)};
    auto g = std::make_shared<QD_GroupNode>();
    g->children = {Over(sc), Over(sa), Over(h)};
    const std::vector<std::shared_ptr<QD_XformNode>> selected{Over(sa), Over(sb), nullptr, Over(g), Over(h)};

    const auto models = CollectPatternNodes(selected, false);
    ASSERT_EQ(models.size(), 3u);
    const std::shared_ptr<QD_ShapeModel> expectedModels[] = {M, N, O};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(models[i]->model, expectedModels[i]); // shared, not copied
        EXPECT_NE(models[i], sa);
        EXPECT_NE(models[i], sb);
        const int side = expectedModels[i]->size[0]; // bounds up to date: centred on the node
        EXPECT_EQ(models[i]->sizeBox, QD_IntBox(LRV_Vec3i(-side / 2, -side / 2, -side / 2), LRV_Vec3i(side - side / 2, side - side / 2, side - side / 2)));
    }

    const auto shapes = CollectPatternNodes(selected, true);
    const std::vector<std::shared_ptr<QD_ShapeNode>> expectedShapes{sa, sb, sc, sf};
    EXPECT_EQ(shapes, expectedShapes);
    EXPECT_EQ(M->id, -1);
    EXPECT_EQ(sa->id, -1);

    EXPECT_TRUE(CollectPatternNodes({Over(std::make_shared<QD_GroupNode>()), nullptr}, false).empty());
}

} // namespace
