/*
 * Edits the model of a shape node as two voxel volumes of equal size, a base layer and a selection
 * layer, turned to the node's world orientation. OpenPath and Restore fill the layers through
 * Load. Edits change cells and then refresh the layer, which records the changed box and marks the
 * edit pending. Commit lays the selection over the base, turns the result back to the node's own
 * orientation and gives the node a new model. The change records let packing, loading and
 * committing redo just the planes that differ, with a fall back to the whole volume whenever a box
 * cannot be relied on.
 */
#include "editor/model_editor.h"

#include "editor/app_event.h"
#include "editor/document_state.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/node_path.h"

#include <algorithm>
#include <climits>

namespace {

bool IsAllZero(const QD_Volume& v)
{
    return std::all_of(v.cells.begin(), v.cells.end(), [](uint8_t c) { return c == 0; });
}

// For a rotation the transpose is the inverse, which is how edit cells get back to the node's own
// orientation. The two arrays must not be the same one, or entries would be overwritten before
// they are read.
void Transpose(const int32_t r[9], int out[9])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[3 * i + j] = r[3 * j + i];
}

// Translation is not compared, so a node that was merely moved keeps its layers as they are.
bool SameRotation(const QD_Transform& a, const QD_Transform& b)
{
    return std::equal(a.r, a.r + 9, b.r);
}

// Writes the model's cells into the volume (sized to the model) without
// touching the model: a snapshot may hold it.
void UnpackModel(QD_Model& m, QD_Volume& v)
{
    if (m.voxels.count > 0)
        ScatterVoxels(m.size, m.voxels, v);
    else
        m.UnpackTo(v); // the packed form is only read
    v.Resize(m.size);
}

// The cells of box (max exclusive, inside a volume of size s) where
// QD_Model::Rotate(r) puts them.
QD_IntBox RotatedCells(const int r[9], const LRV_Vec3i& s, const QD_IntBox& box)
{
    // A negative entry counts cells down from the far end. For a row (0, -1, 0), a size of 10 in y
    // and cells 2 to 4, lo is -2, hi is -4 and shift is 9, which gives min 5 and max 8, that is
    // cells 5 to 7.
    QD_IntBox out;
    for (int a = 0; a < 3; ++a) {
        const int extent = r[3 * a] * s[0] + r[3 * a + 1] * s[1] + r[3 * a + 2] * s[2];
        const int lo = r[3 * a] * box.min[0] + r[3 * a + 1] * box.min[1] + r[3 * a + 2] * box.min[2];
        const int hi = r[3 * a] * (box.max[0] - 1) + r[3 * a + 1] * (box.max[1] - 1) + r[3 * a + 2] * (box.max[2] - 1);
        const int shift = extent < 0 ? -extent - 1 : 0;
        out.min[a] = std::min(lo, hi) + shift;
        out.max[a] = std::max(lo, hi) + shift + 1;
    }
    return out;
}

// True for a signed permutation matrix (row-major).
bool IsSignedPermutation(const int r[9])
{
    for (int i = 0; i < 3; ++i) {
        int row = 0, column = 0;
        for (int j = 0; j < 3; ++j) {
            // Entries are checked before std::abs and the sums, so that extreme values cannot
            // overflow them.
            if (r[3 * i + j] < -1 || r[3 * i + j] > 1 || r[3 * j + i] < -1 || r[3 * j + i] > 1)
                return false;
            row += std::abs(r[3 * i + j]);
            column += std::abs(r[3 * j + i]);
        }
        if (row != 1 || column != 1)
            return false;
    }
    return true;
}

// Where each plane's voxels start in a list of edit-cell voxels sorted by z
// (planes + 1 entries), and each plane's bounds (edit cells, max exclusive).
// A list out of that order leaves the index empty.
void IndexPlanes(const LRV_Array<uint32_t>& voxels, int planes, QD_ModelEditor::PlaneIndex& index)
{
    // Counts are gathered one place up and then summed. Planes holding 2, 0 and 5 voxels give 0,
    // 2, 0, 5 and then 0, 2, 2, 7, so plane z fills the list from start[z] up to, not including,
    // start[z + 1].
    index.start.assign(size_t(planes) + 1, 0);
    index.bounds.assign(size_t(planes), QD_IntBox());
    std::vector<LRV_Vec3i> lo(size_t(planes), LRV_Vec3i(INT_MAX, INT_MAX, INT_MAX));
    std::vector<LRV_Vec3i> hi(size_t(planes), LRV_Vec3i(INT_MIN, INT_MIN, INT_MIN));
    int last = 0;
    for (const uint32_t v : voxels) {
        const int z = VoxelZ(v);
        if (z < last || z >= planes) {
            index.start.clear();
            index.bounds.clear();
            return;
        }
        last = z;
        ++index.start[size_t(z) + 1];
        const int c[3] = {VoxelX(v), VoxelY(v), z};
        for (int a = 0; a < 3; ++a) {
            lo[size_t(z)][a] = std::min(lo[size_t(z)][a], c[a]);
            hi[size_t(z)][a] = std::max(hi[size_t(z)][a], c[a]);
        }
    }
    for (size_t z = 0; z < size_t(planes); ++z) {
        index.start[z + 1] += index.start[z];
        if (index.start[z + 1] > index.start[z])
            index.bounds[z] = QD_IntBox(lo[z], hi[z] + LRV_Vec3i(1, 1, 1));
    }
}

} // namespace

