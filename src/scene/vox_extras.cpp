// The chunks a scene file carries for the editor (META, MATL, rOBJ, rCAM,
// NOTE) and the whole-file reader.

#include "scene/vox_file.h"

#include "base/text.h"
#include "scene/material.h"
#include "scene/model.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/vox_head.h"

#include <algorithm>

void ReadVoxMeta(LRV_XiffReader& r, QD_VoxEditorState& state)
{
    bool seen = false;
    for (const auto& c : r.chunks) {
        if (!c.Is("META"))
            continue;
        // The last one holds the settings; each starts from the defaults.
        if (seen)
            VoxChunkGivenAgain(r, c);
        seen = true;
        state.animFirst = 0;
        state.animLast = 30;
        state.sourceFile.clear();
        state.sourceDigest.clear();
        state.sourceStamp.reset();
        state.sourceReadWithFaults = false;
        state.sourceRecovered = false;
        state.sourceFormat.clear();
        LRV_Dict d;
        if (!r.OpenChunk(c))
            continue;
        r.ReadDict(d);
        auto it = d.find("_anim_range");
        LRV_Vec2i range;
        if (it != d.end() && VoxNumbersInRange(r, d, "_anim_range") && ParseVec2i(it->second, &range)) {
            state.animFirst = std::clamp(range[0], 0, 360);
            state.animLast = std::clamp(range[1], 0, 360);
        }
        if (state.animLast < state.animFirst)
            std::swap(state.animFirst, state.animLast);
        it = d.find(kVoxSourceFileKey);
        if (it != d.end())
            state.sourceFile = it->second;
        it = d.find(kVoxSourceDigestKey);
        if (it != d.end() && IsVoxDigestText(it->second))
            state.sourceDigest = it->second;
        LRV_FileStamp stamp;
        it = d.find("_source_stamp");
        if (it != d.end() && ParseFileStamp(it->second, &stamp))
            state.sourceStamp = stamp;
        int faulty = 0;
        it = d.find("_source_faults");
        state.sourceReadWithFaults =
            it != d.end() && VoxNumbersInRange(r, d, "_source_faults") && ParseInt(it->second, &faulty) && faulty != 0;
        int recovered = 0;
        it = d.find("_source_recovered");
        state.sourceRecovered = it != d.end() && VoxNumbersInRange(r, d, "_source_recovered") &&
                                ParseInt(it->second, &recovered) && recovered != 0;
        // A format's name goes into questions to the user: a short word.
        it = d.find("_source_format");
        if (it != d.end() && !it->second.empty() && it->second.size() <= 32 &&
            PrintableBytes(it->second) == it->second)
            state.sourceFormat = it->second;
    }
}

void ReadVoxMaterials(LRV_XiffReader& r, QD_VoxEditorState& state)
{
    auto table = std::make_shared<QD_Material>();
    table->SetDefaults();
    std::vector<uint8_t> seen(257, 0);
    for (const auto& c : r.chunks) {
        if (!c.Is("MATL") || !r.OpenChunk(c))
            continue;
        int32_t index = 0;
        if (!r.ReadInt32(index))
            continue;
        if (index < 1 || index > 256) {
            r.Fault(FormatString("vox error: material: invalid index: %d\n", index), false);
            continue;
        }
        // The later record replaces the earlier one whole.
        if (seen[static_cast<size_t>(index)])
            r.Fault(FormatString("vox error: material: given twice: %d\n", index), false);
        seen[static_cast<size_t>(index)] = 1;
        LRV_Dict d;
        if (r.ReadDict(d))
            ReadMaterialDict(table->records[static_cast<size_t>(index)], d, index);
    }
    state.materials = std::move(table);
}

void ReadVoxRenderSettings(LRV_XiffReader& r, QD_VoxEditorState& state)
{
    for (const auto& c : r.chunks) {
        if (!c.Is("rOBJ") || !r.OpenChunk(c))
            continue;
        LRV_Dict d;
        if (r.ReadDict(d) && state.readRenderSettings)
            state.readRenderSettings(d);
    }
}

void ReadVoxCameras(LRV_XiffReader& r, QD_VoxEditorState& state)
{
    // A slot's camera is the last chunk given for it: a camera takes the
    // keys a chunk holds over those it has, so the earlier chunks of a
    // slot are passed over (a fault each), never mixed into it.
    std::vector<const LRV_XiffChunkEntry*> last(static_cast<size_t>(std::max(state.cameraSlots, 0)), nullptr);
    for (const auto& c : r.chunks) {
        if (!c.Is("rCAM") || !r.OpenChunk(c))
            continue;
        int32_t slot = -1;
        if (!r.ReadInt32(slot))
            continue;
        if (slot < 0 || slot >= state.cameraSlots) {
            r.Fault(FormatString("vox error: camera: invalid slot: %d\n", slot), false);
            continue;
        }
        if (last[static_cast<size_t>(slot)])
            r.Fault(FormatString("vox error: camera: slot given twice: %d\n", slot), false);
        last[static_cast<size_t>(slot)] = &c;
    }
    for (size_t slot = 0; slot < last.size(); ++slot) {
        LRV_Dict d;
        if (last[slot] && r.OpenChunk(*last[slot]) && r.Skip(4) && r.ReadDict(d) && state.loadCamera)
            state.loadCamera(static_cast<int>(slot), d);
    }
}

