#include "scene/vox_file.h"
#include "scene/vox_values.h"

#include "base/text.h"
#include "scene/distinct_walk.h"
#include "scene/keyframe.h"
#include "scene/layer.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/node_path.h"
#include "scene/palette.h"
#include "scene/palette_model.h"
#include "scene/scene.h"
#include "scene/traversal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace {

// Translations read from files are kept to a range far beyond any placement a
// scene can hold (groups stay inside +-1000), so box arithmetic cannot overflow.
constexpr int kMaxTranslation = 1 << 24;

// A "vox error: " line of a fault of the file, kept among the reader's.
void VoxError(LRV_XiffReader& r, const char* text)
{
    r.Fault(text, false);
}

void VoxError(LRV_XiffReader& r, const char* format, int a)
{
    r.Fault(FormatString(format, a), false);
}

void VoxError(LRV_XiffReader& r, const char* format, int a, int b)
{
    r.Fault(FormatString(format, a, b), false);
}

// A rotation as read: a value that is no rotation code (beyond the seven
// bits, or two equal column fields) becomes the identity, a fault of the
// node id.
uint32_t ReadRotation(LRV_XiffReader& r, int id, int value)
{
    const uint32_t rotation = QD_PackedTransform::SanitizeRotation(static_cast<uint32_t>(value) & 0x7f);
    if (value < 0 || static_cast<uint32_t>(value) != rotation)
        VoxError(r, "vox error: xform node: invalid rotation: %d: %d\n", id, value);
    return rotation;
}

void ClampTranslation(int32_t t[3])
{
    for (int i = 0; i < 3; ++i)
        t[i] = std::clamp(t[i], -kMaxTranslation, kMaxTranslation);
}

// A translation as read, kept to kMaxTranslation: one beyond it is a fault
// of the node id.
void ReadTranslation(LRV_XiffReader& r, int id, int32_t t[3])
{
    const int32_t read[3] = {t[0], t[1], t[2]};
    ClampTranslation(t);
    if (t[0] != read[0] || t[1] != read[1] || t[2] != read[2])
        r.Fault(FormatString("vox error: xform node: translation out of range: %d: %d %d %d\n", id, read[0], read[1],
                             read[2]),
                false);
}

// A node or layer name as the scene keeps it (CleanNodeName); a name it
// changes (blanks at its ends, more than kMaxNodeNameChars characters) is a
// fault of what (a node or the layer) and its id.
std::string ReadName(LRV_XiffReader& r, const char* what, int id, const std::string& text)
{
    std::string name = CleanNodeName(text);
    if (name != text)
        r.Fault(FormatString("vox error: %s: name cut: %d\n", what, id), false);
    return name;
}

// Reads an XYZI voxel list (after its count) into the model, keeping only the
// voxels that lie inside the model's size and are not empty. Voxels outside
// the size and voxels of a position listed again are faults.
void ReadVoxels(LRV_XiffReader& r, QD_Model& m, int32_t n, int modelIndex)
{
    if (n <= 0)
        return;
    int64_t fit = r.Remaining() / 4;
    if (n > fit) {
        VoxError(r, "vox error: model: invalid voxel count: %d: %d\n", modelIndex, n);
        n = static_cast<int32_t>(fit);
        if (n <= 0)
            return;
    }
    // The records go straight into the list (no zero-fill first), a block at a
    // time, and each block is filtered while it is still in the cache.
    m.voxels.ResizeForOverwrite(n, true);
    uint32_t* data = m.voxels.data;
    const int sx = m.size[0], sy = m.size[1], sz = m.size[2];
    constexpr int kBlock = 1 << 16;
    int kept = 0, outside = 0;
    for (int done = 0; done < n;) {
        const int count = std::min(kBlock, n - done);
        if (!r.Read(data + done, size_t(count) * 4)) {
            m.voxels.Resize(0);
            return;
        }
        auto dropped = [=](uint32_t v) {
            return uint32_t(VoxelX(v) >= sx) | uint32_t(VoxelY(v) >= sy) | uint32_t(VoxelZ(v) >= sz) |
                   uint32_t(VoxelColour(v) == 0);
        };
        uint32_t anyDropped = 0;
        for (int i = done; i < done + count; ++i)
            anyDropped |= dropped(data[i]);
        if (!anyDropped) {
            if (kept != done)
                std::memmove(data + kept, data + done, size_t(count) * 4);
            kept += count;
        } else {
            for (int i = done; i < done + count; ++i) {
                const uint32_t v = data[i];
                data[kept] = v;
                kept += int(dropped(v) ^ 1);
                outside += int(VoxelX(v) >= sx || VoxelY(v) >= sy || VoxelZ(v) >= sz);
            }
        }
        done += count;
    }
    m.voxels.Resize(kept);
    // A voxel of colour 0 is an empty cell; one outside the model's size is
    // a voxel the model cannot hold.
    if (outside > 0)
        VoxError(r, "vox error: model: voxels outside its size: %d: %d\n", modelIndex, outside);
    // A position listed twice keeps its last voxel.
    m.DropDuplicatePositions();
    if (m.voxels.Count() < kept)
        VoxError(r, "vox error: model: voxels at one position: %d: %d\n", modelIndex, kept - m.voxels.Count());
}

// The size of the next model as the last SIZE chunk gives it. An axis that
// chunk did not hold whole (a fault of the chunk) is fitted to the model's
// voxels: they are read within the largest size and the axis becomes their
// extent, so that no voxel the file holds is dropped for a size it lost.
struct NextModelSize {
    int32_t size[3] = {0, 0, 0};
    bool fit[3] = {false, false, false};

