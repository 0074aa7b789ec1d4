/*
 * Scans the chunks first, because the model reading and both FirstChunk lookups work on the
 * reader's chunk list. The models are replaced before the palette is built, so a file without
 * models returns false with both outputs already overwritten. A caller that must keep its old data
 * passes temporaries, as LoadPatternModels does.
 */
#include "io/pattern_file.h"

#include "base/xiff.h"
#include "scene/model.h"
#include "scene/palette.h"
#include "scene/vox_file.h"

namespace {

const LRV_XiffChunkEntry* FirstChunk(const LRV_XiffReader& reader, const char (&id)[5])
{
    for (const LRV_XiffChunkEntry& c : reader.chunks)
        if (c.Is(id))
            return &c;
    return nullptr;
}

} // namespace

bool ReadPatternFile(const std::string& utf8Path, std::vector<std::shared_ptr<QD_ShapeModel>>& models,
                     QD_Palette& palette)
{
    LRV_XiffReader reader;
    if (!reader.Open(utf8Path) || static_cast<uint32_t>(reader.fileId) != XiffId("VOX "))
        return false;
    // The chunks as a scene's open lists them.
    ScanVoxChunks(reader);
    models.clear();
    ReadVoxModels(reader, models);

    palette = QD_Palette();
    const LRV_XiffChunkEntry* rgba = FirstChunk(reader, "RGBA");
    LRV_RGBA8 colours[255];
    // The stored entries start at colour 1, so colours[0] becomes palette colour 1 and
    // colours[254] becomes colour 255; colour 0 is then set transparent.
    if (rgba && reader.OpenChunk(*rgba) && reader.Read(colours, sizeof(colours))) {
        for (int i = 1; i < 256; ++i) {
            palette.colours[size_t(i)] = colours[i - 1];
            palette.colours[size_t(i)].a = 255;
        }
        palette.colours[0] = LRV_RGBA8(0, 0, 0, 0);
    } else {
        palette.LoadDefault();
    }
    const LRV_XiffChunkEntry* imap = FirstChunk(reader, "IMAP");
    uint8_t positions[255];
    if (imap && reader.OpenChunk(*imap) && reader.Read(positions, sizeof(positions))) {
        for (int i = 1; i < 256; ++i)
            palette.indexMap[size_t(i)] = positions[i - 1];
        palette.indexMap[0] = 0;
        palette.ValidateMap();
    }
    reader.Close();
    return !models.empty();
}
