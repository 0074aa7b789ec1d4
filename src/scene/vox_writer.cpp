/*
 * Writes a scene with its editor state, or a single model with its palette, to a vox file through
 * an LRV_XiffWriter. WriteVoxFile stores the META chunk first and then the parts its flags ask
 * for; WriteVoxModel needs neither flags nor state. Chunks are filled between BeginChunk and
 * EndChunk, and their results are gathered in ok, which decides whether the file is finished or
 * discarded. The writing call stands to the left of "&& ok", so that a failure does not keep later
 * chunks from being attempted.
 */
#include "scene/vox_file.h"
#include "scene/vox_head.h"

#include "base/text.h"
#include "scene/layer.h"
#include "scene/material.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/palette_model.h"
#include "scene/scene.h"
#include "scene/traversal.h"

namespace {

constexpr uint32_t kSIZE = XiffId("SIZE");
constexpr uint32_t kXYZI = XiffId("XYZI");
constexpr uint32_t kRGBA = XiffId("RGBA");

std::string Vec3iText(const int32_t v[3])
{
    return FormatString("%d %d %d", v[0], v[1], v[2]);
}

bool IsZero(const int32_t t[3])
{
    return t[0] == 0 && t[1] == 0 && t[2] == 0;
}

// "_r" and "_t" of a transform, each omitted when it is the identity's.
void AppendTransform(QD_VoxPairs& pairs, const QD_PackedTransform& p, const char* rKey, const char* tKey)
{
    if (p.rotation != QD_PackedTransform::kIdentityRotation)
        pairs.emplace_back(rKey, std::to_string(p.rotation));
    if (!IsZero(p.t))
        pairs.emplace_back(tKey, Vec3iText(p.t));
}

// A chunk holding one dictionary, after an index when one is given; nothing
// is written for an empty dictionary unless evenEmpty.
bool WritePairsChunk(LRV_XiffWriter& w, uint32_t id, const QD_VoxPairs& pairs, const int32_t* index = nullptr,
                     bool evenEmpty = false)
{
    // Leaving the chunk out counts as success, so callers can combine the result like any other.
    if (pairs.empty() && !evenEmpty)
        return true;
    w.BeginChunk(id);
    if (index)
        w.WriteInt32(*index);
    w.WritePairs(pairs);
    return w.EndChunk(id);
}

// A null model is stored as size 1 1 1 without voxels rather than left out: these chunks carry no
// id, so a model is known by its place in the file, and a gap would shift the ids of those after
// it.
bool WriteModelChunks(const QD_Model* m, LRV_XiffWriter& w)
{
    int32_t size[3] = {1, 1, 1};
    int32_t count = 0;
    if (m) {
        for (int i = 0; i < 3; ++i)
            size[i] = m->size[i];
        count = m->voxels.Count();
    }
    w.BeginChunk(kSIZE);
    w.Write(size, sizeof size);
    bool ok = w.EndChunk(kSIZE);
    // The voxel list goes to the file from the model, not through a copy.
    w.BeginChunk(kXYZI);
    w.WriteInt32(count);
    // count is above 0 only when m is not null, so m is not touched for an empty slot. A voxel
    // takes four bytes, and the product is formed as size_t so that a large count does not
    // overflow int; 3 voxels add 12 bytes.
    return w.EndChunk(kXYZI, count > 0 ? m->voxels.data : nullptr, size_t(count) * 4) && ok;
}

bool WriteXform(const QD_XformNode& x, LRV_XiffWriter& w)
{
    bool keyed = !x.frames.empty();
    QD_VoxPairs attrs;
    if (!x.name.empty())
        attrs.emplace_back("_name", x.name);
    if (x.hidden)
        attrs.emplace_back("_hidden", "1");
    if (x.loop)
        attrs.emplace_back("_loop", "1");
    if (keyed) {
        // The current pose is always stored with keys, even when it is the
        // identity, so that a reader does not take the first key's instead.
        if (x.transform.rotation != QD_PackedTransform::kIdentityRotation)
            attrs.emplace_back("_frm_r", std::to_string(x.transform.rotation));
        attrs.emplace_back("_frm_t", Vec3iText(x.transform.t));
    }
    uint32_t id = XiffId("nTRN");
    w.BeginChunk(id);
    w.WriteInt32(x.id);
    w.WritePairs(attrs);
    // The child is stored by its id, so the numbering in WriteVoxScene must have run before; -1
    // stands for none. The -1 that follows is the format's reserved field.
    w.WriteInt32(x.child ? x.child->id : -1);
    w.WriteInt32(-1);
    w.WriteInt32(x.layer ? x.layer->index : -1);
    if (!keyed) {
        // Without keys there is still one frame, which has no "_f" and is an empty dictionary when
        // the transform is the identity.
        w.WriteInt32(1);
        QD_VoxPairs frame;
        AppendTransform(frame, x.transform, "_r", "_t");
        w.WritePairs(frame);
    } else {
        w.WriteInt32(static_cast<int32_t>(x.frames.size()));
        for (const QD_XformKey& k : x.frames) {
            // The frame number is stored even when the transform adds nothing: an identity key at
            // frame 12 is the single pair "_f" 12.
            QD_VoxPairs frame{{"_f", std::to_string(k.frame)}};
            AppendTransform(frame, k.transform, "_r", "_t");
            w.WritePairs(frame);
        }
    }
    return w.EndChunk(id);
}

bool WriteGroup(const QD_GroupNode& g, LRV_XiffWriter& w)
{
    uint32_t id = XiffId("nGRP");
    w.BeginChunk(id);
    w.WriteInt32(g.id);
    w.WriteInt32(0); // empty attribute dictionary
    w.WriteInt32(static_cast<int32_t>(g.children.size()));
    // A null child keeps its place as -1, since the count above includes it.
    for (const auto& c : g.children)
        w.WriteInt32(c ? c->id : -1);
    return w.EndChunk(id);
}

int32_t ModelId(const std::shared_ptr<QD_ShapeModel>& m)
{
    return m ? m->id : -1;
}

bool WriteShape(const QD_ShapeNode& s, LRV_XiffWriter& w)
{
    bool keyed = !s.frames.empty();
    QD_VoxPairs attrs;
    if (s.loop)
        attrs.emplace_back("_loop", "1");
    // The current model is stored apart from the keys, as WriteXform does with the current pose.
    if (keyed)
        attrs.emplace_back("_frm_id", std::to_string(ModelId(s.model)));
    uint32_t id = XiffId("nSHP");
    w.BeginChunk(id);
    w.WriteInt32(s.id);
    w.WritePairs(attrs);
    if (!keyed) {
        w.WriteInt32(1);
        w.WriteInt32(ModelId(s.model));
        w.WriteInt32(0);
    } else {
        w.WriteInt32(static_cast<int32_t>(s.frames.size()));
        for (const QD_ShapeKey& k : s.frames) {
            w.WriteInt32(ModelId(k.model));
            w.WritePairs({{"_f", std::to_string(k.frame)}});
        }
    }
    return w.EndChunk(id);
}

bool WriteLayer(const QD_Layer& l, LRV_XiffWriter& w)
{
    QD_VoxPairs attrs;
    if (!l.name.empty())
        attrs.emplace_back("_name", l.name);
    // The hidden word as read (set: "1"), the colour with its alpha when
    // that is not opaque.
    if (l.hidden)
        attrs.emplace_back("_hidden", std::to_string(l.hidden));
    // Opaque alpha can be left out because QD_VoxValues::Colour fills a missing one with 255: "10
    // 20 30" is read as 10 20 30 255.
    attrs.emplace_back("_color", l.colour.a == 255 ? ColorToText(l.colour)
                                                   : FormatString("%d %d %d %d", l.colour.r, l.colour.g,
                                                                  l.colour.b, l.colour.a));
    uint32_t id = XiffId("LAYR");
    w.BeginChunk(id);
    w.WriteInt32(l.index);
    w.WritePairs(attrs);
    w.WriteInt32(-1);
    return w.EndChunk(id);
}

bool WritePaletteChunk(const QD_Palette& palette, LRV_XiffWriter& w)
{
    w.BeginChunk(kRGBA);
    // Colour 0 is not stored: the chunk begins with colour 1, and the zero int after the colours
    // fills its last entry.
    w.WritePaletteColors(&palette.colours[1]);
    w.WriteInt32(0);
    return w.EndChunk(kRGBA);
}

} // namespace