QD_ModelEditor::QD_ModelEditor()
    : m_baseModel(std::make_shared<QD_Model>(m_size)), m_base(m_size),
      m_selectionModel(std::make_shared<QD_Model>(m_size)), m_selection(m_size),
      m_previewPlane(kPlaneTexels, 0u)
{
    m_base.isEmpty = true;
    m_selection.isEmpty = true;
    m_baseChanged.name = "editor base";
    m_selectionChanged.name = "editor selection";
    m_pending.name = "editor pending";
    m_modelChanged.name = "editor model";
    m_brushNode.name = "editor brush";
    m_previewChanged.name = "editor preview";
    // Both layer nodes are linked to the pending and model nodes, so RefreshLayer has to mark just
    // its own layer's node.
    m_baseChanged.AddLink(&m_pending);
    m_baseChanged.AddLink(&m_modelChanged);
    m_selectionChanged.AddLink(&m_pending);
    m_selectionChanged.AddLink(&m_modelChanged);
    m_brushNode.AddPullLink(&m_modelChanged);
    // Nothing is open, so nothing is pending.
    ClearPending();
}

QD_ModelEditor::~QD_ModelEditor() = default;

// Replaces the layer's model with a new one instead of altering the old, which a snapshot or the
// scene node may share. It is built at the current m_size, so callers that change the size call
// this before they update m_size.
void QD_ModelEditor::ResetLayerModel(int layer)
{
    (layer == kBaseLayer ? m_baseModel : m_selectionModel) = std::make_shared<QD_Model>(m_size);
}

const QD_IntBox QD_ModelEditor::kEverywhere = QD_ChangeRecord::Everywhere();

// The four records have different readers, which take them at different times. Keeping them apart
// means that packing a layer, for example, does not make Commit forget the same cells.
void QD_ModelEditor::NoteLayerChange(LayerRecords& records, const QD_IntBox& cells)
{
    records.upload.Widen(cells);
    records.pack.Widen(cells);
    m_commitChanges.Widen(cells);
    m_layersChanges.Widen(cells);
}

// Call this after the cells are written, because isEmpty is worked out from them. A full scan is
// avoided where possible: it is needed when the whole volume counts as changed, or when a layer
// that had voxels shows none in the box and may have lost its last one.
void QD_ModelEditor::RefreshLayer(QD_Volume& layer, LRV_DGNode& node, LayerRecords& records, const QD_IntBox& changed)
{
    const QD_IntBox box = ClipToVolume(changed, layer.size);
    // A box that clipping alters is taken as a change of unknown extent. In a volume 40 wide, a
    // box from 38 to 42 in x is clipped to 40 and so marks the whole layer.
    const bool whole = m_wholeVolumeEdits || (box != changed && !changed.IsEmpty()) ||
                       layer.CellCount() < layer.size[0] * layer.size[1] * layer.size[2];
    NoteLayerChange(records, whole ? kEverywhere : box);
    ++m_layerChanges;
    // Cells outside the box are as they were: an empty layer stays empty
    // unless the box has a set cell now.
    if (whole)
        layer.isEmpty = IsAllZero(layer);
    else if (layer.AnySetIn(box))
        layer.isEmpty = false;
    else if (!layer.isEmpty && !box.IsEmpty())
        layer.isEmpty = IsAllZero(layer);
    node.MarkDirty();
}

void QD_ModelEditor::RefreshBaseLayer()
{
    RefreshBaseLayer(kEverywhere);
}

void QD_ModelEditor::RefreshSelectionLayer()
{
    RefreshSelectionLayer(kEverywhere);
}

