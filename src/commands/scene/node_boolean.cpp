/*
 * Combines scene nodes as voxel solids: union, intersection, subtraction and recolouring. Voxels
 * are mapped from their models into world cells and stamped into one grid, from which new or
 * changed models are built. That grid is the model editor's merge volume, shared by all these
 * operations and wiped by each PrepareGrid, so a result must be read out before the next call.
 * Subtracting and recolouring need an operand that an earlier command put on the clipboard, and
 * use it up. The commands fill the lists of removed and added nodes, then leave the scene change
 * to their base class.
 */
#include "commands/scene/node_boolean.h"

#include "commands/scene/node_space.h"
#include "commands/scene/scene_targets.h"
#include "editor/env.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/node_iterator.h"
#include "scene/node_path.h"
#include "scene/volume.h"

#include <algorithm>

const LRV_ClassInfo QD_CMD_OperandNodes::classInfo{"QD_CMD_OperandNodes", &QD_CMD_RemoveNodes::classInfo};
const LRV_ClassInfo QD_CMD_UnionSelection::classInfo{"QD_CMD_UnionSelection", &QD_CMD_RemoveAndAddNodes::classInfo};
const LRV_ClassInfo QD_CMD_IntersectSelection::classInfo{"QD_CMD_IntersectSelection",
                                                         &QD_CMD_RemoveAndAddNodes::classInfo};
const LRV_ClassInfo QD_CMD_SubtractSelection::classInfo{"QD_CMD_SubtractSelection",
                                                        &QD_CMD_RemoveAndAddNodes::classInfo};
const LRV_ClassInfo QD_CMD_ReplaceSelection::classInfo{"QD_CMD_ReplaceSelection",
                                                       &QD_CMD_RemoveAndAddNodes::classInfo};

namespace {

// Half of the 256 cells a model may have per axis.
constexpr int kHalfModel = 128;

// Maps a voxel of a model under a world transform to the index of its cell
// in a grid whose cell (0, 0, 0) is a box's minimum; -1 outside the grid.
class VoxelToGrid {
public:
    // Reduces the transform to one model axis, one sign and one offset per grid axis, so that a
    // voxel costs no matrix work. Voxel v fills v-h to v-h+1 around the model's centre; mirrored,
    // its lower edge is h-1-v, hence the h - 1. With size 10, translation 20 and box minimum 10,
    // the offset is 5 unmirrored (voxels 0 to 9 give cells 5 to 14) and 14 mirrored (cells 14 down
    // to 5).
    VoxelToGrid(const LRV_Vec3i& modelSize, const QD_Transform& world, const QD_IntBox& box, const QD_Volume& grid)
        : m_size(grid.size), m_stride(grid.stride)
    {
        const QD_AxisSigns s = QD_Transform::GetAxisSigns(world);
        for (int i = 0; i < 3; ++i) {
            m_axis[i] = s.axis[i];
            m_sign[i] = s.sign[i] < 0 ? -1 : 1;
            const int64_t h = modelSize[s.axis[i]] / 2;
            m_offset[i] = int64_t(s.t[i]) - box.min[i] + (m_sign[i] > 0 ? -h : h - 1);
        }
    }