bool WriteVoxScene(const QD_Scene& scene, LRV_XiffWriter& w)
{
    bool ok = true;
    int nodeCount = 0, modelCount = 0;
    // Numbering must come first: its counts size the two vectors, the ids place each node and
    // model in them, and the writers below store those ids as links.
    NumberNodesAndModels(scene.root, nodeCount, modelCount);
    std::vector<std::shared_ptr<QD_Node>> nodes(static_cast<size_t>(nodeCount));
    std::vector<std::shared_ptr<QD_ShapeModel>> models(static_cast<size_t>(modelCount));
    CollectNodesById(scene.root, nodes);
    CollectModelsById(scene.root, models);

    for (const auto& m : models)
        ok = WriteModelChunks(m.get(), w) && ok;
    for (const auto& n : nodes) {
        // A node chunk carries its own id, so an empty slot can be skipped here, unlike an empty
        // model slot.
        if (!n)
            continue;
        if (n->IsKindOf<QD_XformNode>())
            ok = WriteXform(static_cast<const QD_XformNode&>(*n), w) && ok;
        else if (n->IsKindOf<QD_GroupNode>())
            ok = WriteGroup(static_cast<const QD_GroupNode&>(*n), w) && ok;
        else if (n->IsKindOf<QD_ShapeNode>())
            ok = WriteShape(static_cast<const QD_ShapeNode&>(*n), w) && ok;
    }
    for (const auto& l : scene.layers)
        if (l)
            ok = WriteLayer(*l, w) && ok;
    return ok;
}