    // The open SIZE chunk, which sizes model nextModel.
    void Read(LRV_XiffReader& r, int nextModel)
    {
        for (int i = 0; i < 3; ++i)
            fit[i] = !r.ReadInt32(size[i]);
        SayBytesLeftOver(r, "model size", nextModel);
    }
    LRV_Vec3i ReadingSize() const
    {
        LRV_Vec3i s;
        for (int i = 0; i < 3; ++i)
            s[i] = fit[i] ? 256 : size[i];
        return ClampModelSize(s);
    }
    // Shrinks the fitted axes of a model read within ReadingSize.
    void Fit(QD_Model& m) const
    {
        if (!fit[0] && !fit[1] && !fit[2])
            return;
        int extent[3] = {1, 1, 1};
        for (uint32_t v : m.voxels) {
            extent[0] = std::max(extent[0], VoxelX(v) + 1);
            extent[1] = std::max(extent[1], VoxelY(v) + 1);
            extent[2] = std::max(extent[2], VoxelZ(v) + 1);
        }
        for (int i = 0; i < 3; ++i)
            if (fit[i])
                m.size[i] = extent[i];
    }
    // The model emptied and sized, then the voxels of the open XYZI chunk
    // (modelIndex: the model's place among them, for the messages). A size
    // outside 1..256 is clamped to it, a fault.
    void ReadModel(LRV_XiffReader& r, QD_Model& m, int modelIndex) const
    {
        const LRV_Vec3i s = ReadingSize();
        for (int i = 0; i < 3; ++i)
            if (!fit[i] && s[i] != size[i]) {
                r.Fault(FormatString("vox error: model: size out of range: %d: %d %d %d\n", modelIndex, size[0],
                                     size[1], size[2]),
                        false);
                break;
            }
        m.Reset(s);
        int32_t n = 0;
        if (r.ReadInt32(n)) {
            // A negative count reads no voxel; a count below the records
            // the chunk holds leaves those after it: both lose voxels.
            if (n < 0)
                VoxError(r, "vox error: model: negative voxel count: %d: %d\n", modelIndex, n);
            const bool countFits = n >= 0 && int64_t(n) * 4 <= r.Remaining();
            ReadVoxels(r, m, n, modelIndex);
            if (countFits && r.LeftOver() >= 4)
                VoxError(r, "vox error: model: voxels after its count: %d: %d\n", modelIndex,
                         static_cast<int>(std::min<int64_t>(r.LeftOver() / 4, INT32_MAX)));
            else if (countFits)
                SayBytesLeftOver(r, "model", modelIndex);
        }
        Fit(m);
    }
};

// The first RGBA chunk's colours 1..255 (those it holds, the defaults for
// the others; every alpha 255 when opaque) and the first IMAP chunk's index
// map (validated); the default colours without an RGBA chunk.
void ReadPaletteChunks(LRV_XiffReader& r, QD_Palette& palette, bool opaque)
{
    bool haveColours = false, haveMap = false;
    for (const auto& c : r.chunks) {
        if ((haveColours && c.Is("RGBA")) || (haveMap && c.Is("IMAP"))) {
            // The first one holds the palette: the later ones are not read.
            VoxChunkGivenAgain(r, c);
        } else if (!haveColours && c.Is("RGBA")) {
            haveColours = true;
            palette.LoadDefault();
            if (r.OpenChunk(c)) {
                if (r.Remaining() < 255 * 4)
                    r.ShortContent();
                int n = static_cast<int>(std::min<int64_t>(r.Remaining() / 4, 255));
                if (n > 0)
                    r.Read(&palette.colours[1], size_t(n) * 4);
                // The last entry stands for colour 0, which is not read.
                r.Skip(std::min<int64_t>(r.Remaining(), 4));
                SayBytesLeftOver(r, "palette");
            }
            if (opaque)
                for (int i = 1; i < 256; ++i)
                    palette.colours[i].a = 255;
            palette.colours[0] = LRV_RGBA8(0, 0, 0, 0);
        } else if (!haveMap && c.Is("IMAP")) {
            haveMap = true;
            if (r.OpenChunk(c)) {
                if (r.Remaining() < 255)
                    r.ShortContent();
                int n = static_cast<int>(std::min<int64_t>(r.Remaining(), 255));
                if (n > 0)
                    r.Read(&palette.indexMap[1], size_t(n));
                // The last byte stands for colour 0, which stays in place.
                r.Skip(std::min<int64_t>(r.Remaining(), 1));
                SayBytesLeftOver(r, "palette order");
            }
            palette.indexMap[0] = 0;
            const std::vector<uint8_t> read = palette.indexMap;
            palette.ValidateMap();
            // A map that is no order of the colours is not kept.
            if (palette.indexMap != read)
                r.Fault("vox error: palette: invalid map\n", false);
        }
    }
    if (!haveColours)
        palette.LoadDefault();
}

// The shapes below the cut reference x of group (a group at the depth limit)
// as new transform nodes placed in the space of the group above it (via):
// each shape once overall (attached), each content walked once (walked).
void RescueShapes(QD_GroupNode& group, const QD_XformNode& x,
                  const std::unordered_map<QD_ContentNode*, QD_GroupNode*>& via,
                  std::unordered_set<QD_ContentNode*>& walked, std::unordered_set<QD_ContentNode*>& attached,
                  std::vector<std::shared_ptr<QD_XformNode>>& out)
{
    auto above = via.find(&group);
    if (above == via.end())
        return;
    // The transform node that places the group inside the group above.
    const QD_XformNode* placing = nullptr;
    for (const auto& c : above->second->children)
        if (c->child.get() == &group) {
            placing = c.get();
            break;
        }
    if (!placing)
        return;
    struct Item {
        const QD_XformNode* node;
        QD_PackedTransform placement; // in the space of the group above
        bool hidden;
    };
    auto place = [](const QD_PackedTransform& outer, const QD_PackedTransform& inner) {
        QD_PackedTransform p = QD_PackedTransform::Multiply(outer, inner);
        ClampTranslation(p.t);
        return p;
    };
    std::vector<Item> pending{{&x, place(placing->transform, x.transform), placing->hidden || x.hidden}};
    while (!pending.empty()) {
        Item item = pending.back();
        pending.pop_back();
        QD_ContentNode* content = item.node->child.get();
        if (!content)
            continue;
        if (auto* shape = dynamic_cast<QD_ShapeNode*>(content)) {
            if (!attached.insert(shape).second)
                continue;
            auto rescued = NewXformNode();
            rescued->transform = item.placement;
            rescued->SetChild(std::static_pointer_cast<QD_ContentNode>(item.node->child));
            rescued->name = item.node->name;
            rescued->layer = item.node->layer;
            rescued->hidden = item.hidden;
            out.push_back(std::move(rescued));
        } else if (content->IsKindOf<QD_GroupNode>() && walked.insert(content).second) {
            for (const auto& c : static_cast<QD_GroupNode*>(content)->children)
                pending.push_back({c.get(), place(item.placement, c->transform), item.hidden || c->hidden});
        }
    }
}