void QD_ModelEditor::RefreshBaseLayer(const QD_IntBox& changed)
{
    RefreshLayer(m_base, m_baseChanged, m_baseRecords, changed);
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::Voxels);
}

void QD_ModelEditor::RefreshSelectionLayer(const QD_IntBox& changed)
{
    RefreshLayer(m_selection, m_selectionChanged, m_selectionRecords, changed);
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::Voxels);
}

// Both layers are refreshed before the single event goes out, so listeners do not see one of them
// half way.
void QD_ModelEditor::RefreshLayers()
{
    RefreshLayer(m_base, m_baseChanged, m_baseRecords, kEverywhere);
    RefreshLayer(m_selection, m_selectionChanged, m_selectionRecords, kEverywhere);
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::Voxels);
}

// Brings the layer's model up to date with its volume, handing over the previous pack and the box
// changed since then. Nothing happens after Close, when there is no model, or when the model is
// already the current pack.
void QD_ModelEditor::PackLayerModel(int layer)
{
    const bool base = layer == kBaseLayer;
    std::shared_ptr<QD_Model>& model = base ? m_baseModel : m_selectionModel;
    LayerRecords& records = RecordsOf(layer);
    std::shared_ptr<const QD_Model>& packed = records.packed;
    if (!model)
        return;
    // A model loaded from a voxel list is packed once, so that snapshots
    // compare by their packed cells.
    if (model == packed && records.pack.Owed().IsEmpty() && model->voxels.count == 0 && !m_wholeVolumeEdits)
        return;
    // Taking the box settles what is owed, so the record then holds just the changes made after
    // this pack.
    const QD_IntBox box = records.pack.Take();
    const QD_Volume& volume = base ? m_base : m_selection;
    // A model in list form is one the layer was loaded from, which may be a
    // node's own model: the pack goes into a new model, leaving it as it is.
    if (model->voxels.count > 0)
        model = std::make_shared<QD_Model>(volume.size);
    // The previous pack is only read: a snapshot may hold it.
    volume.PackSlabsInto(*model, m_wholeVolumeEdits ? nullptr : packed.get(),
                         ClipToVolume(box, volume.size) == box ? box : kEverywhere);
    packed = model;
}

void QD_ModelEditor::LoadLayer(int layer, const std::shared_ptr<QD_Model>& model)
{
    const bool base = layer == kBaseLayer;
    QD_Volume& volume = base ? m_base : m_selection;
    LayerRecords& records = RecordsOf(layer);
    // Taken before the refresh below, which widens the same record and would hide which cells were
    // edited since the last pack.
    const QD_IntBox packBox = records.pack.Take();
    (base ? m_baseModel : m_selectionModel) = model;
    QD_IntBox changed = kEverywhere;
    // The layer holds the last packed model but for packBox: only the slabs
    // that differ from the new model, and the cells changed since, are read.
    if (records.packed && volume.size == model->size && volume.size == m_size && !m_wholeVolumeEdits) {
        // This compares two packed models and knows nothing of cells edited after the last pack.
        // Those are added as full planes: an edit in planes 5 to 7 has planes 5 to 7 read again
        // over their whole width and depth.
        changed = volume.SlabDifference(*records.packed, *model);
        if (!packBox.IsEmpty())
            ExtendBox(changed, ClipToVolume(packBox, volume.size) == packBox
                                   ? QD_IntBox(LRV_Vec3i(0, 0, packBox.min[2]),
                                               LRV_Vec3i(volume.size[0], volume.size[1], packBox.max[2]))
                                   : kEverywhere);
        if (!changed.IsEmpty() &&
            (ClipToVolume(changed, volume.size) != changed || !volume.UnpackSlabs(*model, changed)))
            changed = kEverywhere;
    }
    // Reached when the layer and model cannot be compared, when the box does not fit the volume
    // and when UnpackSlabs fails.
    if (changed == kEverywhere)
        UnpackModel(*model, volume);
    base ? RefreshBaseLayer(changed) : RefreshSelectionLayer(changed);
    // The refresh recorded a change as it would for an edit, but the layer now equals the model,
    // so the model becomes the last pack and the record is emptied.
    records.packed = model;
    records.pack.Take();
}