    // Each axis is checked before it enters the sum, since a coordinate outside the grid could
    // otherwise land on the index of another valid cell. The 64-bit terms keep far-off
    // translations from overflowing.
    int Index(uint32_t voxel) const
    {
        const int v[3] = {VoxelX(voxel), VoxelY(voxel), VoxelZ(voxel)};
        int64_t index = 0;
        for (int i = 0; i < 3; ++i) {
            const int64_t c = m_sign[i] * v[m_axis[i]] + m_offset[i];
            if (c < 0 || c >= m_size[i])
                return -1;
            index += c * m_stride[i];
        }
        return int(index);
    }

private:
    LRV_Vec3i m_size, m_stride;
    int m_axis[3] = {0, 1, 2};
    int m_sign[3] = {1, 1, 1};
    int64_t m_offset[3] = {0, 0, 0};
};

// The cells of a model of this size in its shape's own space.
QD_IntBox ModelBox(const LRV_Vec3i& size)
{
    // The maximum is exclusive: size 5 gives -2 to 3. The halves must round as in VoxelToGrid, or
    // box tests and voxel cells would disagree by one for odd sizes.
    return QD_IntBox(LRV_Vec3i(-(size[0] / 2), -(size[1] / 2), -(size[2] / 2)),
                     LRV_Vec3i(size[0] - size[0] / 2, size[1] - size[1] / 2, size[2] - size[2] / 2));
}

// Null stands for a node that is no shape, a shape without a model and a model without voxels, so
// callers need one test. A non-null result also proves that the node can be cast to QD_ShapeNode.
const QD_ShapeModel* VoxelsOf(const QD_ContentNode* c)
{
    if (!IsShapeNode(c))
        return nullptr;
    const QD_ShapeModel* m = static_cast<const QD_ShapeNode*>(c)->model.get();
    return m && m->voxels.Count() > 0 ? m : nullptr;
}

// visit(cell index, colour) for every voxel below node whose cell lies in
// the grid; shapes without voxels and subtrees whose box misses the grid's
// box are passed over.
template <typename Visit>
void ForEachGridVoxel(const std::shared_ptr<QD_XformNode>& node, const QD_Transform& base, const QD_IntBox& box,
                      const QD_Volume& grid, Visit visit)
{
    for (QD_TransformNodeIterator it(node, base); !it.Done(); it.Next()) {
        const QD_ContentNode* c = it.Current()->child.get();
        if (!c)
            continue;
        const QD_ShapeModel* model = VoxelsOf(c);
        // An empty shape has to be told apart from a group here, because both give a null model
        // and only a group goes on to the box test with its sizeBox.
        if (IsShapeNode(c) && !model)
            continue;
        // For content other than shapes the stored sizeBox decides whether the children are looked
        // at, so it has to enclose them; a box that is too small would drop voxels.
        const QD_IntBox own = model ? ModelBox(model->size) : c->sizeBox;
        if (!QD_IntBox::Transformed(it.World(), own).Intersects(box)) {
            it.SkipChildren();
            continue;
        }
        if (!model)
            continue;
        const VoxelToGrid map(model->size, it.World(), box, grid);
        // The box test above is coarse. A model that reaches partly out of the grid still has
        // voxels outside, and Index turns those down one by one.
        for (uint32_t v : model->voxels)
            if (const int index = map.Index(v); index >= 0)
                visit(index, uint8_t(VoxelColour(v)));
    }
}

// The box cut to at most 256 cells per axis around its centre; returns the
// centre (also the centre of the cut box).
LRV_Vec3i LimitToModelSize(QD_IntBox& box)
{
    // The centre is taken before cutting and stays valid after it. A box from 0 to 1000 has centre
    // 500 and becomes 372 to 628; one from 0 to 10 stays as it is. The cut-off part gets no cells,
    // so voxels there do not enter the result. The 64-bit sums keep a centre near the integer
    // limits from wrapping.
    const LRV_Vec3i c = box.GetCenter();
    for (int i = 0; i < 3; ++i) {
        box.min[i] = SaturateToInt32(std::max<int64_t>(box.min[i], int64_t(c[i]) - kHalfModel));
        box.max[i] = SaturateToInt32(std::min<int64_t>(box.max[i], int64_t(c[i]) + kHalfModel));
    }
    return c;
}

// The model editor's merge volume at the box's size, all empty.
QD_Volume& PrepareGrid(QD_Env& env, const QD_IntBox& box)
{
    // Cell (0, 0, 0) becomes the box's minimum corner, as VoxelToGrid expects, so the same box
    // must be passed to the stamping functions. The reference leads to the shared volume, and the
    // next call overwrites its cells.
    QD_Volume& grid = env.m_modelEditor.m_mergeVolume;
    grid.Resize(box.MaxCorner() - box.MinCorner());
    grid.Clear();
    return grid;
}

// A node in world space over a new shape of the model, its centre at c.
std::shared_ptr<QD_XformNode> NodeAt(const std::shared_ptr<QD_ShapeModel>& model, const LRV_Vec3i& c,
                                     const QD_SceneDocument& doc)
{
    // A plain translation is enough, as the grid's axes are the world's. For a box from 0 to 10
    // the centre is 5 and the model starts at 5 - 5 = 0, so each cell returns to its place.
    auto shape = std::make_shared<QD_ShapeNode>(model);
    return std::make_shared<QD_XformNode>(MakeTranslation(c[0], c[1], c[2]), shape, doc.m_layer);
}

// Gives the shape a changed copy of its model when the grid covers one of
// its voxels (recolour: covers it with another colour). The copy loses the
// covered voxels, or gives them the grid's colours. False when nothing is
// covered.
bool ChangeCoveredVoxels(QD_ShapeNode& shape, const QD_Transform& world, const QD_IntBox& box, const QD_Volume& grid,
                         bool recolour)
{
    // The shape must have a model, and the grid must have been prepared with this same box.
    const QD_ShapeModel& model = *shape.model;
    const VoxelToGrid map(model.size, world, box, grid);
    // Colour 0 means an empty cell; a voxel outside the grid counts as uncovered too.
    auto covering = [&](uint32_t v) -> uint8_t {
        const int index = map.Index(v);
        return index < 0 ? 0 : grid.cells[size_t(index)];
    };
    // A first pass that changes nothing, so that an untouched shape keeps its model and no copy is
    // made.
    const bool any = std::any_of(model.voxels.begin(), model.voxels.end(), [&](uint32_t v) {
        const uint8_t c = covering(v);
        return c != 0 && (!recolour || c != VoxelColour(v));
    });
    if (!any)
        return false;
    // Models are held by shared pointer and may belong to other shapes as well, so the edit goes
    // into a copy.
    auto changed = std::make_shared<QD_ShapeModel>(model);
    // A render cache carried over would show the voxels as they were before the edit.
    changed->FreeRenderCache();
    LRV_Array<uint32_t>& voxels = changed->voxels;
    for (int i = 0; i < voxels.Count();) {
        const uint8_t c = covering(voxels[i]);
        if (c == 0) {
            ++i;
        } else if (recolour) {
            // The top byte holds the colour and the lower three the position: 0x05030201 under
            // colour 9 becomes 0x09030201.
            voxels[i] = (voxels[i] & 0x00ffffffu) | uint32_t(c) << 24;
            ++i;
        } else {
            // The last voxel moves into slot i and has not been tested yet, so i stays where it
            // is. The order of the voxels is not kept.
            voxels.RemoveSwapLast(i);
        }
    }
    shape.SetModel(changed);
    return true;
}

// "osub" and "orep": the operand is taken out of the store; the command
// replaces every selected node by a world-space copy (keys included), whose
// shapes under the operand get changed models. True when a voxel changed.
bool ApplyOperand(QD_CMD_RemoveAndAddNodes& cmd, QD_Env& env, bool recolour)
{
    QD_NodeBooleanOperator operand;
    if (!env.m_clipboard.Get(&operand) || operand.selection.empty())
        return cmd.Refuse("no operand: set one aside with ooper");
    const QD_SceneDocument& doc = env.m_document;
    cmd.m_removed = doc.m_selection.selection;
    if (cmd.m_removed.empty())
        return cmd.Refuse(WhyNoSelection(doc));
    // The copies take on the selection's world transform because the operand is stamped with an
    // identity base; both sides must be in the same space for their cells to match.
    const QD_PackedTransform toWorld = QD_PackedTransform::FromTransform(doc.m_selection.GetWorldTransform());
    for (const auto& node : cmd.m_removed) {
        auto copy = NewXformNode();
        copy->CopyFrom(node);
        copy->PreTransform(toWorld);
        cmd.m_added.push_back(std::move(copy));
    }
    bool changed = false;
    for (const auto& copy : cmd.m_added) {
        for (QD_TransformNodeIterator it(copy, QD_Transform()); !it.Done(); it.Next()) {
            QD_ContentNode* c = it.Current()->child.get();
            if (!VoxelsOf(c))
                continue;
            auto& shape = static_cast<QD_ShapeNode&>(*c);
            const QD_IntBox box = QD_IntBox::Transformed(it.World(), ModelBox(shape.model->size));
            // Prepared anew for each shape at that shape's own world box, so the grid spans
            // exactly the cells its voxels can fill.
            QD_Volume& grid = PrepareGrid(env, box);
            bool hit = false;
            for (const auto& o : operand.selection)
                hit = StampNodeVoxels(o, QD_Transform(), box, grid) || hit;
            if (hit && ChangeCoveredVoxels(shape, it.World(), box, grid, recolour))
                changed = true;
        }
    }
    // Erased before the result is looked at, so an operand that misses is used up too. The two
    // refusals further up, for no operand and no selection, leave the clipboard alone.
    env.m_clipboard.Erase<QD_NodeBooleanOperator>();
    if (!changed)
        return cmd.Refuse(recolour ? "the operand recolours no voxel (and is used up)"
                                   : "the operand covers no voxel (and is used up)");
    return true;
}

} // namespace

