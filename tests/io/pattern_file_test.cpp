// The pattern import's reading of ".vox" files: every model in file order,
// the first RGBA and IMAP chunks, and the chunks too short to be used.

#include "io/pattern_file.h"

#include "io_test_support.h"

#include "base/xiff.h"
#include "scene/model.h"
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
    EXPECT_TRUE(w.Close());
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

} // namespace