struct SceneReader {
    QD_Scene& scene;
    LRV_XiffReader& r;
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    std::vector<std::shared_ptr<QD_Node>> nodes;
    // For each transform node slot: the node chunk (counted in file order)
    // that set its child, and the one that put it in a group; -1 before.
    std::vector<int> childRead, memberRead;
    int chunkCount = 0;
    // The lists hold their group, so that a group dropped after its list
    // was read is still there to be told apart (by dropped) when applied.
    std::vector<std::pair<std::shared_ptr<QD_GroupNode>, std::vector<std::shared_ptr<QD_XformNode>>>> childLists;
    std::unordered_set<const QD_Node*> dropped;
    // The slots a transform or shape chunk described (a second description
    // replaces what the first gave: a fault).
    std::vector<uint8_t> described;
    // The layer id the chunk of node 0 gave (-1: none).
    int32_t rootLayer = -1;
    // The layers a LAYR chunk described.
    std::vector<uint8_t> layersRead;

    int Slots() const { return static_cast<int>(nodes.size()); }
    int Layers() const { return static_cast<int>(scene.layers.size()); }

    QD_XformNode* Xform(int id) const
    {
        if (id < 0 || id >= Slots() || !nodes[id] || !nodes[id]->IsKindOf<QD_XformNode>())
            return nullptr;
        return static_cast<QD_XformNode*>(nodes[id].get());
    }
    std::shared_ptr<QD_ContentNode> Content(int id) const
    {
        if (id < 0 || id >= Slots() || !nodes[id] || !nodes[id]->IsKindOf<QD_ContentNode>())
            return nullptr;
        return std::static_pointer_cast<QD_ContentNode>(nodes[id]);
    }

    // The name the user knows a content node by: its transform node's.
    static std::string NameOf(const QD_ContentNode& content)
    {
        for (const QD_XformNode* x : content.GetReferencingNodes())
            if (!x->name.empty())
                return x->name;
        return std::string();
    }
    void ReadXform();
    void ReadGroup();
    void ReadShape();
    void ReadLayer();
    // Takes a node out of the graph and empties its slot.
    void DropNode(int id);
    // Gives the groups the children their chunks listed, once all are read
    // (a list per chunk until then, so that repeated chunks and dropped
    // nodes cost no more than the lists hold).
    void ApplyChildLists();
    void BreakCycles();
    void LimitDepth();
    // Unlinks every node the scene does not reach, so that letting go of the
    // slots frees each one by itself: a detached chain freed from its top
    // would free every level inside the one before.
    void ReleaseDetached();
    // Keeps what the root does not reach (see ReadVoxScene).
    void KeepDetached();
    // A second description of a slot is a fault; false for the first.
    bool DescribedAgain(int id);
    // Brings every group's extent inside QD_WorldBox, as the editor does
    // with every scene it holds: each node that moves is a fault.
    void PullIntoRange();
};

bool SceneReader::DescribedAgain(int id)
{
    if (described[static_cast<size_t>(id)]) {
        VoxError(r, "vox error: node: described twice: %d\n", id);
        return true;
    }
    described[static_cast<size_t>(id)] = 1;
    return false;
}

// The keys that the frame normalisation left out of the list read (a
// negative frame, a frame given twice, more than the keys a node can hold).
// The first key without a frame is no loss when it gave the node its state
// (its transform, its shown model): that is how a node without keys is
// stored.
template <typename Key>
int KeysLeftOut(const std::vector<Key>& read, size_t kept, bool firstGaveState)
{
    int lost = static_cast<int>(read.size() - kept);
    if (lost > 0 && firstGaveState && read.front().frame < 0)
        --lost;
    return lost;
}

void SceneReader::DropNode(int id)
{
    std::shared_ptr<QD_Node> node = std::move(nodes[static_cast<size_t>(id)]);
    if (auto x = AsXformNode(node)) {
        // Still only on its group's list, which leaves it out when applied.
        dropped.insert(x.get());
        x->SetChild(nullptr);
    } else if (node && node->IsKindOf<QD_ContentNode>()) {
        dropped.insert(node.get());
        for (QD_XformNode* x : static_cast<QD_ContentNode&>(*node).GetReferencingNodes())
            x->SetChild(nullptr);
    }
}

