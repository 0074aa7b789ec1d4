#pragma once

// QD_Volume: a dense grid of colour indices, one byte per cell, 0 for empty.
// The model editor edits models in this form. Whole-model operations read this
// volume (the source) and write a separate target that they clear first (at
// the size the caller gave it), visiting cells with z outermost, then y, then
// x. Every write is bounds-tested, so a target sized too small loses cells but
// memory is never touched outside it.

#include <cstdint>
#include <vector>

#include "base/array.h"
#include "base/vec.h"
#include "scene/int_box.h"

class QD_Model;
struct LRV_Frustum;

// One record of a region selection queue: a cell and its colour.
struct QD_RegionCell {
    int32_t x = 0, y = 0, z = 0, colour = 0;
};

struct QD_Volume {
    LRV_Vec3i size;
    LRV_Vec3i stride{1, 0, 0};
    std::vector<uint8_t> cells;
    // Kept by the volume's owner: true when no cell is set.
    bool isEmpty = false;

    QD_Volume() = default;
    explicit QD_Volume(LRV_Vec3i size);

    // Sets the size (negative values become 0), the strides and the cells
    // (all 0), but only when the size differs from the current one.
    void Resize(LRV_Vec3i size);
    // Sets every cell to 0.
    void Clear();

    bool Contains(int x, int y, int z) const
    {
        return unsigned(x) < unsigned(size[0]) && unsigned(y) < unsigned(size[1]) &&
               unsigned(z) < unsigned(size[2]);
    }
    bool Contains(const LRV_Vec3i& c) const { return Contains(c[0], c[1], c[2]); }
    int Index(int x, int y, int z) const { return x + y * stride[1] + z * stride[2]; }
    int Index(const LRV_Vec3i& c) const { return Index(c[0], c[1], c[2]); }
    uint8_t At(int x, int y, int z) const { return cells[Index(x, y, z)]; }
    // The cell's value, or 0 outside the volume.
    uint8_t Get(const LRV_Vec3i& c) const { return Contains(c) ? cells[Index(c)] : 0; }
    // Writes the cell when it lies inside the volume.
    void Set(const LRV_Vec3i& c, uint8_t v)
    {
        if (Contains(c))
            cells[Index(c)] = v;
    }
    int CellCount() const { return int(cells.size()); }

    // Copies size, strides, cells and the isEmpty flag.
    void Assign(const QD_Volume& other);
    // Exchanges size, strides and cells (not the isEmpty flag).
    void Swap(QD_Volume& other);

    // True when a cell of box (max exclusive, inside the volume) is set; the
    // rows are read in order and the first set cell ends the search.
    bool AnySetIn(const QD_IntBox& box) const;

    // Bounds of the non-zero cells; the empty box when there are none.
    QD_IntBox GetBounds() const;          // max exclusive
    QD_IntBox GetBoundsInclusive() const; // max inclusive

    // Keeps the cells of box (max exclusive) at their new place; a box reaching
    // past the volume grows it with empty cells.
    void CropToBox(const QD_IntBox& box);
    // Turns the volume by a signed permutation matrix (row-major); the turned
    // volume again starts at 0.
    void ApplyRotation(const int r[9]);
    // Every non-zero cell as a packed voxel, x fastest. out is emptied first.
    void ToVoxelList(LRV_Array<uint32_t>& out) const;
    // This is a mask of other's size: moves other's cells under the mask into
    // this volume (clearing them in other) and clears mask cells over empty
    // cells. Returns the number of cells moved.
    int TakeMasked(QD_Volume& other);
    // Resizes and clears selection, then marks every cell of the colour.
    int SelectByColor(QD_Volume& selection, int colour, int mark) const;

    // ---- Whole-model operations (this is the source) ----
    // Box conventions: Flip, Scale, ScaleHalf, Rot90, Repeat and FloodFill take
    // inclusive boxes; Shear and Rotate exclusive ones.

