#pragma once

// The voxel volumes the path tracer marches through, and their block-size
// pyramids. Every cell carries, beside its value, the edge of the largest
// aligned cube of equal cells around it, so that a ray can skip that cube in
// one step.
//
// 16-bit cell: low byte the value (palette index, or the corner code of the
// clay and marching-cube primitives; 0 empty), high byte the block size
// (1, 2, 4 ... 128; 0 = never merges). A fresh cell is 256: empty, size 1.
//
// QD_BrickVolume (dense): a grid of 8x8x8 bricks and a full-resolution voxel
// grid. A brick cell holds (value, size in bricks) while the brick is uniform
// and size 0 once it is opened; the voxels of a brick are written only after
// it is opened.
//
// QD_SparseBrickGrid (sparse): a coarse grid of bricks (cells as above), a
// pool of stored bricks laid out as an atlas of 8x8x8 bricks (the 3D texture
// the tracer samples), and a 32-bit slot per brick:
//   stored brick:  b0, b1, b2 = atlas brick x, y, z; b3 = 0
//   uniform brick: b0 = b1 = 0, b2 = value, b3 = block size in bricks
// A full pool hands out the dummy cell (value 1, size 0), which every writer
// sees as occupied, and sets the overflow flag to -1.
//
// 8-bit grid (model view): each cell is the edge of the largest empty aligned
// cube containing it, up to 64; 0 is solid.

#include <cstdint>
#include <vector>

#include "base/vec.h"
#include "scene/pow2_grid.h"

constexpr uint16_t QD_FreshCell = 256;

inline int CellValue(uint16_t c) { return c & 0xff; }
inline int CellSize(uint16_t c) { return c >> 8; }
inline uint16_t MakeCell(int value, int size) { return uint16_t((value & 0xff) | (size & 0xff) << 8); }

inline uint32_t MakeSlot(int b0, int b1, int b2, int b3)
{
    return uint32_t(b0 & 0xff) | uint32_t(b1 & 0xff) << 8 | uint32_t(b2 & 0xff) << 16 | uint32_t(b3 & 0xff) << 24;
}

// Bricks per axis of a padded volume size: (max(1, size) + 7) >> 3.
LRV_Vec3i BrickCount(const LRV_Vec3i& size);

// The pyramid over [origin, origin + extent) of a 16-bit grid, merging cubes
// of equal cells from size 2 up to topSize. With fillTop, a cube that merges
// at topSize is filled whole with (value, topSize). Positions outside the
// extent read as empty cells of the child size.
void BuildBlockSizes(QD_Pow2Grid<uint16_t>& grid, const LRV_Vec3i& origin, const LRV_Vec3i& extent, int topSize,
                     bool fillTop);
// The same over the size bytes alone: cubes of cells that all carry a size
// merge, and are written with value 0. For primitives whose solid cells carry
// size 0.
void BuildEmptyBlockSizes(QD_Pow2Grid<uint16_t>& grid, const LRV_Vec3i& origin, const LRV_Vec3i& extent,
                          int topSize, bool fillTop);
// The 8-bit pyramid: empty cells (non-zero) merge up to 64; positions outside
// the extent count as empty.
void BuildEmptyBlockSizes8(QD_Pow2Grid<uint8_t>& grid, const LRV_Vec3i& origin, const LRV_Vec3i& extent);

struct QD_BrickVolume {
    LRV_Vec3i brickCount;
    QD_Pow2Grid<uint16_t> bricks;
    QD_Pow2Grid<uint16_t> voxels; // 8 times the brick grid's size
    bool cube = true;             // voxels are written with size 1 (else 0)
    int overflow = 0;             // never set by the dense fill

    QD_BrickVolume() = default;
    QD_BrickVolume(const QD_BrickVolume&) = delete;
    QD_BrickVolume& operator=(const QD_BrickVolume&) = delete;