// Zeroes just the cells noted through MarkPreviewCells, so code that writes to the preview has to
// note its cells or they stay behind. A volume of the wrong size is resized and cleared as a
// whole.
void QD_ModelEditor::ClearPreviewVolume()
{
    QD_Volume& v = m_previewVolume;
    if (v.size == m_size && v.CellCount() == m_size[0] * m_size[1] * m_size[2]) {
        const QD_IntBox box = ClipToVolume(m_previewCells.Owed(), v.size);
        for (int z = box.min[2]; z < box.max[2]; ++z)
            for (int y = box.min[1]; y < box.max[1]; ++y)
                std::fill_n(v.cells.begin() + v.Index(box.min[0], y, z), box.max[0] - box.min[0], uint8_t(0));
    } else {
        v.Resize(m_size);
        v.Clear();
    }
    m_previewCells.Take();
}

void QD_ModelEditor::MarkPreviewCells(const QD_IntBox& cells)
{
    m_previewCells.Widen(m_wholeVolumeEdits ? kEverywhere : ClipToVolume(cells, m_size));
}

// Reads the record without taking it, so the next ClearPreviewVolume still knows what to zero. The
// record may hold kEverywhere, hence the clipping.
QD_IntBox QD_ModelEditor::PreviewBox() const
{
    return ClipToVolume(m_previewCells.Owed(), m_previewVolume.size);
}

// Crops or grows both layers to a box given in current edit cells. A box that is empty on any axis
// is ignored. Sides are limited to 256 and the limited maximum is written back to the caller: -10
// to 290 becomes -10 to 246.
void QD_ModelEditor::Resize(QD_IntBox& box)
{
    for (int i = 0; i < 3; ++i)
        if (box.min[i] >= box.max[i])
            return;
    LRV_Vec3i size;
    for (int i = 0; i < 3; ++i) {
        size[i] = int(std::clamp<long long>((long long)box.max[i] - box.min[i], 1, 256));
        box.max[i] = int(std::clamp<long long>((long long)box.min[i] + size[i], INT32_MIN, INT32_MAX));
    }
    if (box.MinCorner() == LRV_Vec3i(0, 0, 0) && size == m_size)
        return;
    // The new models are made at the old size so that cropping them keeps them in step with the
    // volumes. m_size changes after that, and ahead of the size event and the refresh, which need
    // the new value.
    ResetLayerModel(kBaseLayer);
    ResetLayerModel(kSelectionLayer);
    m_base.CropToBox(box);
    m_baseModel->CropToBox(box);
    m_selection.CropToBox(box);
    m_selectionModel->CropToBox(box);
    m_size = size;
    QD_BroadcastEvent(QD_EventKind::Model, QD_ModelChange::Size);
    RefreshLayers();
}

void QD_ModelEditor::Load(std::shared_ptr<QD_Model> base, std::shared_ptr<QD_Model> selection)
{
    // The base decides the size, then the selection, and with neither the layers are 40 cells a
    // side.
    LRV_Vec3i size(40, 40, 40);
    if (base)
        size = base->size;
    else if (selection)
        size = selection->size;
    QD_IntBox box(LRV_Vec3i(0, 0, 0), size);
    Resize(box);
    // Resize may have limited the size, and a selection may differ in size from the base. A model
    // that does not match m_size is replaced by an empty one.
    if (!base || base->size != m_size)
        base = std::make_shared<QD_Model>(m_size);
    if (!selection || selection->size != m_size)
        selection = std::make_shared<QD_Model>(m_size);
    // The test is by pointer: a model the layer already holds is not read again. It relies on
    // edits replacing the layer's model, as the ones here do through ResetLayerModel, since a
    // changed layer would otherwise pass for an unchanged one.
    if (base != m_baseModel)
        LoadLayer(kBaseLayer, base);
    if (selection != m_selectionModel)
        LoadLayer(kSelectionLayer, selection);
}

// Lets go of the node and the models but leaves the cells and m_size alone. With the layer models
// null, the next Load reads its models whatever the volumes still hold.
void QD_ModelEditor::Close()
{
    m_node.reset();
    m_model.reset();
    m_committed.reset();
    m_layersModel.reset();
    m_baseModel.reset();
    m_selectionModel.reset();
    m_transform = QD_Transform();
}

