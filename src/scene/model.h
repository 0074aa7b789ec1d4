#pragma once

// Voxel models. QD_Model is a size of at most 256 per axis and a list of
// packed voxels (x | y << 8 | z << 16 | colour << 24), or, while the list is
// empty, the cells of its dense volume in run-length form. QD_ShapeModel is
// the model a shape node shows: a model id and a render cache of exposed
// faces merged into rectangles and of outline edges.
//
// Run-length form: cells in memory order (x fastest) as records
//   run:     c (1..255), v         -> c + 1 cells of value v
//   literal: 0, c (0..255), bytes  -> c + 1 cells copied
// The encoder emits runs only for more than 8 equal cells.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/array.h"
#include "base/held_apart.h"
#include "base/no_init_allocator.h"
#include "base/vec.h"
#include "scene/int_box.h"
#include "scene/pow2_grid.h"
#include "scene/shape_render_cache.h"

struct QD_Volume;

inline uint32_t PackVoxel(int x, int y, int z, int colour)
{
    return uint32_t(x & 0xff) | uint32_t(y & 0xff) << 8 | uint32_t(z & 0xff) << 16 | uint32_t(colour & 0xff) << 24;
}
inline int VoxelX(uint32_t v) { return int(v & 0xff); }
inline int VoxelY(uint32_t v) { return int((v >> 8) & 0xff); }
inline int VoxelZ(uint32_t v) { return int((v >> 16) & 0xff); }
inline int VoxelColour(uint32_t v) { return int(v >> 24); }

// A model size clamped to 1..256 per axis.
LRV_Vec3i ClampModelSize(const LRV_Vec3i& size);

// The slab form of packed cells: the volume cut into runs of whole z planes
// (PackSlabPlanes of them per slab, the last one shorter), each packed on its
// own. A slab's bytes are shared by every model that holds the same cells
// there, so a model packed from an edited volume re-packs only the slabs the
// edit touched and shares the rest with the model packed before it.
using QD_PackedSlab = std::shared_ptr<const std::vector<uint8_t>>;
// Planes per slab for a size: as many as fit in 65536 cells, at least one.
int PackSlabPlanes(const LRV_Vec3i& size);

// A model's cells in packed form (see QD_Model).
struct QD_PackedCells {
    std::vector<uint8_t> packed;
    std::vector<QD_PackedSlab> slabs;

    bool empty() const { return packed.empty() && slabs.empty(); }
};

class QD_Model {
public:
    LRV_Vec3i size{1, 1, 1};
    // Most models of a scene hold a voxel or two: those live inside the list.
    LRV_SmallArray<uint32_t, 2> voxels;

    // The cells in run-length form (while the voxel list is empty), and while
    // the voxel list and those are empty, in slab form (empty for an empty
    // model). Models being edited hold them and most others never do, so
    // both are held apart, and not at all while empty.
    const std::vector<uint8_t>& Packed() const { return m_cells.Get().packed; }
    const std::vector<QD_PackedSlab>& Slabs() const { return m_cells.Get().slabs; }
    // Stores bytes as the run-length form (the slab form is left as it is);
    // the stored bytes are written only where they differ.
    void SetPacked(const std::vector<uint8_t>& bytes);
    void SetSlabs(std::vector<QD_PackedSlab> slabs);
    void ReleasePacked();
    void ReleaseSlabs();

    QD_Model();
    explicit QD_Model(LRV_Vec3i size);
    QD_Model(const QD_Model& other);
    QD_Model& operator=(const QD_Model& other);
    ~QD_Model();

    // Number of models alive in the process.
    static int LiveCount();