    // Frees both grids and zeroes the brick count.
    void Clear();
    // Writes (value, cube) at p, opening its brick first. A voxel already
    // holding a value keeps it and the call returns false; so does a position
    // outside the voxel grid.
    bool SetVoxel(const LRV_Vec3i& p, int value);
};

struct QD_SparseBrickGrid {
    LRV_Vec3i brickCount;
    QD_Pow2Grid<uint16_t> coarse;
    LRV_Vec3i atlasSize; // bricks per axis of the pool
    LRV_Vec3i atlasLog2;
    LRV_Vec3i atlasShift; // {0, log2 x, log2 x + log2 y}
    int capacity = 0;
    int count = 0;
    QD_Pow2Grid<uint16_t> pool;
    QD_Pow2Grid<uint32_t> slots;
    int overflow = 0;
    uint16_t dummy = MakeCell(1, 0);

    QD_SparseBrickGrid() = default;
    QD_SparseBrickGrid(const QD_SparseBrickGrid&) = delete;
    QD_SparseBrickGrid& operator=(const QD_SparseBrickGrid&) = delete;

    // Sizes the grids for a padded volume size: the pool is atlasSide / 8
    // bricks wide and deep and holds as many layers as the volume needs, but
    // no more than the budget (bytes, 1024 per brick) affords; each axis is
    // then rounded up to a power of two. Cells are left zero.
    void Resize(const LRV_Vec3i& size, int atlasSide, int64_t budget);
    // Frees every grid and zeroes the counters.
    void Clear();
    // The pool cell of p, storing a fresh brick for p's brick when it has
    // none; the dummy cell once the pool is full.
    uint16_t* VoxelPtr(const LRV_Vec3i& p);
    // The value byte at p: a uniform brick's value, else its stored cell's
    // (0 outside the volume).
    int ValueAt(const LRV_Vec3i& p) const;
    // True when no voxel is at p (positions outside the volume are empty).
    bool IsEmpty(const LRV_Vec3i& p) const { return ValueAt(p) == 0; }
    // The pool position of the brick at brick coordinates b, which must be stored.
    LRV_Vec3i AtlasOrigin(const LRV_Vec3i& b) const;
    // The atlas brick of pool slot n (slots are numbered in the order they
    // are handed out), and back.
    LRV_Vec3i AtlasBrick(int n) const;
    int SlotNumber(const LRV_Vec3i& atlasBrick) const;
};

// The value bytes of a volume kept brick by brick, for finding the bricks an
// edit changed: a brick without any voxel stores nothing; the others hold 512
// bytes (x fastest) in the order they were first written. At most `limit`
// bricks are stored; a write past it sets `full`, and the grid no longer
// describes the volume.
struct QD_BrickValues {
    LRV_Vec3i brickCount;
    std::vector<uint32_t> index; // per brick, x fastest: 0 empty, else 1 + stored brick
    std::vector<uint8_t> data;
    int64_t limit = 0;
    bool full = false;