void QD_ModelEditor::OpenPath(const std::vector<std::shared_ptr<QD_XformNode>>& path)
{
    std::shared_ptr<QD_ShapeNode> node;
    if (!path.empty() && path.back())
        node = AsShapeNode(path.back()->child);
    if (!node || !node->model) {
        Close();
        ClearPending();
        return;
    }
    QD_NodePath p;
    p.path = path;
    const QD_Transform world = p.GetWorldTransform();
    // Opening the same node with the same model again just follows its orientation, which keeps
    // uncommitted edits and the selection.
    if (node == m_node && node->model == m_model) {
        SetOrientation(world);
        return;
    }
    m_node = node;
    m_model = node->model;
    m_transform = world;
    // An upright node's model is the base layer's model as it stands: the
    // layer is read from it and it is never altered (PackLayerModel packs a
    // voxel list into a new model). A turned node needs a turned copy.
    std::shared_ptr<QD_Model> base = m_model;
    if (!SameRotation(m_transform, QD_Transform())) {
        base = std::make_shared<QD_Model>(static_cast<const QD_Model&>(*m_model));
        base->Rotate(m_transform.r);
    }
    // Loading refreshes the layers and so marks them as edited. The pending mark and the record of
    // changes are cleared afterwards, so that Commit reports nothing but edits made after opening.
    Load(base, nullptr);
    ClearPending();
    // The layers hold the node's model now.
    m_layersModel = m_model;
    m_layersChanges.Take();
}

void QD_ModelEditor::SetOrientation(const QD_Transform& world)
{
    // Read first, because RefreshLayers marks the edit pending although turning the view of the
    // cells changes no voxel. The old answer is put back at the end.
    const bool wasPending = IsPending();
    if (!SameRotation(world, m_transform)) {
        int old[9], d[9];
        // The product of the new rotation and the inverse of the old one turns the layers directly
        // from one orientation to the other. From an unturned start it is the new rotation itself.
        Transpose(m_transform.r, old);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                int s = 0;
                for (int k = 0; k < 3; ++k)
                    s += world.r[3 * i + k] * old[3 * k + j];
                d[3 * i + j] = s;
            }
        ResetLayerModel(kBaseLayer);
        m_base.ApplyRotation(d);
        m_baseModel->Rotate(d);
        ResetLayerModel(kSelectionLayer);
        m_selection.ApplyRotation(d);
        m_selectionModel->Rotate(d);
        // Turning can exchange sides: a quarter turn about z makes 20 x 30 x 40 into 30 x 20 x 40.
        // Both ResetLayerModel calls above need the old size, so this comes after them.
        m_size = m_baseModel->size;
        RefreshLayers();
    }
    m_transform = world;
    if (wasPending)
        m_pending.MarkDirty();
    else
        ClearPending();
}

void QD_ModelEditor::Restore(const QD_ModelEditorState& state)
{
    if (!state.node) {
        Close();
        ClearPending();
        return;
    }
    m_node = state.node;
    m_model = state.model;
    m_transform = state.transform;
    Load(state.baseModel, state.selectionModel);
    // The layers are those of the snapshot, and so is their record.
    m_layersModel = state.layersModel;
    m_layersChanges = QD_ChangeRecord(state.layersChangedBox);
    // Set from the snapshot in both cases, since Load may have marked the edit pending or, with
    // both models already in place, may have done nothing.
    if (state.pending)
        m_pending.MarkDirty();
    else
        ClearPending();
}