    void Flip(QD_Volume& target, const int flags[3], const QD_IntBox& box) const;
    // Nearest-cell scaling sampled at the low corner. Returns false (target
    // untouched) when a factor is not a finite number above 0.
    bool Scale(QD_Volume& target, const float scale[3], LRV_Vec3i origin, const QD_IntBox& box) const;
    // Layer d = c[axis] - origin[axis] reads the cell whose two other
    // coordinates are floor(c + 0.5 - d * factor), one factor each.
    void Shear(QD_Volume& target, int axis, const float factor[2], LRV_Vec3i origin,
               const QD_IntBox& box) const;
    void ScaleHalf(QD_Volume& target, LRV_Vec3i origin, const QD_IntBox& box) const;
    // m is row-major; the source cell of target cell c is floor(mT (c + 0.5 - dstCentre) + srcCentre).
    void Rotate(QD_Volume& target, const float m[9], LRV_Vec3f srcCentre, LRV_Vec3f dstCentre,
                const QD_IntBox& box) const;
    // Quarter turns of the box about an axis, written at offset.
    void Rot90(QD_Volume& target, int axis, int turns, const QD_IntBox& box, LRV_Vec3i offset) const;
    // Tiles the source box over the target box, mirroring every other tile on flagged axes.
    void Repeat(QD_Volume& target, const int mirror[3], const QD_IntBox& src, const QD_IntBox& dst) const;
    // Keeps the half with v[u] >= v[w] (u, w the axes after axis) and mirrors it across v[u] = v[w].
    void Diagonal(QD_Volume& target, int axis) const;
    // Keeps the cells where the tiled pattern is set; offset is normalised in place.
    void Mask(QD_Volume& target, const QD_Volume& pattern, LRV_Vec3i& offset) const;
    // Carves a random maze (C library rand()) of the source's size.
    void Maze(QD_Volume& target, int spacing, int colour) const;
    // Grows the shape by one step: an empty cell next to material (looking
    // along the neighbour offsets of mode) gets colour.
    void Dilate(QD_Volume& target, const int mode[3], int colour) const;
    // Outside-air analysis of box (inclusive) into work, which gets one cell of
    // margin: 0 enclosed cavity, 1 outside air, 2 filled inside, 3 filled
    // touching air. Returns the offset from a source cell to its work cell.
    LRV_Vec3i FloodFill(QD_Volume& work, const QD_IntBox& box) const;

    // ---- Run-length form (model.cpp) ----
    // Stores the cells in m's packed form; an empty volume releases m's stores.
    void PackInto(QD_Model& m) const;
    // Stores the cells in m's slab form. previous, when it is in slab form of
    // this size, holds this volume's cells outside the planes of changed (max
    // exclusive): its slabs there are shared, only the others packed.
    void PackSlabsInto(QD_Model& m, const QD_Model* previous, const QD_IntBox& changed) const;
    // The planes of the slabs in which a and b (both in slab form of this
    // size, or empty) differ, as a box of cells (max exclusive); the whole
    // volume when either is in another form.
    QD_IntBox SlabDifference(const QD_Model& a, const QD_Model& b) const;
    // Writes b's cells into this volume only inside box (from
    // SlabDifference); false when b is in no slab form of this size.
    bool UnpackSlabs(const QD_Model& b, const QD_IntBox& box);

    // ---- Brush primitives (brush_shapes.cpp); boxes are inclusive ----
    int SelectInsideShape(QD_Volume& selection, const LRV_Frustum& shape) const;
    int SelectRegion(QD_Volume& selection, LRV_Array<QD_RegionCell>& queue, bool sixConnected,
                     bool sameColour, LRV_Vec3i seed, int mark = 255) const;
    int SelectFaceRegion(const QD_Volume& other, QD_Volume& selection, LRV_Array<QD_RegionCell>& queue,
                         bool fourConnected, bool sameColour, int face, LRV_Vec3i seed) const;
    int SelectEmptyPlaneRegion(const QD_Volume& other, QD_Volume& selection,
                               LRV_Array<QD_RegionCell>& queue, int axis, bool fourConnected,
                               LRV_Vec3i seed) const;
    int FillMirrored(LRV_Vec3i point, LRV_Vec3i mirror, int colour);
    int FillBoxClipped(QD_IntBox& box, int colour);
    int FillBox(QD_IntBox& box, LRV_Vec3i mirror, LRV_Vec3i span, int colour);
    int FillSphere(QD_IntBox& box, int colour);
    int FillSphereMirrored(const QD_IntBox& box, LRV_Vec3i mirror, LRV_Vec3i span, int colour);
};

// Walks the cells along the ray. On a hit: tMax = the ray parameter where the
// ray enters the cell, cell, face (face-direction code of the face hit) and
// colour. A ray that starts inside material hits nothing.
bool RaycastVolume(const LRV_Ray& ray, const QD_Volume& v, float& tMax, LRV_Vec3i& cell, int& face,
                   int& colour);

// Neighbour offsets per axis mode: -1 {-1, 0}, 1 {0, 1}, 2 {-1, 0, 1}, else
// {0}; z outermost, then y, then x, without (0,0,0). Returns the count (<= 26).
int MakeNeighborOffsets(const int mode[3], LRV_Vec3i out[26]);
int MakeNeighborOffsetsF(const int mode[3], LRV_Vec3f out[26]);