// The first voxel to reach a cell sets its colour, so the order of calls decides where nodes
// overlap. False also when the node lies in the grid but found its cells already filled.
bool StampNodeVoxels(const std::shared_ptr<QD_XformNode>& node, const QD_Transform& base, const QD_IntBox& box,
                     QD_Volume& grid)
{
    bool written = false;
    uint8_t* cells = grid.cells.data();
    ForEachGridVoxel(node, base, box, grid, [&](int index, uint8_t colour) {
        if (cells[index] == 0) {
            cells[index] = colour;
            written = true;
        }
    });
    return written;
}

// Pass k = 1, 2, 3 and so on, one per node, with counts starting at 0. A cell moves to k only from
// k - 1, that is, when all earlier nodes reached it, and a second voxel of the same node in that
// cell finds k and is ignored. A cell met by nodes 1 and 3 but not 2 stays at 1. The colour comes
// from the first node.
bool StampNodeCounts(const std::shared_ptr<QD_XformNode>& node, const QD_Transform& base, const QD_IntBox& box,
                     QD_Volume& grid, std::vector<int32_t>& counts, int32_t k)
{
    // The counts are indexed like the grid's cells, so a shorter array would be read past its end.
    if (counts.size() < grid.cells.size())
        return false;
    bool reached = false;
    uint8_t* cells = grid.cells.data();
    ForEachGridVoxel(node, base, box, grid, [&](int index, uint8_t colour) {
        if (counts[size_t(index)] != k - 1)
            return;
        counts[size_t(index)] = k;
        reached = true;
        if (cells[index] == 0)
            cells[index] = colour;
    });
    return reached;
}