// Writes the layers to the node as a new model, so that snapshots holding the old one keep it. If
// the node has been given another model since it was opened, the layers no longer describe it and
// nothing is written.
void QD_ModelEditor::Commit()
{
    if (!IsPending())
        return;
    ClearPending();
    if (!m_node || m_node->model != m_model)
        return;
    // The cells changed since the last commit, in edit cells: the voxels
    // outside them are those of the model that commit built, listed in the
    // same order when the rotation is the same.
    const QD_IntBox changed = ClipToVolume(m_commitChanges.Take(), m_size);
    const QD_IntBox all(LRV_Vec3i(0, 0, 0), m_size);
    const bool partial = m_committed && !m_wholeVolumeEdits &&
                         std::equal(m_transform.r, m_transform.r + 9, m_committedRotation) && changed != all;
    PlaneIndex index;
    std::shared_ptr<QD_ShapeModel> model;
    int back[9];
    Transpose(m_transform.r, back);
    // What the node is told of the change: when the layers held the model
    // it shows, the cells changed since (and, for a model built from that
    // one, where the changed planes lie in the list); else, at the same
    // size, the whole model may have changed.
    const std::shared_ptr<QD_ShapeModel> before = m_node->model;
    // This record counts from the point where the layers equalled m_layersModel, whereas
    // m_commitChanges counts from the last commit. They can differ after Restore, which sets this
    // one from the snapshot.
    const QD_IntBox layersChanged = ClipToVolume(m_layersChanges.Take(), m_size);
    const bool fromLayers = m_layersModel && m_layersModel == before && !m_wholeVolumeEdits;
    int32_t first = 0, last = -1;
    if (partial) {
        const int z0 = changed.IsEmpty() ? 0 : changed.min[2], z1 = changed.IsEmpty() ? 0 : changed.max[2];
        model = BuildChangedModel(z0, z1, index);
        if (model && m_committed == before && fromLayers && layersChanged == changed) {
            // The changed planes fill the new list from first up to, not including, last. With z0
            // 3, z1 5 and starts of 120 and 180 there, they are voxels 120 to 179.
            first = index.start[size_t(z0)];
            last = index.start[size_t(z1)];
        }
    }
    // BuildChangedModel returns null when the old list cannot be reused. The full build clears the
    // index and fills it again, so nothing half done is carried over.
    if (!model)
        model = BuildShapeModel(&index);
    const bool known = before && before->size == model->size;
    QD_IntBox changedCells(LRV_Vec3i(0, 0, 0), model->size);
    // The node needs cells of its own model, so the edit box is turned back. Without a previous
    // model of the same size such a box would mean nothing, and the plain SetModel is used.
    if (fromLayers && known)
        changedCells = layersChanged.IsEmpty() ? QD_IntBox() : RotatedCells(back, m_size, layersChanged);
    if (!index.start.empty()) {
        model->bounds = IndexedBounds(index);
        model->boundsDirty = 0;
    }
    // The faces of that model (when it has them) are kept but for the
    // slices the change reaches, in the model's cells.
    if (partial) {
        model->AdoptFaces(m_committed, changed.IsEmpty() ? QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(1, 1, 1))
                                                          : RotatedCells(back, m_size, changed));
    }
    // The model, its plane index and its rotation belong together: the next Commit cuts this list
    // at these offsets, which is valid just for the same rotation.
    m_committed = model;
    m_committedPlanes = std::move(index);
    std::copy(m_transform.r, m_transform.r + 9, m_committedRotation);
    m_layersModel = model;
    if (known)
        m_node->SetModel(model, changedCells, first, last);
    else
        m_node->SetModel(model);
    m_node->MarkBoundsDirty();
    // Keeps the check at the top of Commit true for the next edit.
    m_model = model;
}

// Lays the selection over the base for a run of cells that must lie inside both volumes. Selection
// 0, 7, 0 over base 3, 4, 0 gives 3, 7, 0. A layer marked empty is not read, so isEmpty has to be
// right before this is called.
void QD_ModelEditor::ComposeCells(size_t first, size_t count, uint8_t* out) const
{
    if (!m_selection.isEmpty)
        std::copy_n(m_selection.cells.data() + first, count, out);
    else if (!m_base.isEmpty)
        std::copy_n(m_base.cells.data() + first, count, out);
    else
        std::fill_n(out, count, uint8_t(0));
    if (!m_base.isEmpty && !m_selection.isEmpty) {
        const uint8_t* base = m_base.cells.data() + first;
        for (size_t i = 0; i < count; ++i)
            if (out[i] == 0)
                out[i] = base[i];
    }
}

std::shared_ptr<QD_ShapeModel> QD_ModelEditor::BuildShapeModel(PlaneIndex* index)
{
    auto model = std::make_shared<QD_ShapeModel>(m_size);
    if (!m_base.isEmpty || !m_selection.isEmpty) {
        m_composeVolume.Resize(m_size);
        ComposeCells(0, m_composeVolume.cells.size(), m_composeVolume.cells.data());
        m_composeVolume.ToVoxelList(model->voxels);
    }
    int back[9];
    Transpose(m_transform.r, back);
    if (index) {
        // Only a signed permutation keeps every voxel, in its place in the list.
        index->start.clear();
        index->bounds.clear();
        // Done before the model is turned back, while a voxel's z is still its edit plane.
        if (IsSignedPermutation(back))
            IndexPlanes(model->voxels, m_size[2], *index);
    }
    model->Rotate(back);
    return model;
}