void ReadVoxNotes(LRV_XiffReader& r, QD_VoxEditorState& state)
{
    if (state.notes.size() < size_t(kVoxNoteSlots))
        state.notes.resize(kVoxNoteSlots);
    bool seen = false;
    for (const auto& c : r.chunks) {
        if (!c.Is("NOTE"))
            continue;
        // The last one holds the notes: each replaces every slot.
        if (seen)
            VoxChunkGivenAgain(r, c);
        seen = true;
        if (!r.OpenChunk(c))
            continue;
        int32_t n = 0;
        r.ReadInt32(n);
        for (size_t i = 0; i < state.notes.size(); ++i) {
            std::string text;
            if (static_cast<int64_t>(i) < n && !r.ReadString(text))
                text.clear();
            state.notes[i] = std::move(text);
        }
        // Notes beyond the slots have no place: those with a text are lost.
        int beyond = 0;
        std::string text;
        for (int64_t i = static_cast<int64_t>(state.notes.size()); i < n && r.ReadString(text); ++i)
            beyond += text.empty() ? 0 : 1;
        if (beyond > 0)
            r.Fault(FormatString("vox error: note: beyond the %d slots: %d\n", static_cast<int>(state.notes.size()),
                                 beyond),
                    false);
    }
}

namespace {

// A file its writer finished is its MAIN chunk and nothing more, and every
// chunk has an id: bytes beyond what MAIN holds, MAIN holding more than
// there is, or chunks of zero bytes where ids belong tell of a write that
// did not end (a crash while a save wrote through the file, whose new size
// was reserved as zeros) or of a cut. The chunks are read all the same; the
// faults are reported.
void CheckFinished(LRV_XiffReader& r)
{
    int64_t children = 0;
    if (!r.chunks.empty() && r.chunks[0].Is("MAIN") && r.chunks[0].offset == 8 &&
        r.ReadChildrenSize(r.chunks[0], children) && 20 + children != r.fileSize)
        r.Fault(FormatString("vox error: the main chunk holds %lld bytes, the file %lld after it\n",
                             static_cast<long long>(children), static_cast<long long>(r.fileSize - 20)),
                false);
    for (const LRV_XiffChunkEntry& c : r.chunks) {
        if (c.Id() == 0) {
            r.Fault(FormatString("vox error: zero bytes where a chunk begins: %lld\n", static_cast<long long>(c.offset)),
                    false);
            break;
        }
    }
}

// The chunks a scene file is made of. The others, of which nothing is read,
// are not written back by a save: each is a fault. (A chunk of another
// kind may describe models and nodes by the numbers a save gives anew, so
// it is not carried over unread.)
void CheckKnownChunks(LRV_XiffReader& r)
{
    static const uint32_t kKnown[] = {XiffId("MAIN"), XiffId("SIZE"), XiffId("XYZI"), XiffId("nTRN"),
                                      XiffId("nGRP"), XiffId("nSHP"), XiffId("LAYR"), XiffId("RGBA"),
                                      XiffId("IMAP"), XiffId("MATL"), XiffId("rOBJ"), XiffId("rCAM"),
                                      XiffId("NOTE"), XiffId("PACK"), XiffId("META")};
    for (const LRV_XiffChunkEntry& c : r.chunks) {
        if (c.Id() == 0)
            break; // CheckFinished said so
        if (std::find(std::begin(kKnown), std::end(kKnown), c.Id()) == std::end(kKnown))
            r.Fault(FormatString("vox error: unknown chunk: %s\n", PrintableBytes(std::string_view(c.id, 4)).c_str()),
                    false);
    }
}

} // namespace

std::shared_ptr<QD_Scene> ReadVoxFile(const std::string& utf8Path, int flags, QD_VoxEditorState& state,
                                      QD_VoxReadReport* report)
{
    std::shared_ptr<QD_Scene> scene;
    if (report)
        *report = QD_VoxReadReport();
    {
        LRV_XiffReader r;
        if (r.Open(utf8Path) && static_cast<uint32_t>(r.fileId) == XiffId("VOX ")) {
            r.Scan();
            CheckFinished(r);
            CheckKnownChunks(r);
            scene = std::make_shared<QD_Scene>();
            if (flags & kVoxAnimRange)
                ReadVoxMeta(r, state);
            if (flags & kVoxScene)
                ReadVoxScene(*scene, r);
            if (flags & kVoxPalette)
                ReadVoxPalette(*scene, r);
            if (flags & kVoxMaterials)
                ReadVoxMaterials(r, state);
            if (flags & kVoxRender)
                ReadVoxRenderSettings(r, state);
            if (flags & kVoxCameras)
                ReadVoxCameras(r, state);
            if (flags & kVoxNotes)
                ReadVoxNotes(r, state);
            if (report)
                report->faults = r.faults;
        }
    }
    // What is no regular file was refused (and said) once.
    if (!scene && (flags & (kVoxScene | kVoxPalette)) && WhyNoRegularFile(utf8Path).empty()) {
        auto model = std::make_shared<QD_ShapeModel>();
        auto palette = std::make_shared<QD_Palette>();
        palette->LoadDefault();
        if (ReadRawVolume(*model, *palette, utf8Path)) {
            scene = std::make_shared<QD_Scene>();
            std::vector<std::shared_ptr<QD_ShapeModel>> models{model};
            scene->BuildFromModels(models);
            scene->palette = palette;
            if (report)
                report->format = kRawVolumeFormatName;
        }
    }
    if (scene)
        scene->name = utf8Path;
    return scene;
}
