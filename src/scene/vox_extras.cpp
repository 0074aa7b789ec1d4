// The chunks a scene file carries for the editor (META, MATL, rOBJ, rCAM,
// NOTE) and the whole-file reader.

#include "scene/vox_file.h"
#include "scene/vox_values.h"

#include "base/text.h"
#include "scene/material.h"
#include "scene/model.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/vox_head.h"

#include <algorithm>

namespace {

// The values that a reader of the editor's (materials, cameras, render
// settings) did not take as written: a fault each, as the scene's own.
void SayNotTaken(LRV_XiffReader& r, const LRV_Dict& d, const char* part, int id,
                 const std::vector<std::string>& notTaken, const std::string& name = std::string())
{
    if (notTaken.empty())
        return;
    QD_VoxValues values(r, d, part, id, name);
    for (const std::string& key : notTaken)
        values.NotTaken(key.c_str());
}

} // namespace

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
        state.sourceIdentity.reset();
        state.sourceReadWithFaults = false;
        state.sourceRecovered = false;
        state.sourceFormat.clear();
        LRV_Dict d;
        if (!r.OpenChunk(c))
            continue;
        r.ReadDict(d);
        SayBytesLeftOver(r, "META");
        QD_VoxValues values(r, d, "META");
        int32_t range[2];
        if (values.Pair("_anim_range", range)) {
            // Frames 0..360, the first not after the last.
            state.animFirst = std::clamp(std::min(range[0], range[1]), 0, 360);
            state.animLast = std::clamp(std::max(range[0], range[1]), 0, 360);
            if (state.animFirst != range[0] || state.animLast != range[1])
                values.NotTaken("_anim_range");
        }
        auto it = d.find(kVoxSourceFileKey);
        if (it != d.end())
            state.sourceFile = it->second;
        it = d.find(kVoxSourceDigestKey);
        if (it != d.end() && IsVoxDigestText(it->second))
            state.sourceDigest = it->second;
        LRV_FileIdentity stamp;
        it = d.find("_source_stamp");
        if (it != d.end()) {
            if (ParseIdentity(it->second, &stamp))
                state.sourceStamp = stamp;
            else
                values.NotTaken("_source_stamp");
        }
        LRV_FileIdentity identity;
        it = d.find(kVoxSourceIdentityKey);
        if (it != d.end()) {
            if (ParseIdentity(it->second, &identity))
                state.sourceIdentity = identity;
            else
                values.NotTaken(kVoxSourceIdentityKey);
        }
        int flag = 0;
        state.sourceReadWithFaults = values.Int("_source_faults", flag) && flag != 0;
        state.sourceRecovered = values.Int("_source_recovered", flag) && flag != 0;
        // A format's name goes into questions to the user: a short word.
        it = d.find("_source_format");
        if (it != d.end()) {
            if (!it->second.empty() && it->second.size() <= 32 && PrintableBytes(it->second) == it->second)
                state.sourceFormat = it->second;
            else
                values.NotTaken("_source_format");
        }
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
        if (r.ReadDict(d)) {
            SayBytesLeftOver(r, "material", index);
            std::vector<std::string> notTaken;
            ReadMaterialDict(table->records[static_cast<size_t>(index)], d, index, &notTaken);
            SayNotTaken(r, d, "material", index, notTaken);
        }
    }
    state.materials = std::move(table);
}