    // Empties the voxel list (keeping its storage), releases the packed cells
    // and sets the size (clamped to 1..256).
    void Reset(LRV_Vec3i size);
    // Every cell of the size gets the colour, z outermost, then y, then x.
    void Fill(int colour);
    // Keeps the voxels inside box (max exclusive), moved by -box.min.
    void CropToBox(const QD_IntBox& box);
    // Bounds of the voxels, max exclusive; the empty box without voxels.
    QD_IntBox GetBounds() const;
    // Turns by a signed permutation matrix (row-major); the result starts at 0.
    void Rotate(const int r[9]);
    // Shrinks the size to the voxels' bounds; returns the offset removed.
    LRV_Vec3i Trim();
    // Quarter turns about an axis; turns taken modulo 4 (-1 acts as 3).
    void TurnAboutAxis(int axis, int turns);
    // Drops voxels at or beyond s and colours colour-0 voxels.
    void ClipAndColor(LRV_Vec3i s, int colour);
    // Keeps one voxel per position inside the size: the last one listed, as
    // writing the list in order into a volume would leave it; the others
    // (and voxels outside the size) keep their order. Loaders call it once,
    // so no later pass meets a position twice.
    void DropDuplicatePositions();
    // True for the same object, or the same size and identical packed bytes
    // (in slab form: the same slabs, by object or by bytes).
    bool Equals(const QD_Model& other) const;
    // Moves the cells into v: from the voxel list (which is released), from
    // the packed form or the slab form, or all 0 when the model holds none.
    void UnpackTo(QD_Volume& v);
    // v gets the voxels' colours at their cells minus their low corner plus
    // margin; returns the offset to add to a voxel coordinate to get its cell.
    static LRV_Vec3i ToTrimmedVolume(const LRV_Array<uint32_t>& voxels, QD_Volume& v, int margin);

private:
    LRV_HeldApart<QD_PackedCells> m_cells;
};

// The run-length encoder over [begin, end): out receives the records; returns
// packed size / input size (0 for no input).
float PackCells(const uint8_t* begin, const uint8_t* end, std::vector<uint8_t>& out);
// The decoder: writes at most cellCount cells and returns how many it wrote.
// Truncated or over-long input is cut where it stops making sense.
size_t UnpackCells(const uint8_t* begin, const uint8_t* end, uint8_t* cells, size_t cellCount);
// v is resized to s and cleared; each voxel inside s writes its colour.
void ScatterVoxels(LRV_Vec3i s, const LRV_Array<uint32_t>& voxels, QD_Volume& v);

struct QD_MeshWork;

// Scratch storage of the visible-face pass, owned by its caller and reused.
// Only cells inside the model's size are kept up to date in the grid.
struct QD_MeshScratch {
    QD_Pow2Grid<uint8_t> colourGrid;
    LRV_NoInitVector<uint32_t> visible;      // x | y << 8 | z << 16 | faceMask << 24, in voxel-list order
    QD_IntBox bounds;                        // inclusive bounds of the visible voxels
    std::unique_ptr<QD_MeshWork> work;       // the pass's per-thread and per-direction storage

    QD_MeshScratch();
    ~QD_MeshScratch();
};

// The normal axis and the first and second in-plane axis of face direction
// k (-X, +X, -Y, +Y, -Z, +Z) as the mesher lays rectangles out: for x faces
// (y, z), for y faces (x, z), for z faces (x, y).
struct QD_FaceAxes {
    int n, p, q;
};
inline QD_FaceAxes FaceAxesOf(int k)
{
    const int n = k >> 1;
    return {n, n == 0 ? 1 : 0, n == 2 ? 1 : 2};
}

// A render-cache vertex: four uint16 (x, y, z, w) in one 64-bit word.
inline uint64_t PackCacheVertex(int x, int y, int z, int w)
{
    return uint64_t(uint16_t(x)) | uint64_t(uint16_t(y)) << 16 | uint64_t(uint16_t(z)) << 32 |
           uint64_t(uint16_t(w)) << 48;
}

class QD_ShapeModel : public QD_Model, public QD_ShapeRenderCache {
public:
    int32_t id = -1;
    // Every update that builds changed faces counts facesStamp up; it keeps
    // counting across resets of the render cache, so a stamp names one face
    // list of this model for good.
    uint32_t facesStamp = 0;
    // The stamp the faces have after the next UpdateRenderCache.
    uint32_t NextFacesStamp() const { return facesStamp + (facesDirty && facesDirty != kFacesInBuffers ? 1 : 0); }

