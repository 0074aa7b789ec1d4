#pragma once

// The voxels of the open model while the user edits it. When the document's
// open path ends at a shape node, its model, turned into world orientation,
// is copied into two dense layers: the base layer (unselected voxels) and the
// selection layer. Brushes and voxel commands edit the layers; nothing reaches
// the node until Commit builds a new model from them. Between an edit and the
// commit the editor is pending. It also carries the brushes' preview record,
// the scratch volumes of whole-volume edits and the ray pick.
//
// Each layer has a packed model copy for undo snapshots; an edit replaces the
// copy (ResetLayerModel) before it changes the layer, so a copy that a
// snapshot holds is never altered. An upright node's model is taken as the
// base layer's model without a copy; it is read, never altered.
//
// Dirty links: each layer node pushes to m_pending (dirty exactly while an
// edit is uncommitted) and to m_modelChanged (the editor's output, which the
// path tracer's scene follows). m_brushNode is where a brush that keeps an
// edit of its own (a box or rotation not yet applied) links its commit node:
// it is a pull input of m_modelChanged, and FlushEditorLinks of the document
// brings it up to date before every snapshot, which applies that edit.

#include "base/array.h"
#include "base/dg_node.h"
#include "base/vec.h"
#include "editor/change_record.h"
#include "scene/int_box.h"
#include "scene/transform.h"
#include "scene/volume.h"

#include <cstdint>
#include <memory>
#include <vector>

class QD_XformNode;
class QD_ShapeNode;
class QD_ShapeModel;
class QD_Model;
struct QD_ModelEditorState;

// A pick result, shared with the scene renderer's picks.
struct QD_VoxelHit {
    // What was hit.
    enum : int { kGround = -3, kSceneVoxel = -2, kEditBox = -1, kNothing = 0, kBase = 1, kSelection = 2 };

    int32_t cell[3] = {-1, -1, -1};
    int32_t face = -1;  // axis * 2, plus 1 when the ray's direction along it is 0 or negative
    int32_t layer = kNothing;
    int32_t node = -1;  // picked child of the open group (scene picks only)
    int32_t colour = 0; // colour index of the hit voxel
    float distance = -1.0f;
};

class QD_ModelEditor {
public:
    // The preview layer that a brush's preview replaces while it is shown.
    enum : int { kNoLayer = 0, kBaseLayer = 1, kSelectionLayer = 2 };
    static constexpr int kPlaneTexels = 256 * 256;

    QD_ModelEditor();
    ~QD_ModelEditor();
    QD_ModelEditor(const QD_ModelEditor&) = delete;
    QD_ModelEditor& operator=(const QD_ModelEditor&) = delete;

    // Opens the shape node at the end of the path, or closes the editor.
    void OpenPath(const std::vector<std::shared_ptr<QD_XformNode>>& path);
    // Turns the layers to a new world orientation; an edit stays pending
    // only when it was pending before.
    void SetOrientation(const QD_Transform& world);
    // Sizes the layers from base (else selection, else 40^3) and loads both.
    void Load(std::shared_ptr<QD_Model> base, std::shared_ptr<QD_Model> selection);
    // Releases node, model and layer copies; the layers keep their cells.
    void Close();
    // Puts back the editor part of an undo snapshot.
    void Restore(const QD_ModelEditorState& state);
    // Writes a pending edit into the open node as a new model; skipped (edit
    // dropped, editor clean) when the node shows another model by now.
    void Commit();
    struct PlaneIndex;
    // A new model of the node's own orientation from both layers; a selected
    // voxel wins over a base voxel in the same cell. Its list holds the
    // voxels in edit-cell order (z outermost, x fastest), turned. Built from
    // the whole volume; index, when given, receives the list's plane index.
    std::shared_ptr<QD_ShapeModel> BuildShapeModel(PlaneIndex* index = nullptr);
    // Map from edit-volume cells to the open model's local space (centred).
    QD_Transform GetTransform() const;
    // box (max exclusive, in edit cells) becomes the edit volume, each axis
    // clamped to 1..256; the clamped max is written back. An invalid box does
    // nothing.
    void Resize(QD_IntBox& box);