void SceneReader::ReadXform()
{
    ++chunkCount;
    int32_t id = -1;
    r.ReadInt32(id);
    QD_XformNode* x = Xform(id);
    if (!x) {
        VoxError(r, "vox error: xform node: invalid xform node: %d\n", id);
        return;
    }
    if (DescribedAgain(id)) {
        // The later description is the node, as a whole: nothing of the
        // earlier one stays (the root's layer among it).
        x->name.clear();
        x->loop = false;
        x->hidden = false;
        x->layer.reset();
        x->frames.clear();
        x->transform = QD_PackedTransform();
        x->SetChild(nullptr);
        childRead[static_cast<size_t>(id)] = -1;
        x->MarkParentDirty();
    }
    LRV_Dict attrs;
    if (!r.ReadDict(attrs)) {
        // The fields after the dictionary cannot be found: the node goes.
        VoxError(r, "vox error: xform node: invalid xform node: %d\n", id);
        DropNode(id);
        return;
    }
    int v;
    auto it = attrs.find("_name");
    if (it != attrs.end())
        x->name = ReadName(r, "xform node", id, it->second);
    QD_VoxValues values(r, attrs, "xform node", id, x->name);
    if (values.Int("_hidden", v) && x->hidden != (v != 0)) {
        x->hidden = v != 0;
        x->MarkParentDirty();
    }
    if (values.Int("_loop", v))
        x->loop = v != 0;
    bool hasCurrent = false;
    QD_PackedTransform current;
    if (values.Int("_frm_r", v)) {
        current.rotation = ReadRotation(r, id, v);
        hasCurrent = true;
    }
    if (values.GetDictVec3i("_frm_t", current.t)) {
        ReadTranslation(r, id, current.t);
        hasCurrent = true;
    }

    int32_t childId = -1;
    r.ReadInt32(childId);
    auto child = Content(childId);
    if (!child) {
        VoxError(r, "vox error: xform node: invalid content: %d: %d\n", id, childId);
    } else {
        x->SetChild(child);
        childRead[static_cast<size_t>(id)] = chunkCount;
    }

    int32_t reserved;
    r.ReadInt32(reserved);
    int32_t layerId = -1;
    r.ReadInt32(layerId);
    if (id == 0)
        rootLayer = layerId;
    if (layerId >= 0 && layerId < Layers()) {
        x->layer = scene.layers[static_cast<size_t>(layerId)];
        x->MarkParentDirty();
    } else if (layerId != -1 && id > 0) {
        // -1 is how a node without a layer is stored.
        VoxError(r, "vox error: xform node: invalid layer: %d: %d\n", id, layerId);
    }

    int32_t frameCount = 0;
    r.ReadInt32(frameCount);
    std::vector<QD_XformKey> keys;
    const bool countFits = frameCount > 0 && int64_t(frameCount) * 4 <= r.Remaining();
    if (!countFits)
        VoxError(r, "vox error: xform node: invalid frame count: %d: %d\n", id, frameCount);
    if (frameCount > 0) {
        keys.reserve(static_cast<size_t>(std::min<int64_t>(frameCount, r.Remaining() / 4)));
        for (int32_t i = 0; i < frameCount; ++i) {
            LRV_Dict d;
            bool whole = r.ReadDict(d);
            if (!whole && d.empty())
                break;
            QD_XformKey k;
            QD_VoxValues key(r, d, "xform node", id, x->name);
            if (!key.Int("_f", k.frame))
                k.frame = -1;
            // Without "_r" the key keeps the identity rotation.
            if (key.Int("_r", v))
                k.transform.rotation = ReadRotation(r, id, v);
            if (!key.GetDictVec3i("_t", k.transform.t))
                k.transform.t[0] = k.transform.t[1] = k.transform.t[2] = 0;
            ReadTranslation(r, id, k.transform.t);
            keys.push_back(k);
            if (!whole)
                break;
        }
    }
    if (countFits)
        SayBytesLeftOver(r, "xform node", id, x->name);
    QD_PackedTransform pose = hasCurrent ? current : (!keys.empty() ? keys[0].transform : QD_PackedTransform());
    if (!(pose == x->transform)) {
        x->transform = pose;
        x->MarkParentDirty();
    }
    SetXformFrames(x->frames, keys);
    if (const int lost = KeysLeftOut(keys, x->frames.size(), !hasCurrent))
        VoxError(r, "vox error: xform node: keys not kept: %d: %d\n", id, lost);
}

void SceneReader::ReadGroup()
{
    ++chunkCount;
    int32_t id = -1;
    r.ReadInt32(id);
    auto group = std::dynamic_pointer_cast<QD_GroupNode>(Content(id));
    if (!group) {
        VoxError(r, "vox error: group node: invalid group node: %d\n", id);
        return;
    }
    // A group read again adds children: nothing of the first is lost.
    described[static_cast<size_t>(id)] = 1;
    LRV_Dict attrs;
    if (!r.ReadDict(attrs)) {
        VoxError(r, "vox error: group node: invalid group node: %d\n", id);
        DropNode(id);
        return;
    }
    int32_t count = 0;
    r.ReadInt32(count);
    const bool countFits = count >= 0 && int64_t(count) * 4 <= r.Remaining();
    if (!countFits) {
        VoxError(r, "vox error: group node: invalid child count: %d: %d\n", id, count);
        count = static_cast<int32_t>(std::clamp<int64_t>(r.Remaining() / 4, 0, std::max(count, 0)));
    }
    std::vector<std::shared_ptr<QD_XformNode>> list;
    list.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t childId = -1;
        if (!r.ReadInt32(childId))
            break;
        QD_XformNode* x = Xform(childId);
        if (!x) {
            VoxError(r, "vox error: group node: invalid xform node: %d: %d\n", id, childId);
        } else if (memberRead[static_cast<size_t>(childId)] >= 0) { // in a group already
            VoxError(r, "vox error: group node: duplicated xform node: %d: %d\n", id, childId);
        } else {
            memberRead[static_cast<size_t>(childId)] = chunkCount;
            list.push_back(std::static_pointer_cast<QD_XformNode>(nodes[static_cast<size_t>(childId)]));
        }
    }
    // (The name is looked for only when there is something to say.)
    if (countFits && r.LeftOver() > 0)
        SayBytesLeftOver(r, "group node", id, NameOf(*group));
    // Older files list children last to first.
    if (static_cast<uint32_t>(r.version) <= 150)
        std::reverse(list.begin(), list.end());
    if (!list.empty())
        childLists.emplace_back(group, std::move(list));
}

void SceneReader::ApplyChildLists()
{
    // Each chunk's list goes in front of those read before it for the group.
    std::unordered_map<QD_GroupNode*, std::vector<std::shared_ptr<QD_XformNode>>> children;
    std::vector<QD_GroupNode*> order;
    for (auto it = childLists.rbegin(); it != childLists.rend(); ++it) {
        if (dropped.count(it->first.get()))
            continue;
        auto [at, fresh] = children.try_emplace(it->first.get());
        if (fresh)
            order.push_back(it->first.get());
        for (auto& x : it->second)
            if (!dropped.count(x.get()))
                at->second.push_back(std::move(x));
    }
    for (QD_GroupNode* group : order) {
        std::vector<std::shared_ptr<QD_XformNode>>& list = children[group];
        list.insert(list.end(), group->children.begin(), group->children.end());
        group->SetChildren(std::move(list));
    }
    childLists.clear();
}