    // Empties the grid for a volume of brickCount bricks.
    void Reset(const LRV_Vec3i& count, int64_t maxBricks);
    void Clear();
    bool Contains(const LRV_Vec3i& p) const
    {
        return unsigned(p[0]) < unsigned(brickCount[0]) * 8u && unsigned(p[1]) < unsigned(brickCount[1]) * 8u &&
               unsigned(p[2]) < unsigned(brickCount[2]) * 8u;
    }
    // The number of brick b (x fastest), and the brick of number n.
    uint32_t Number(const LRV_Vec3i& b) const
    {
        return uint32_t(size_t(b[0]) + size_t(brickCount[0]) * (size_t(b[1]) + size_t(brickCount[1]) * size_t(b[2])));
    }
    LRV_Vec3i BrickOf(uint32_t n) const
    {
        const uint32_t cx = uint32_t(brickCount[0]), cy = uint32_t(brickCount[1]);
        return LRV_Vec3i(int(n % cx), int(n / cx % cy), int(n / (cx * cy)));
    }
    // Writes value (non-zero) at p when that cell is empty; false when it
    // held a value, lies outside the volume or the grid is full.
    bool Write(const LRV_Vec3i& p, int value)
    {
        if (full || !Contains(p))
            return false;
        const size_t n = Number(LRV_Vec3i(p[0] >> 3, p[1] >> 3, p[2] >> 3));
        if (index[n] == 0 && !StoreBrick(n))
            return false;
        uint8_t& cell = data[size_t(index[n] - 1) * 512 + size_t((p[0] & 7) | (p[1] & 7) << 3 | (p[2] & 7) << 6)];
        if (cell != 0)
            return false;
        cell = uint8_t(value);
        return true;
    }
    // The 512 values of brick number n (x fastest), null for a brick without voxels.
    const uint8_t* Brick(size_t n) const { return index[n] ? &data[size_t(index[n] - 1) * 512] : nullptr; }
    int64_t StoredBricks() const { return int64_t(data.size() / 512); }

private:
    // Gives brick n its 512 bytes; false (and full) past the limit.
    bool StoreBrick(size_t n);
};

// Records the values of a built volume brick by brick in `values`, with a
// limit of every brick (dense) or the pool's capacity (sparse), over an
// OpenMP team of `threads` threads (0: the default team).
void RecordDenseValues(const QD_BrickVolume& v, QD_BrickValues& values, int threads = 0);
void RecordSparseValues(const QD_SparseBrickGrid& g, QD_BrickValues& values, int threads = 0);

// The brick numbers (x fastest) whose values differ between two grids of the
// same brick count, ascending.
std::vector<uint32_t> ChangedBricks(const QD_BrickValues& before, const QD_BrickValues& after);

// Rebuilds one brick of a dense volume from its 512 values (null: empty):
// the voxels, the brick cell (closed at size 1, or open) and the brick's own
// pyramid. The brick grid's pyramid and the spread sizes are the caller's.
void RebuildDenseBrick(QD_BrickVolume& v, const LRV_Vec3i& b, const uint8_t* values);
// The brick pyramid of the aligned block of `side` bricks at brick corner o,
// from the bricks' own states (closed bricks restart at size 1); then the
// voxels of every closed brick in the block whose cell changed, or that is
// listed in `rebuilt` (sorted brick grid indices), take their spread size.
// The bricks whose voxels were rewritten so are appended to `spread`.
void RebuildDenseBlock(QD_BrickVolume& v, const LRV_Vec3i& o, int side, const std::vector<size_t>& rebuilt,
                       std::vector<LRV_Vec3i>& spread);
// The value of a brick whose 512 values are all the same (0 for null), else -1.
int UniformBrickValue(const uint8_t* values);
// Rebuilds one brick of a sparse grid from its 512 values (null: empty): a
// brick of one value is closed at size 1 (giving up any pool slot is the
// caller's part), any other is stored at pool slot number `slot` and gets
// its own pyramid. The coarse pyramid is the caller's.
void RebuildSparseBrick(QD_SparseBrickGrid& g, const LRV_Vec3i& b, const uint8_t* values, int slot);
// The top size of the dense brick pyramid: aligned blocks of this many
// bricks merge no further.
int DenseBlockSide(const QD_BrickVolume& v);

// Brick-layer bodies of the parallel loops: each touches only the bricks of
// layer z (and their voxels).
void CollapseDenseBricks(QD_BrickVolume& v, int z);
void SpreadBrickSizes(QD_BrickVolume& v, int z);
void CollapseSparseBricks(QD_SparseBrickGrid& g, int z);

// The loops over all layers, statically scheduled over an OpenMP team of
// `threads` threads (0: the runtime's default team).
void ForkCollapseDenseBricks(QD_BrickVolume& v, int threads = 0);
void ForkSpreadBrickSizes(QD_BrickVolume& v, int threads = 0);
void ForkCollapseSparseBricks(QD_SparseBrickGrid& g, int threads = 0);