    // layer 1: a new empty base copy; otherwise the selection's.
    void ResetLayerModel(int layer);
    // Brings the layer's model copy up to the layer for a snapshot: nothing
    // when it already holds the layer, else packed in slab form, sharing the
    // slabs the layer's changes since the last pack left alone.
    void PackLayerModel(int layer);
    // After a layer changed: its empty flag, its node and the change records
    // of the layers' consumers follow it. Without a box every cell may have
    // changed; with one (edit cells, max exclusive) only the cells inside it
    // did. Whoever writes a layer's cells calls one of these.
    void RefreshBaseLayer();
    void RefreshSelectionLayer();
    void RefreshLayers();
    void RefreshBaseLayer(const QD_IntBox& changed);
    void RefreshSelectionLayer(const QD_IntBox& changed);

    // The preview volume sized to the edit volume and all 0 (only the cells
    // of the preview box are cleared when the size stays); the box empty.
    void ClearPreviewVolume();
    // Whoever writes cells of the preview volume adds their box (edit cells,
    // max exclusive; clipped to the volume) before the preview is used.
    void MarkPreviewCells(const QD_IntBox& cells);
    // The preview box as cells of the edit volume (max exclusive).
    QD_IntBox PreviewBox() const;

    void SelectAll();
    void DeselectAll();
    // Exchanges the two layers, their models and the records that go with
    // their cells (no refresh).
    void ExchangeLayers();
    // mask: cells of the edit size; set cells mark the voxels to move. The mask
    // holds the moved voxels afterwards.
    void SelectVoxels(QD_Volume& mask);
    void DeselectVoxels(QD_Volume& mask);

    // ray in edit-volume cells; true when something (voxel or far wall) was hit.
    bool PickVoxel(const LRV_Ray& ray, QD_VoxelHit& hit) const;

    // After a scene change: frees the preview and merge volumes and trims the
    // layers' storage to their contents.
    void ReleaseCaches();

    bool IsOpen() const { return m_node != nullptr; }
    bool IsPending() const { return m_pending.dirty; }
    // Clears the pending flag without writing anything.
    void ClearPending() { m_pending.Update(); }

    std::shared_ptr<QD_ShapeNode> m_node;
    std::shared_ptr<QD_ShapeModel> m_model;
    QD_Transform m_transform;
    LRV_Vec3i m_size{40, 40, 40};
    std::shared_ptr<QD_Model> m_baseModel;
    QD_Volume m_base; // isEmpty is the layer's empty flag
    std::shared_ptr<QD_Model> m_selectionModel;
    QD_Volume m_selection;
    LRV_DGNode m_baseChanged;
    LRV_DGNode m_selectionChanged;
    // Raised at every change of a layer (RefreshLayer), whatever its kind:
    // what follows the layers' content tells such a change from a commit,
    // which leaves the layers as they are.
    uint64_t m_layerChanges = 0;
    LRV_DGNode m_pending;
    LRV_DGNode m_modelChanged;
    LRV_DGNode m_brushNode;

    // ---- The brushes' preview record (written by brushes, read by the model renderer) ----
    int32_t m_previewMode = 0; // 1 attach, 2 erase, 3 paint, 4 select, 5 add to, 6 remove from the selection
    bool m_previewActive = false;
    bool m_previewStale = false;             // reset to nothing; content to be rebuilt
    bool m_previewFromPlane = false;         // the stamp is the plane masks, not m_previewVolume
    bool m_previewModifiesSelection = false; // the edit goes to the selection layer
    // 1 or 2: m_previewVolume holds the finished base or selection layer; that
    // layer is hidden while previewing and the preview is swapped in on commit.
    int32_t m_previewHiddenLayer = kNoLayer;
    QD_Volume m_previewVolume;
    // Every set cell of the preview volume lies inside this record's box;
    // everywhere until a writer says otherwise.
    QD_ChangeRecord m_previewCells;
    static const QD_IntBox kEverywhere;
    // Every change counts as one of the whole volume: stamps are blended by
    // the whole-volume pass, layers uploaded, packed and read back whole.
    // The partial paths must give what this gives.
    bool m_wholeVolumeEdits = false;