void SceneReader::ReadShape()
{
    int32_t id = -1;
    r.ReadInt32(id);
    auto shape = std::dynamic_pointer_cast<QD_ShapeNode>(Content(id));
    if (!shape) {
        VoxError(r, "vox error: shape node: invalid shape node: %d\n", id);
        return;
    }
    if (DescribedAgain(id)) {
        // The later description is the shape, as a whole.
        shape->loop = false;
        shape->frames.clear();
        shape->SetModel(nullptr);
    }
    int modelCount = static_cast<int>(models.size());
    LRV_Dict attrs;
    if (!r.ReadDict(attrs)) {
        VoxError(r, "vox error: shape node: invalid shape node: %d\n", id);
        DropNode(id);
        return;
    }
    int v;
    QD_VoxValues values(r, attrs, "shape node", id);
    if (values.Int("_loop", v))
        shape->loop = v != 0;
    std::shared_ptr<QD_ShapeModel> shown;
    if (values.Int("_frm_id", v)) {
        if (v >= 0 && v < modelCount)
            shown = models[static_cast<size_t>(v)];
        else
            values.NotTaken("_frm_id"); // the first key's model is shown
    }
    const bool shownByKey = !shown;

    int32_t count = 0;
    r.ReadInt32(count);
    const bool countFits = count > 0 && int64_t(count) * 8 <= r.Remaining();
    if (!countFits)
        VoxError(r, "vox error: shape node: invalid frame count: %d: %d\n", id, count);
    if (count <= 0)
        return;
    std::vector<QD_ShapeKey> keys;
    keys.reserve(static_cast<size_t>(std::min<int64_t>(count, r.Remaining() / 8)));
    for (int32_t i = 0; i < count; ++i) {
        int32_t modelId = -1;
        if (!r.ReadInt32(modelId))
            break;
        QD_ShapeKey k;
        if (modelId < 0 || modelId >= modelCount)
            VoxError(r, "vox error: shape node: invalid model: %d: %d\n", id, modelId);
        else
            k.model = models[static_cast<size_t>(modelId)];
        LRV_Dict d;
        bool whole = r.ReadDict(d);
        if (!QD_VoxValues(r, d, "shape node", id).Int("_f", k.frame))
            k.frame = -1;
        keys.push_back(std::move(k));
        if (!whole)
            break;
    }
    if (countFits && r.LeftOver() > 0)
        SayBytesLeftOver(r, "shape node", id, NameOf(*shape));
    if (!shown && !keys.empty())
        shown = keys[0].model;
    if (shown)
        shape->SetModel(shown);
    // A key without a model cannot be shown or stored again.
    keys.erase(std::remove_if(keys.begin(), keys.end(), [](const QD_ShapeKey& k) { return !k.model; }), keys.end());
    SetShapeFrames(shape->frames, keys);
    if (const int lost = KeysLeftOut(keys, shape->frames.size(), shownByKey && !keys.empty() && keys[0].model == shown))
        VoxError(r, "vox error: shape node: keys not kept: %d: %d\n", id, lost);
}

void SceneReader::ReadLayer()
{
    int32_t id = -1;
    r.ReadInt32(id);
    if (id < 0 || id >= Layers()) {
        VoxError(r, "vox error: invalid layer: %d\n", id);
        return;
    }
    QD_Layer& layer = *scene.layers[static_cast<size_t>(id)];
    if (layersRead[static_cast<size_t>(id)]) {
        // The later description is the layer, as a whole.
        VoxError(r, "vox error: layer: described twice: %d\n", id);
        layer = QD_Layer(id);
    }
    layersRead[static_cast<size_t>(id)] = 1;
    LRV_Dict attrs;
    r.ReadDict(attrs);
    auto it = attrs.find("_name");
    if (it != attrs.end())
        layer.name = ReadName(r, "layer", id, it->second);
    int v;
    QD_VoxValues values(r, attrs, "layer", id, layer.name);
    if (values.Int("_hidden", v))
        layer.hidden = v;
    values.Colour("_color", layer.colour);
    // The reserved word last: a chunk without it loses nothing.
    r.Skip(std::min<int64_t>(r.Remaining(), 4));
    SayBytesLeftOver(r, "layer", id, layer.name);
}

// Links are taken as read; a cycle is found here, in one depth-first walk over
// the whole graph that colours each content once (open while its subtree is
// walked, done after), so the load stays linear in nodes and links whatever
// order the chunks come in. A link that reaches an open group closes a cycle:
// of the transform node's two links (its place in the group, its child) the
// one read later goes, as if it had been refused when it was read.
void SceneReader::BreakCycles()
{
    enum : uint8_t { kNew, kOpen, kDone };
    std::vector<uint8_t> colour(nodes.size(), kNew);
    auto slot = [&](const QD_ContentNode* c) -> uint8_t* {
        const int id = c ? c->id : -1;
        return id >= 0 && id < Slots() && nodes[static_cast<size_t>(id)].get() == c ? &colour[static_cast<size_t>(id)]
                                                                                  : nullptr;
    };
    struct Open {
        QD_GroupNode* group;
        size_t next;
    };
    std::vector<Open> stack;
    std::vector<std::pair<QD_GroupNode*, QD_XformNode*>> cutPlaces;
    auto walk = [&](QD_ContentNode* start) {
        uint8_t* c = slot(start);
        if (!c || *c != kNew || !start->IsKindOf<QD_GroupNode>())
            return;
        *c = kOpen;
        stack.push_back({static_cast<QD_GroupNode*>(start), 0});
        while (!stack.empty()) {
            Open& top = stack.back();
            if (top.next == top.group->children.size()) {
                *slot(top.group) = kDone;
                stack.pop_back();
                continue;
            }
            QD_GroupNode* group = top.group;
            QD_XformNode* x = group->children[top.next++].get();
            QD_ContentNode* child = x ? x->child.get() : nullptr;
            uint8_t* cc = child && child->IsKindOf<QD_GroupNode>() ? slot(child) : nullptr;
            if (!cc || *cc == kDone)
                continue;
            if (*cc == kNew) {
                *cc = kOpen;
                stack.push_back({static_cast<QD_GroupNode*>(child), 0});
                continue;
            }
            const auto xid = static_cast<size_t>(x->id);
            if (memberRead[xid] > childRead[xid]) {
                VoxError(r, "vox error: group node: cyclic xform node: %d: %d\n", group->id, x->id);
                cutPlaces.emplace_back(group, x);
            } else {
                VoxError(r, "vox error: xform node: cyclic content: %d: %d\n", x->id, child->id);
                x->SetChild(nullptr);
            }
        }
    };
    if (!nodes.empty())
        if (QD_XformNode* root = Xform(0))
            walk(root->child.get());
    for (const auto& n : nodes)
        if (n && n->IsKindOf<QD_GroupNode>())
            walk(static_cast<QD_ContentNode*>(n.get()));

    // The places are taken out group by group, each group's list rebuilt once.
    std::unordered_set<QD_XformNode*> cut;
    for (const auto& [group, x] : cutPlaces)
        cut.insert(x);
    std::unordered_set<QD_GroupNode*> rebuilt;
    for (const auto& [group, x] : cutPlaces) {
        if (!rebuilt.insert(group).second)
            continue;
        std::vector<int> at;
        for (size_t i = 0; i < group->children.size(); ++i)
            if (cut.count(group->children[i].get()))
                at.push_back(static_cast<int>(i));
        group->RemoveChildrenAt(at, QD_PackedTransform());
    }
}