// Builds the model from three stretches: the committed list below plane z0, newly listed voxels
// for z0 up to z1, and the committed list from z1 on. It returns null if the index, the layer
// sizes, the rotation or the plane range do not fit.
std::shared_ptr<QD_ShapeModel> QD_ModelEditor::BuildChangedModel(int z0, int z1, PlaneIndex& index)
{
    const PlaneIndex& old = m_committedPlanes;
    const int planes = m_size[2];
    const long long cells = (long long)m_size[0] * m_size[1] * m_size[2];
    int back[9];
    Transpose(m_transform.r, back);
    if (!m_committed || int(old.start.size()) != planes + 1 || int(old.bounds.size()) != planes ||
        old.start.back() != m_committed->voxels.count || !IsSignedPermutation(back) || m_base.size != m_size ||
        m_selection.size != m_size || (long long)m_base.cells.size() != cells ||
        (long long)m_selection.cells.size() != cells || z0 < 0 || z1 > planes || z0 > z1)
        return nullptr;

    // The planes of the change, listed as BuildShapeModel lists them.
    QD_Model middle(m_size);
    {
        QD_Volume planesOf(LRV_Vec3i(m_size[0], m_size[1], z1 - z0));
        const size_t plane = size_t(m_size[0]) * size_t(m_size[1]);
        ComposeCells(plane * size_t(z0), plane * size_t(z1 - z0), planesOf.cells.data());
        planesOf.ToVoxelList(middle.voxels);
        // The small volume counts its planes from 0. With z0 5, a voxel in its plane 1 belongs to
        // plane 6, and both the index and the rotation need that real position.
        for (uint32_t& v : middle.voxels)
            v = PackVoxel(VoxelX(v), VoxelY(v), VoxelZ(v) + z0, VoxelColour(v));
    }
    PlaneIndex changed;
    IndexPlanes(middle.voxels, planes, changed);
    if (changed.start.empty())
        return nullptr;

    index.start.assign(size_t(planes) + 1, 0);
    index.bounds.resize(size_t(planes));
    // Adds up voxel counts, taken from the new planes inside the range and from the old index
    // outside it. Old counts 2, 3, 4 with plane 1 now holding 1 voxel give starts 0, 2, 3, 7.
    for (size_t z = 0; z < size_t(planes); ++z) {
        const PlaneIndex& from = int(z) >= z0 && int(z) < z1 ? changed : old;
        index.start[z + 1] = index.start[z] + (from.start[z + 1] - from.start[z]);
        index.bounds[z] = from.bounds[z];
    }

    middle.Rotate(back);
    if (middle.size != m_committed->size)
        return nullptr;
    auto model = std::make_shared<QD_ShapeModel>(m_size);
    model->size = middle.size;
    // Both are offsets into the old list. In the example above before is 2 and after is 5: two old
    // voxels, the one new voxel, then the last four old ones make up the total of 7.
    const int32_t before = old.start[size_t(z0)], after = old.start[size_t(z1)];
    const int32_t total = index.start.back();
    model->voxels.ResizeForOverwrite(total);
    const uint32_t* source = m_committed->voxels.data;
    uint32_t* out = model->voxels.data;
    if (total > 0) {
        std::copy(source, source + before, out);
        std::copy(middle.voxels.begin(), middle.voxels.end(), out + before);
        std::copy(source + after, source + m_committed->voxels.count, out + before + middle.voxels.count);
    }
    return model;
}

// Joins the bounds of the planes that hold voxels and turns the joined box to the model's cells,
// which spares a pass over the voxel list. Without voxels the result is a default box.
QD_IntBox QD_ModelEditor::IndexedBounds(const PlaneIndex& index) const
{
    QD_IntBox box;
    for (const QD_IntBox& b : index.bounds)
        if (b.IsValid())
            ExtendBox(box, b);
    if (!box.IsValid())
        return QD_IntBox();
    int back[9];
    Transpose(m_transform.r, back);
    return RotatedCells(back, m_size, box);
}

// Gives the inverse rotation and a translation that puts the middle of the turned box at the
// origin. The halving is in integers: a side from 0 to 5 gives -2, and one from -40 to 0 gives 20.
QD_Transform QD_ModelEditor::GetTransform() const
{
    QD_Transform x;
    Transpose(m_transform.r, x.r);
    const QD_IntBox b = QD_IntBox::Rotated(x.r, QD_IntBox(LRV_Vec3i(0, 0, 0), m_size));
    for (int i = 0; i < 3; ++i)
        x.t[i] = -(b.min[i] + (b.max[i] - b.min[i]) / 2);
    return x;
}

void QD_ModelEditor::ExchangeLayers()
{
    m_base.Swap(m_selection);
    std::swap(m_baseModel, m_selectionModel);
    // The records go with the cells they describe, so that each layer's last pack still matches
    // its volume apart from the box it owes.
    std::swap(m_baseRecords, m_selectionRecords);
    // The textures show the other layer's cells, and the layers hold no
    // model of their own any more.
    m_baseRecords.upload.Widen(kEverywhere);
    m_selectionRecords.upload.Widen(kEverywhere);
    m_commitChanges.Widen(kEverywhere);
    m_layersChanges.Widen(kEverywhere);
}