bool QD_CMD_OperandNodes::Execute()
{
    const QD_SceneDocument& doc = m_env->m_document;
    if (doc.m_selection.selection.empty())
        return Refuse(WhyNoSelection(doc));
    QD_NodeBooleanOperator operand;
    // Path and selection are captured before the base command removes the nodes.
    operand.Set(doc.m_path, doc.m_selection.selection, 0);
    m_env->m_clipboard.Put(operand);
    m_nodes = doc.m_selection.selection;
    return QD_CMD_RemoveNodes::Execute();
}

bool QD_CMD_UnionSelection::Execute()
{
    const QD_SceneDocument& doc = m_env->m_document;
    m_removed = doc.m_selection.selection;
    if (m_removed.empty())
        return Refuse(WhyNoSelection(doc));
    // A single group passes, since the shapes below it can still be merged into one.
    if (m_removed.size() == 1 && IsShapeNode(m_removed.front()->child.get()))
        return Refuse("one model has nothing to merge with: select two nodes or more, or a group");
    const QD_Transform world = doc.m_selection.GetWorldTransform();
    QD_IntBox box;
    for (const auto& node : m_removed)
        ExtendBox(box, NodeWorldBox(*node, world));
    // Without a valid box, or when no voxel is stamped, m_added stays empty and the base command
    // is given removals alone.
    if (box.IsValid()) {
        const LRV_Vec3i c = LimitToModelSize(box);
        QD_Volume& grid = PrepareGrid(*m_env, box);
        bool written = false;
        // Nodes are stamped in selection order, so where they overlap the earlier one's colour
        // shows.
        for (const auto& node : m_removed)
            written = StampNodeVoxels(node, world, box, grid) || written;
        if (written) {
            auto model = std::make_shared<QD_ShapeModel>(grid.size);
            grid.ToVoxelList(model->voxels);
            m_added = {NodeAt(model, c, doc)};
        }
    }
    return QD_CMD_RemoveAndAddNodes::Execute();
}