// Every node reached from the transform node x (x included).
void CollectReached(const QD_XformNode* x, std::unordered_set<const QD_Node*>& reached)
{
    std::vector<const QD_XformNode*> pending{x};
    while (!pending.empty()) {
        const QD_XformNode* at = pending.back();
        pending.pop_back();
        if (!reached.insert(at).second)
            continue;
        const QD_ContentNode* c = at->child.get();
        if (!c || !reached.insert(c).second || !c->IsKindOf<QD_GroupNode>())
            continue;
        for (const auto& child : static_cast<const QD_GroupNode*>(c)->children)
            if (child)
                pending.push_back(child.get());
    }
}

// What the root does not reach is kept where the scene can hold it, and is
// a fault either way. Each detached subtree (a transform node that no group
// lists, or a content that no transform node holds, with everything below
// it) that holds a shape joins the root's group, a content in a new
// transform node of its own; one that holds nothing to show (empty groups),
// or the root's group itself (a loop), is let go. Then every model that no
// shape shows, nor any shape key, gets a shape node of its own in the
// root's group, standing on the ground as the default graph places models.
// The root's group takes no more than its room for children; what goes
// beyond is let go (its fault said).
void SceneReader::KeepDetached()
{
    auto* top = static_cast<QD_GroupNode*>(scene.root->child.get());
    auto attach = [top](std::vector<std::shared_ptr<QD_XformNode>>& added) {
        if (added.empty())
            return;
        const size_t have = top->children.size();
        const size_t room = have < size_t(kMaxGroupChildren) ? size_t(kMaxGroupChildren) - have : 0;
        if (added.size() > room)
            added.resize(room);
        std::vector<std::shared_ptr<QD_XformNode>> list = top->children;
        list.insert(list.end(), added.begin(), added.end());
        top->SetChildren(std::move(list));
    };
    std::unordered_set<const QD_Node*> reached;
    CollectReached(scene.root.get(), reached);
    std::vector<std::shared_ptr<QD_XformNode>> added;
    for (size_t id = 0; id < nodes.size(); ++id) {
        const std::shared_ptr<QD_Node>& n = nodes[id];
        // A slot no chunk described holds nothing of the file (the chunk
        // that named it wrongly is a fault of its own).
        if (!n || !described[id] || reached.count(n.get()))
            continue;
        std::shared_ptr<QD_XformNode> place = AsXformNode(n);
        if (place) {
            if (place->parent)
                continue; // below the top of its subtree
        } else if (n->IsKindOf<QD_ContentNode>()) {
            auto content = std::static_pointer_cast<QD_ContentNode>(n);
            if (!content->GetReferencingNodes().empty())
                continue;
            place = NewXformNode();
            place->SetChild(content);
        } else {
            continue;
        }
        VoxError(r, "vox error: node: not reached from the root: %d\n", static_cast<int>(id));
        std::unordered_set<const QD_Node*> below;
        CollectReached(place.get(), below);
        // A subtree holding the root's group would close a loop through it.
        if (!below.count(top) &&
            std::any_of(below.begin(), below.end(), [](const QD_Node* b) { return IsShapeNode(b); })) {
            reached.insert(below.begin(), below.end());
            added.push_back(std::move(place));
        }
    }
    attach(added);
    added.clear();
    // The models the graph shows now.
    std::unordered_set<const QD_ShapeModel*> shown;
    for (const QD_Node* n : reached) {
        if (!IsShapeNode(n))
            continue;
        auto* shape = static_cast<const QD_ShapeNode*>(n);
        shown.insert(shape->model.get());
        for (const auto& k : shape->frames)
            shown.insert(k.model.get());
    }
    for (size_t i = 0; i < models.size(); ++i) {
        const std::shared_ptr<QD_ShapeModel>& m = models[i];
        if (shown.count(m.get()))
            continue;
        VoxError(r, "vox error: model: not shown by any shape: %d\n", static_cast<int>(i));
        QD_Transform standing;
        standing.t[2] = m->size[2] / 2;
        added.push_back(std::make_shared<QD_XformNode>(standing, std::make_shared<QD_ShapeNode>(m),
                                                       scene.layers.empty() ? nullptr : scene.layers[0]));
    }
    attach(added);
}