// Merges one layer into the other and empties the source; the caller refreshes afterwards. Where
// both have a voxel, SelectAll keeps the target's and DeselectAll overwrites it, so the
// selection's voxel wins both ways, as it does in ComposeCells.
void QD_ModelEditor::MoveInto(QD_Volume& from, QD_Volume& to, bool overwrite)
{
    ResetLayerModel(kBaseLayer);
    ResetLayerModel(kSelectionLayer);
    for (size_t i = 0; i < from.cells.size() && i < to.cells.size(); ++i) {
        if (from.cells[i] && (overwrite || to.cells[i] == 0))
            to.cells[i] = from.cells[i];
    }
    from.Clear();
}

void QD_ModelEditor::SelectAll()
{
    if (m_base.isEmpty)
        return;
    // With nothing selected the layers can trade places, with no cell copied. Either branch leaves
    // the base empty.
    if (m_selection.isEmpty)
        ExchangeLayers();
    else
        MoveInto(m_base, m_selection, false);
    RefreshLayers();
}

void QD_ModelEditor::DeselectAll()
{
    if (m_selection.isEmpty)
        return;
    if (m_base.isEmpty)
        ExchangeLayers();
    else
        MoveInto(m_selection, m_base, true);
    RefreshLayers();
}

void QD_ModelEditor::MoveMasked(QD_Volume& mask, QD_Volume& from, QD_Volume& to, bool overwrite)
{
    ResetLayerModel(kBaseLayer);
    ResetLayerModel(kSelectionLayer);
    // The mask carries the voxels: TakeMasked moves them out of the source layer into it, so the
    // caller's mask does not keep its contents. Without overwrite, a taken voxel that meets an
    // occupied cell is dropped.
    if (mask.TakeMasked(from) > 0) {
        for (size_t i = 0; i < mask.cells.size(); ++i)
            if (mask.cells[i] && (overwrite || to.cells[i] == 0))
                to.cells[i] = mask.cells[i];
    }
    RefreshLayers();
}

void QD_ModelEditor::SelectVoxels(QD_Volume& mask)
{
    // Cells are matched by index alone, so a mask of another size cannot be used.
    if (!m_base.isEmpty && mask.size == m_size)
        MoveMasked(mask, m_base, m_selection, false);
}

void QD_ModelEditor::DeselectVoxels(QD_Volume& mask)
{
    if (!m_selection.isEmpty && mask.size == m_size)
        MoveMasked(mask, m_selection, m_base, true);
}

// Starts from the wall where the ray leaves the edit box, which gives a hit even where there are
// no voxels. The layers are then cast in turn, each starting from the distance found so far, and a
// hit replaces the earlier result.
bool QD_ModelEditor::PickVoxel(const LRV_Ray& ray, QD_VoxelHit& hit) const
{
    hit = QD_VoxelHit();
    const int box[6] = {0, 0, 0, m_size[0], m_size[1], m_size[2]};
    float t = -1.0f;
    LRV_Vec3i cell;
    int face = -1;
    if (ray.ExitIntBox(box, t, cell, face)) {
        hit.layer = QD_VoxelHit::kEditBox;
        for (int i = 0; i < 3; ++i)
            hit.cell[i] = cell[i];
        hit.face = face;
        hit.distance = t;
    }
    const struct {
        const QD_Volume* volume;
        int layer;
    } layers[] = {{&m_selection, QD_VoxelHit::kSelection}, {&m_base, QD_VoxelHit::kBase}};
    for (const auto& l : layers) {
        if (l.volume->isEmpty)
            continue;
        // A copy, so that a miss leaves the distance of the earlier hit alone.
        float d = hit.distance;
        int colour = 0;
        if (RaycastVolume(ray, *l.volume, d, cell, face, colour)) {
            hit.layer = l.layer;
            for (int i = 0; i < 3; ++i)
                hit.cell[i] = cell[i];
            hit.face = face;
            hit.colour = colour;
            hit.distance = d;
        }
    }
    return hit.layer != QD_VoxelHit::kNothing;
}

void QD_ModelEditor::ReleaseCaches()
{
    // The preview volume and its record go together, since the record describes cells of that
    // volume. ClearPreviewVolume sizes it again when it is next needed. The layers give up spare
    // capacity but keep their cells.
    m_previewVolume = QD_Volume();
    m_previewCells = QD_ChangeRecord();
    m_mergeVolume = QD_Volume();
    m_base.cells.shrink_to_fit();
    m_selection.cells.shrink_to_fit();
}