bool WriteVoxPalette(const QD_Scene& scene, LRV_XiffWriter& w)
{
    // A missing palette is a failure here, so WriteVoxFile tests for one first and can still save
    // a scene without it.
    if (!scene.palette)
        return false;
    const QD_Palette& p = *scene.palette;
    bool ok = WritePaletteChunk(p, w);
    bool identity = true;
    for (int i = 0; i < 256; ++i)
        if (p.indexMap[i] != i)
            identity = false;
    if (!identity) {
        uint32_t id = XiffId("IMAP");
        w.BeginChunk(id);
        // Entry 0 is passed over as in the colours: 255 bytes from entry 1 on, then a zero byte,
        // make 256.
        w.Write(&p.indexMap[1], 255);
        uint8_t zero = 0;
        w.Write(&zero, 1);
        ok = w.EndChunk(id) && ok;
    }
    return ok;
}

bool WriteVoxMeta(const QD_VoxEditorState& state, LRV_XiffWriter& w)
{
    // The content mark first, then a backup's word, the digest its user's
    // file's bytes had and that file's identity, among the file's first bytes whatever the pairs after
    // them hold (scene/vox_head.h).
    QD_VoxPairs pairs;
    if (!state.backupWork.empty())
        pairs.emplace_back(kVoxBackupWorkKey, state.backupWork);
    if (!state.sourceDigest.empty())
        pairs.emplace_back(kVoxSourceDigestKey, state.sourceDigest);
    if (state.sourceIdentity)
        pairs.emplace_back(kVoxSourceIdentityKey, IdentityText(*state.sourceIdentity));
    pairs.emplace_back("_anim_range", FormatString("%d %d", state.animFirst, state.animLast));
    if (!state.sourceFile.empty())
        pairs.emplace_back(kVoxSourceFileKey, state.sourceFile);
    if (state.sourceStamp)
        pairs.emplace_back("_source_stamp", IdentityText(*state.sourceStamp));
    if (state.sourceReadWithFaults)
        pairs.emplace_back("_source_faults", "1");
    if (state.sourceRecovered)
        pairs.emplace_back("_source_recovered", "1");
    if (!state.sourceFormat.empty())
        pairs.emplace_back("_source_format", state.sourceFormat);
    const uint32_t id = XiffId("META");
    w.BeginChunk(id);
    // The added 1 counts the digest key, which is written by hand ahead of the rest because its
    // value comes from WriteContentMark and not from a string. With only "_anim_range" in pairs
    // the count is 2.
    w.WriteInt32(static_cast<int32_t>(pairs.size() + 1));
    w.WriteString(kVoxDigestKey);
    w.WriteContentMark();
    for (const auto& [key, value] : pairs) {
        w.WriteString(key);
        w.WriteString(value);
    }
    return w.EndChunk(id);
}