    // The change records of the layers' consumers. Every change of a layer
    // widens them all (NoteLayerChange, which RefreshLayer calls); each
    // consumer takes its own when it catches up.
    //
    // The records that go with a layer's cells (ExchangeLayers swaps them
    // whole): what the model renderer's texture of the layer still owes,
    // and the model the layer was last packed into or loaded from, whose
    // cells are the layer's but for what the next snapshot must pack.
    struct LayerRecords {
        QD_ChangeRecord upload;
        QD_ChangeRecord pack;
        std::shared_ptr<const QD_Model> packed;
    };
    LayerRecords m_baseRecords;
    LayerRecords m_selectionRecords;
    LayerRecords& RecordsOf(int layer) { return layer == kBaseLayer ? m_baseRecords : m_selectionRecords; }
    // The model the last commit built, the rotation it was built with and
    // what the next commit must rebuild (the cells of either layer changed
    // since): the next commit's model, when the rotation is the same, takes
    // that model's faces and merges again only what the change reaches.
    std::shared_ptr<QD_ShapeModel> m_committed;
    int m_committedRotation[9] = {};
    QD_ChangeRecord m_commitChanges;
    // The plane index of m_committed's list (empty when not known): where
    // the voxels of each edit plane z start (one entry more than planes, the
    // last the list's length) and the bounds of each plane's voxels (edit
    // cells, max exclusive). With it the next commit copies the voxels of
    // the planes outside the commit box from that model and lists again only
    // the planes inside it.
    struct PlaneIndex {
        std::vector<int32_t> start;
        std::vector<QD_IntBox> bounds;
    };
    PlaneIndex m_committedPlanes;
    // The node's model whose cells the layers hold but for those
    // m_layersChanges owes: the next commit tells the node that its new
    // model differs from that one only there. Null when the layers are not
    // known to hold a model of the node.
    std::shared_ptr<QD_ShapeModel> m_layersModel;
    QD_ChangeRecord m_layersChanges{QD_IntBox()};
    std::vector<uint32_t> m_previewPlane; // 256 x 256 RGBA8 texels: the three axis-plane masks
    LRV_DGNode m_previewChanged;          // its onUpdate is the active brush's preview builder

    QD_Volume m_mergeVolume;   // destination of whole-volume edits; brush blend target
    QD_Volume m_composeVolume; // scratch of BuildShapeModel

private:
    void RefreshLayer(QD_Volume& layer, LRV_DGNode& node, LayerRecords& records, const QD_IntBox& changed);
    // Widens every record a change of the layer's cells (clipped to the
    // volume, or kEverywhere) reaches.
    void NoteLayerChange(LayerRecords& records, const QD_IntBox& cells);
    // Puts a model's cells into a layer; only the slabs that differ from the
    // model the layer holds when both are in slab form. Then refreshed.
    void LoadLayer(int layer, const std::shared_ptr<QD_Model>& model);
    // The model of the layers built from m_committed: its list outside edit
    // planes [z0, z1) copied, the planes inside listed again; null when the
    // plane index does not fit that model.
    std::shared_ptr<QD_ShapeModel> BuildChangedModel(int z0, int z1, PlaneIndex& index);
    // Cells [first, first + count) of both layers as one (a selected voxel
    // wins) into out.
    void ComposeCells(size_t first, size_t count, uint8_t* out) const;
    // The bounds (model cells, max exclusive) of the voxels an index counts.
    QD_IntBox IndexedBounds(const PlaneIndex& index) const;
    void MoveInto(QD_Volume& from, QD_Volume& to, bool overwrite);
    void MoveMasked(QD_Volume& mask, QD_Volume& from, QD_Volume& to, bool overwrite);
};