bool QD_CMD_IntersectSelection::Execute()
{
    const QD_SceneDocument& doc = m_env->m_document;
    m_removed = doc.m_selection.selection;
    if (m_removed.empty())
        return Refuse(WhyNoSelection(doc));
    if (m_removed.size() < 2)
        return Refuse("select two nodes or more");
    const QD_Transform world = doc.m_selection.GetWorldTransform();
    // Starts from the whole world and shrinks to the part common to the nodes' boxes. Boxes that
    // do not meet leave a minimum above the maximum, which the validity test below catches.
    QD_IntBox box = QD_WorldBox;
    std::vector<std::shared_ptr<QD_XformNode>> counted;
    for (const auto& node : m_removed) {
        const QD_IntBox b = NodeWorldBox(*node, world);
        // An empty node is left out of both the box and the count; counted, it would make each
        // intersection empty.
        if (b.IsEmpty())
            continue;
        counted.push_back(node);
        for (int i = 0; i < 3; ++i) {
            box.min[i] = std::max(box.min[i], b.min[i]);
            box.max[i] = std::min(box.max[i], b.max[i]);
        }
    }
    if (box.IsValid()) {
        const LRV_Vec3i c = LimitToModelSize(box);
        QD_Volume& grid = PrepareGrid(*m_env, box);
        std::vector<int32_t> counts(grid.cells.size(), 0);
        int32_t k = 0;
        bool reached = false;
        // Overwritten on each pass on purpose: what counts is whether the last node reached a
        // cell, which takes all nodes before it. After the loop k is the number of counted nodes,
        // so a cell holding k belongs to the intersection.
        for (const auto& node : counted)
            reached = StampNodeCounts(node, world, box, grid, counts, ++k);
        if (reached) {
            auto model = std::make_shared<QD_ShapeModel>(grid.size);
            model->voxels.Reserve(int(std::count(counts.begin(), counts.end(), k)));
            // The index i runs along with x innermost, then y, then z, and must follow the order
            // in which the grid stores its cells.
            size_t i = 0;
            for (int z = 0; z < grid.size[2]; ++z)
                for (int y = 0; y < grid.size[1]; ++y)
                    for (int x = 0; x < grid.size[0]; ++x, ++i)
                        if (counts[i] == k)
                            model->voxels.Push(PackVoxel(x, y, z, grid.cells[i]));
            m_added = {NodeAt(model, c, doc)};
        }
    }
    return QD_CMD_RemoveAndAddNodes::Execute();
}

bool QD_CMD_SubtractSelection::Execute()
{
    // The base command runs only when the operand changed a voxel; after a refusal the scene keeps
    // its nodes.
    return ApplyOperand(*this, *m_env, false) && QD_CMD_RemoveAndAddNodes::Execute();
}

bool QD_CMD_ReplaceSelection::Execute()
{
    return ApplyOperand(*this, *m_env, true) && QD_CMD_RemoveAndAddNodes::Execute();
}