    QD_ShapeModel();
    explicit QD_ShapeModel(LRV_Vec3i size);
    // Copies size, voxels, render cache and bounds; id -1, no packed cells.
    QD_ShapeModel(const QD_ShapeModel& other);
    QD_ShapeModel& operator=(const QD_ShapeModel&) = delete;

    // The render cache reset whole: freed, to be built again.
    void FreeRenderCache() { ResetCache(); }
    // Frees the face list and its slice table once a renderer holds the
    // faces; the offsets stay. The next UpdateRenderCache builds them again.
    void DropClientFaces() { DropFaceList(); }
    // Takes the faces of `before`, a model of the same size whose voxel list
    // differed from this one only by cells inside `changed` (max exclusive;
    // the voxels outside it listed in the same order), so that the next
    // UpdateRenderCache merges again only the slices the change reaches.
    // Without a usable face cache in `before` the faces are built whole.
    // The faces are read at that update (nothing is copied before), and only
    // if `before` still holds the faces it held here.
    void AdoptFaces(const std::shared_ptr<const QD_ShapeModel>& before, const QD_IntBox& changed);
    bool HasAdoptedFaces() const { return Adopted() != nullptr; }
    // Rebuilds the faces (when facesDirty) and, with withEdges, the edges
    // (when edgesDirty) from the voxel list, on all of OpenMP's threads (small
    // models on the calling thread). The result is the same for any number of
    // threads as long as no position is listed twice. Voxels outside the size
    // or of colour 0 are not drawn. After AdoptFaces only the slices within
    // one cell of the changed box along each direction's normal are merged
    // again (on the calling thread); the face list is the one the whole pass
    // gives, as every slice is merged on its own from its seeds in list order.
    void UpdateRenderCache(QD_MeshScratch& ctx, bool withEdges);
    // The faces as UpdateRenderCache builds them (without edges), unless the
    // whole pass finds its exposed faces in more than faceLimit runs (rows of
    // faces of one colour along a direction's first in-plane axis, which the
    // merge can join; about as many as the rectangles it makes, never fewer
    // for a model of scattered voxels): then nothing is built or counted as
    // built and false is returned, with ctx.colourGrid holding the model's
    // cells (every cell of the size; 0 where empty). Faces brought up to
    // date from adopted ones are made whatever their number.
    bool UpdateFacesWithin(QD_MeshScratch& ctx, int64_t faceLimit);
    // The faces of the whole pass into out and offsets (as faceVertices and
    // faceOffsets), less those `taken` holds, the render cache untouched.
    // taken has a byte per cell of the size (x fastest) with bit k set for a
    // face of direction k to leave out; the model's exposed faces are added
    // to it, so that models meshed in turn over one grid each make only the
    // faces no model before it made. Without bits set the faces are the
    // render cache's exactly. Needs the voxels' positions listed once each.
    void BuildFacesExcept(QD_MeshScratch& ctx, uint8_t* taken, LRV_NoInitVector<uint64_t>& out,
                          int32_t offsets[7]) const;
    // Rebuilds the edges alone (when edgesDirty); the faces stay as they are,
    // built or not.
    void UpdateEdges(QD_MeshScratch& ctx);

private:
    bool UpdateCache(QD_MeshScratch& ctx, bool withEdges, int64_t faceLimit);
    // False (and no faces or edges made) when faces are asked for and they
    // lie in more than faceLimit runs (see UpdateFacesWithin).
    bool RunFacePass(QD_MeshScratch& ctx, bool doFaces, bool doEdges, uint8_t* taken,
                     LRV_NoInitVector<uint64_t>& faceOut, int32_t offsets[7], std::vector<int32_t>& slices,
                     LRV_NoInitVector<uint64_t>* edgeOut, int64_t faceLimit) const;
    // False (nothing changed) when the source no longer holds its faces.
    bool UpdateChangedSlices(QD_MeshScratch& ctx);
};