void ReadVoxRenderSettings(LRV_XiffReader& r, QD_VoxEditorState& state)
{
    for (const auto& c : r.chunks) {
        if (!c.Is("rOBJ") || !r.OpenChunk(c))
            continue;
        LRV_Dict d;
        if (!r.ReadDict(d))
            continue;
        // A block is named by its group.
        auto type = d.find("_type");
        const std::string group = type == d.end() ? std::string() : type->second;
        SayBytesLeftOver(r, "render settings", -1, group);
        if (state.readRenderSettings) {
            std::vector<std::string> notTaken;
            state.readRenderSettings(d, notTaken);
            SayNotTaken(r, d, "render settings", -1, notTaken, group);
        }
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
        if (!last[slot] || !r.OpenChunk(*last[slot]) || !r.Skip(4) || !r.ReadDict(d))
            continue;
        SayBytesLeftOver(r, "camera", static_cast<int>(slot));
        if (state.loadCamera) {
            std::vector<std::string> notTaken;
            state.loadCamera(static_cast<int>(slot), d, notTaken);
            SayNotTaken(r, d, "camera", static_cast<int>(slot), notTaken);
        }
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
        // No note is read: those the chunk may hold are lost.
        if (n < 0)
            r.Fault(FormatString("vox error: note: invalid count: %d\n", n), false);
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
        if (n >= 0)
            SayBytesLeftOver(r, "notes");
    }
}

namespace {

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
        // Zeros are said with the file's layout (ScanVoxChunks).
        if (c.zeroChunks == 0 && std::find(std::begin(kKnown), std::end(kKnown), c.Id()) == std::end(kKnown))
            r.Fault(FormatString("vox error: unknown chunk: %s\n", PrintableBytes(std::string_view(c.id, 4)).c_str()),
                    false);
    }
}

} // namespace

namespace {

// ReadVoxFile from the file that open opens into the reader and readRaw
// reads as a raw volume, the scene named name.
template <typename Open, typename ReadRaw>
std::shared_ptr<QD_Scene> ReadVoxFileWith(Open open, ReadRaw readRaw, const std::string& name, int flags,
                                          QD_VoxEditorState& state, QD_VoxReadReport* report)
{
    std::shared_ptr<QD_Scene> scene;
    if (report)
        *report = QD_VoxReadReport();
    bool opened = false;
    {
        LRV_XiffReader r;
        const bool headed = open(r);
        opened = r.file != nullptr;
        if (headed && static_cast<uint32_t>(r.fileId) == XiffId("VOX ")) {
            ScanVoxChunks(r);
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
            if (report) {
                report->faults = r.faults;
                report->recoverable =
                    (r.cutChunk && r.cutChunk->Is("XYZI")) ||
                    std::any_of(r.chunks.begin(), r.chunks.end(), [](const auto& c) { return c.Is("XYZI"); });
            }
        }
    }
    // What did not open was refused (and said, with its reason) once.
    if (!scene && opened && (flags & (kVoxScene | kVoxPalette))) {
        auto model = std::make_shared<QD_ShapeModel>();
        auto palette = std::make_shared<QD_Palette>();
        palette->LoadDefault();
        if (readRaw(*model, *palette)) {
            scene = std::make_shared<QD_Scene>();
            std::vector<std::shared_ptr<QD_ShapeModel>> models{model};
            scene->BuildFromModels(models);
            scene->palette = palette;
            if (report)
                report->format = kRawVolumeFormatName;
        }
    }
    if (scene)
        scene->name = name;
    return scene;
}

} // namespace

std::shared_ptr<QD_Scene> ReadVoxFile(const std::string& utf8Path, int flags, QD_VoxEditorState& state,
                                      QD_VoxReadReport* report)
{
    return ReadVoxFileWith([&](LRV_XiffReader& r) { return r.Open(utf8Path); },
                           [&](QD_Model& model, QD_Palette& palette) { return ReadRawVolume(model, palette, utf8Path); },
                           utf8Path, flags, state, report);
}

std::shared_ptr<QD_Scene> ReadVoxFile(int fd, const std::string& name, int flags, QD_VoxEditorState& state,
                                      QD_VoxReadReport* report)
{
    return ReadVoxFileWith([&](LRV_XiffReader& r) { return r.Open(fd); },
                           [&](QD_Model& model, QD_Palette& palette) { return ReadRawVolume(model, palette, fd); },
                           name, flags, state, report);
}