bool WriteVoxMaterials(const QD_Material& materials, LRV_XiffWriter& w)
{
    bool ok = true;
    uint32_t id = XiffId("MATL");
    // Record 0 is not stored, and a short list ends the loop early: 10 records give chunks for 1
    // to 9 at most.
    for (int i = 1; i <= 256 && i < static_cast<int>(materials.records.size()); ++i) {
        const qd_mtl_t& record = materials.records[static_cast<size_t>(i)];
        QD_VoxPairs pairs;
        WriteMaterialDict(record, pairs);
        // A record at the neutral values has no pairs; a reader gives a
        // record without a chunk the default, so it is stored all the same.
        ok = WritePairsChunk(w, id, pairs, &i, !IsDefaultMaterial(record, i)) && ok;
    }
    return ok;
}

bool WriteVoxRenderSettings(const QD_VoxEditorState& state, LRV_XiffWriter& w)
{
    // Having no callback means there is nothing to store, which is not a failure.
    if (!state.writeRenderSettings)
        return true;
    std::vector<QD_VoxPairs> blocks;
    state.writeRenderSettings(blocks);
    bool ok = true;
    uint32_t id = XiffId("rOBJ");
    for (const auto& block : blocks)
        ok = WritePairsChunk(w, id, block) && ok;
    return ok;
}

bool WriteVoxCameras(const QD_VoxEditorState& state, LRV_XiffWriter& w)
{
    if (!state.saveCamera)
        return true;
    bool ok = true;
    uint32_t id = XiffId("rCAM");
    for (int slot = 0; slot < state.cameraSlots; ++slot) {
        QD_VoxPairs pairs;
        state.saveCamera(slot, pairs);
        // The chunk holds its slot number, so a slot without pairs can be left out and the others
        // keep theirs: with slot 0 empty, slot 1 is still stored as 1.
        ok = WritePairsChunk(w, id, pairs, &slot) && ok;
    }
    return ok;
}

bool WriteVoxNotes(const QD_VoxEditorState& state, LRV_XiffWriter& w)
{
    if (state.notes.empty())
        return true;
    uint32_t id = XiffId("NOTE");
    w.BeginChunk(id);
    w.WriteInt32(static_cast<int32_t>(state.notes.size()));
    for (const auto& note : state.notes)
        w.WriteString(note);
    return w.EndChunk(id);
}

bool WriteVoxFile(const std::string& utf8Path, const QD_Scene& scene, const QD_VoxEditorState& state, int flags,
                  const LRV_ReplaceHow& how)
{
    LRV_XiffWriter w;
    if (!w.OpenVox(utf8Path, how))
        return false;
    // META is written whatever the flags say, and before the other parts, because the content mark
    // in it has to lie among the file's first bytes.
    bool ok = WriteVoxMeta(state, w);
    if (flags & kVoxScene)
        ok = WriteVoxScene(scene, w) && ok;
    if ((flags & kVoxPalette) && scene.palette)
        ok = WriteVoxPalette(scene, w) && ok;
    if ((flags & kVoxMaterials) && state.materials)
        ok = WriteVoxMaterials(*state.materials, w) && ok;
    if (flags & kVoxRender)
        ok = WriteVoxRenderSettings(state, w) && ok;
    if (flags & kVoxCameras)
        ok = WriteVoxCameras(state, w) && ok;
    if (flags & kVoxNotes)
        ok = WriteVoxNotes(state, w) && ok;
    // One failed part gives up the whole file. Finish is reached only when each requested part
    // succeeded, and its own result can still be false.
    if (!ok) {
        w.Discard();
        return false;
    }
    return w.Finish();
}

bool WriteVoxModel(const QD_PaletteModel& record, const char* utf8Path)
{
    LRV_XiffWriter w;
    // The path is tested for null before OpenVox gets it. The file receives one model and one RGBA
    // chunk, with no META and no nodes.
    if (!utf8Path || !w.OpenVox(utf8Path))
        return false;
    bool ok = WriteModelChunks(&record.model, w);
    ok = WritePaletteChunk(record.palette, w) && ok;
    if (!ok) {
        w.Discard();
        return false;
    }
    return w.Finish();
}