void SceneReader::PullIntoRange()
{
    // Where each node was placed, then every group's bounds worked out
    // anew: that is where a group pulls children that reach beyond it.
    std::vector<std::pair<QD_XformNode*, QD_PackedTransform>> placed;
    ForEachDistinctNode(scene.root, [&](const std::shared_ptr<QD_XformNode>& x) {
        placed.emplace_back(x.get(), x->transform);
        if (x->child)
            x->child->boundsDirty = true;
        return true;
    });
    scene.root->child->UpdateBounds(false);
    // In the order of the file's node ids, so that the faults are too.
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first->id < b.first->id; });
    for (const auto& [x, before] : placed) {
        const int32_t* t = x->transform.t;
        if (t[0] != before.t[0] || t[1] != before.t[1] || t[2] != before.t[2])
            r.Fault(FormatString("vox error: xform node: moved into the scene's range: %d: %d %d %d: %d %d %d\n", x->id,
                                 before.t[0], before.t[1], before.t[2], t[0], t[1], t[2]),
                    false);
    }
}

void SceneReader::ReleaseDetached()
{
    std::unordered_set<const QD_Node*> reached;
    if (scene.root)
        CollectReached(scene.root.get(), reached);
    for (const auto& n : nodes) {
        if (!n || reached.count(n.get()))
            continue;
        if (auto* x = dynamic_cast<QD_XformNode*>(n.get()))
            x->SetChild(nullptr);
        else if (auto* group = dynamic_cast<QD_GroupNode*>(n.get()))
            group->SetChildren({});
    }
}

// Cuts the references that would put a transform node more than
// kMaxVoxGraphDepth levels below the root, so that every later pass over the
// graph stays within a known depth. Each cut is reported once; what hangs only
// below a cut is not walked again. The models below a cut are kept: every
// shape found there is attached once, with its placement composed along the
// path, to the group above the cut group (its transform keys are not kept).
void SceneReader::LimitDepth()
{
    QD_ContentNode* top = scene.root ? scene.root->child.get() : nullptr;
    if (!top)
        return;
    // A group at the limit is the last of that many distinct groups with
    // children (the cycles are broken), all of them the file's: with fewer
    // groups no reference is cut, and the tables below (a few entries a
    // node, for a scene of many models the load's largest) are not needed.
    const auto groups = std::count_if(nodes.begin(), nodes.end(),
                                      [](const auto& n) { return n && n->template IsKindOf<QD_GroupNode>(); });
    if (groups < kMaxVoxGraphDepth)
        return;
    // In-degrees of the contents reachable from the root.
    std::unordered_map<const QD_ContentNode*, int> indeg = CountReferences(top);
    // Longest-path levels in topological order; via[c] is the group that gave
    // c its level. Only contents reached through a kept reference get a level.
    std::unordered_map<QD_ContentNode*, int> level{{top, 1}};
    std::unordered_map<QD_ContentNode*, QD_GroupNode*> via;
    std::unordered_set<QD_ContentNode*> walked, attached;
    std::deque<QD_ContentNode*> ready{top};
    while (!ready.empty()) {
        QD_ContentNode* c = ready.front();
        ready.pop_front();
        if (!c->IsKindOf<QD_GroupNode>())
            continue;
        auto* group = static_cast<QD_GroupNode*>(c);
        const int l = level[c];
        std::vector<std::shared_ptr<QD_XformNode>> kept, rescued;
        for (const auto& x : group->children) {
            QD_ContentNode* cc = x->child.get();
            if (!cc) {
                kept.push_back(x);
                continue;
            }
            if (l + 1 > kMaxVoxGraphDepth) {
                VoxError(r, "vox error: group node: graph too deep: %d: %d\n", group->id, x->id);
                RescueShapes(*group, *x, via, walked, attached, rescued);
                if (--indeg[cc] == 0 && level.count(cc))
                    ready.push_back(cc);
                continue;
            }
            kept.push_back(x);
            int& lc = level[cc];
            if (l + 1 > lc) {
                lc = l + 1;
                via[cc] = group;
            }
            if (--indeg[cc] == 0)
                ready.push_back(cc);
        }
        if (kept.size() == group->children.size())
            continue;
        group->SetChildren(std::move(kept));
        if (!rescued.empty()) {
            QD_GroupNode* above = via.at(group);
            std::vector<std::shared_ptr<QD_XformNode>> list = above->children;
            list.insert(list.end(), rescued.begin(), rescued.end());
            above->SetChildren(std::move(list));
        }
    }
}

} // namespace

void VoxChunkGivenAgain(LRV_XiffReader& r, const LRV_XiffChunkEntry& chunk)
{
    r.Fault(FormatString("vox error: chunk given twice: %s\n", PrintableBytes(std::string_view(chunk.id, 4)).c_str()),
            false);
}

bool ReadVoxScene(QD_Scene& scene, LRV_XiffReader& r)
{
    SceneReader s{scene, r, {}, {}, {}, {}, 0, {}, {}, {}, -1, {}};
    size_t modelCount = 0, layerCount = 0;
    for (const auto& c : r.chunks) {
        if (c.Is("XYZI"))
            ++modelCount;
        else if (c.Is("LAYR"))
            ++layerCount;
    }
    s.models.reserve(modelCount);
    for (size_t i = 0; i < modelCount; ++i)
        s.models.push_back(std::make_shared<QD_ShapeModel>());
    for (const auto& c : r.chunks) {
        if (c.id[0] != 'n')
            continue;
        std::shared_ptr<QD_Node> node;
        if (c.Is("nTRN"))
            node = NewXformNode();
        else if (c.Is("nSHP"))
            node = NewShapeNode();
        else if (c.Is("nGRP"))
            node = NewGroupNode();
        if (node)
            node->id = static_cast<int32_t>(s.nodes.size());
        s.nodes.push_back(std::move(node));
    }
    s.childRead.assign(s.nodes.size(), -1);
    s.described.assign(s.nodes.size(), 0);
    s.memberRead.assign(s.nodes.size(), -1);
    scene.ResetLayers(static_cast<int>(std::min<size_t>(layerCount, QD_Scene::kMaxLayers)));
    s.layersRead.assign(scene.layers.size(), 0);

    NextModelSize size;
    int32_t packCount = 0;
    size_t nextModel = 0;
    for (const auto& c : r.chunks) {
        bool node = c.Is("nTRN") || c.Is("nGRP") || c.Is("nSHP");
        if (!(node || c.Is("SIZE") || c.Is("XYZI") || c.Is("PACK") || c.Is("LAYR")))
            continue;
        if (!r.OpenChunk(c)) {
            if (c.Is("XYZI"))
                ++nextModel;
            continue;
        }
        if (c.Is("SIZE")) {
            size.Read(r, static_cast<int>(nextModel));
        } else if (c.Is("XYZI")) {
            int index = static_cast<int>(nextModel);
            size.ReadModel(r, *s.models[nextModel++], index);
        } else if (c.Is("PACK")) {
            r.ReadInt32(packCount);
            SayBytesLeftOver(r, "pack");
        } else if (c.Is("nTRN")) {
            s.ReadXform();
        } else if (c.Is("nGRP")) {
            s.ReadGroup();
        } else if (c.Is("nSHP")) {
            s.ReadShape();
        } else if (c.Is("LAYR")) {
            s.ReadLayer();
        }
    }

    s.ApplyChildLists();
    s.BreakCycles();

    // Completion: every shape shows a model and every transform node has a child.
    for (auto& n : s.nodes) {
        if (auto shape = AsShapeNode(n)) {
            if (!shape->model)
                shape->SetModel(std::make_shared<QD_ShapeModel>(LRV_Vec3i(40, 40, 40)));
        } else if (auto x = AsXformNode(n)) {
            if (!x->child)
                x->SetChild(NewGroupNode());
        }
    }

    auto first = s.nodes.empty() ? nullptr : AsXformNode(s.nodes[0]);
    if (first && IsGroupNode(first->child.get())) {
        if (first->parent) {
            // The root cannot be the child of a group outside its own graph.
            auto* holder = static_cast<QD_GroupNode*>(first->parent);
            VoxError(r, "vox error: group node: lists the root: %d\n", holder->id);
            auto at = std::find(holder->children.begin(), holder->children.end(), first);
            if (at != holder->children.end())
                holder->RemoveChildrenAt({static_cast<int>(at - holder->children.begin())}, QD_PackedTransform());
            first->parent = nullptr;
        }
        scene.root = first;
        if (s.rootLayer != -1) {
            // The root stands for the whole scene: it is on no layer.
            VoxError(r, "vox error: root node: on a layer: %d\n", s.rootLayer);
            first->layer.reset();
        }
        if (!IsIdentity(first->transform)) {
            VoxError(r, "vox error: root transform is not identity\n");
            auto* group = static_cast<QD_GroupNode*>(first->child.get());
            for (auto& c : group->children)
                c->PreTransform(first->transform);
            first->transform = QD_PackedTransform();
        }
        s.KeepDetached();
        s.LimitDepth();
        s.PullIntoRange();
    } else {
        // The default graph holds the models; the file's nodes are not read.
        if (std::any_of(s.nodes.begin(), s.nodes.end(), [](const auto& n) { return n != nullptr; }))
            VoxError(r, "vox error: no root node: the nodes are not read\n");
        if (s.models.empty())
            scene.NewRoot();
        else if (packCount == static_cast<int32_t>(s.models.size()) && packCount > 1) {
            // One key per model: those beyond the keys a shape holds are lost.
            for (size_t i = size_t(kMaxKeyframes); i < s.models.size(); ++i)
                VoxError(r, "vox error: model: not shown by any shape: %d\n", static_cast<int>(i));
            scene.BuildAnimatedShape(s.models);
        }
        else
            scene.BuildFromModels(s.models);
    }
    s.ReleaseDetached();
    return true;
}

bool ReadVoxPalette(QD_Scene& scene, LRV_XiffReader& r)
{
    auto palette = std::make_shared<QD_Palette>();
    scene.palette = palette;
    ReadPaletteChunks(r, *palette, true);
    return true;
}

bool ReadVoxModels(LRV_XiffReader& r, std::vector<std::shared_ptr<QD_ShapeModel>>& models)
{
    NextModelSize size;
    for (const auto& c : r.chunks) {
        if (c.Is("SIZE")) {
            if (r.OpenChunk(c))
                size.Read(r, static_cast<int>(models.size()));
        } else if (c.Is("XYZI")) {
            auto m = std::make_shared<QD_ShapeModel>();
            if (r.OpenChunk(c))
                size.ReadModel(r, *m, static_cast<int>(models.size()));
            else
                m->Reset(size.ReadingSize());
            models.push_back(std::move(m));
        }
    }
    return true;
}

bool ReadVoxModel(QD_PaletteModel& record, const char* utf8Path)
{
    LRV_XiffReader r;
    if (!utf8Path || !r.Open(utf8Path) || static_cast<uint32_t>(r.fileId) != XiffId("VOX "))
        return false;
    ScanVoxChunks(r);
    const LRV_XiffChunkEntry *size = nullptr, *xyzi = nullptr;
    for (const auto& c : r.chunks) {
        if (!size && c.Is("SIZE"))
            size = &c;
        if (!xyzi && c.Is("XYZI"))
            xyzi = &c;
    }
    QD_Model& model = record.model;
    NextModelSize next;
    for (int i = 0; i < 3; ++i)
        next.size[i] = model.size[i];
    if (size && r.OpenChunk(*size))
        next.Read(r, 0);
    model.size = next.ReadingSize();
    int32_t n = 0;
    if (xyzi && r.OpenChunk(*xyzi) && r.ReadInt32(n) && n > 0) {
        model.voxels.Resize(0);
        ReadVoxels(r, model, n, 0);
    } else {
        // Voxels the record kept must still lie inside its (new) size.
        int kept = 0;
        for (int i = 0; i < model.voxels.Count(); ++i) {
            uint32_t v = model.voxels[i];
            if (int(v & 0xff) < model.size[0] && int(v >> 8 & 0xff) < model.size[1] &&
                int(v >> 16 & 0xff) < model.size[2])
                model.voxels[kept++] = v;
        }
        model.voxels.Resize(kept);
    }
    next.Fit(model);
    ReadPaletteChunks(r, record.palette, false);
    return true;
}
