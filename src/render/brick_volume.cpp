/*
 * Builds and updates voxel volumes made of 8x8x8 bricks, in which cells carry the size of the
 * uniform block around them. A brick cell of size 0 is open and its content lies in the voxels;
 * any other size means closed, with one value for the whole brick. Voxel writes open bricks, the
 * collapse functions then grow block sizes inside them and close uniform ones, and for dense
 * volumes the spread functions finally copy brick sizes down to the voxels. QD_BrickValues keeps
 * plain values apart from the cells, so that changed bricks can be found and rebuilt singly.
 */
#include "render/brick_volume.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <omp.h>

namespace {

// Child order of a block: x fastest, then y, then z.
const int kChildOffset[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};

bool InsideBox(const LRV_Vec3i& p, const LRV_Vec3i& lo, const LRV_Vec3i& hi)
{
    for (int i = 0; i < 3; ++i)
        if (p[i] < lo[i] || p[i] >= hi[i])
            return false;
    return true;
}

// Calls visit(corner) for every corner o + (i, j, k) * step inside
// [o, o + e) that also lies on the grid, z outermost and x innermost.
template <typename Grid, typename Visit>
void ForEachBlock(const Grid& grid, const LRV_Vec3i& o, const LRV_Vec3i& e, int step, Visit visit)
{
    const LRV_Vec3i end = o + e;
    for (int z = o[2]; z < end[2]; z += step)
        for (int y = o[1]; y < end[1]; y += step)
            for (int x = o[0]; x < end[0]; x += step)
                if (grid.Contains(x, y, z))
                    visit(LRV_Vec3i(x, y, z));
}

LRV_Vec3i Cube(int s) { return LRV_Vec3i(s, s, s); }

// The 16-bit pyramid; with sizesOnly the values take no part and merged
// blocks are written with value 0.
template <bool sizesOnly>
void BuildPyramid(QD_Pow2Grid<uint16_t>& grid, const LRV_Vec3i& o, const LRV_Vec3i& e, int topSize, bool fillTop)
{
    // The size byte holds at most 128.
    topSize = std::min(topSize, 128);
    // Each pass merges eight blocks of side h into one of side g and relies on the corner cells
    // left by the pass before, so the passes must run from small to large.
    const LRV_Vec3i end = o + e;
    for (int g = 2; g <= topSize; g *= 2) {
        const int h = g / 2;
        ForEachBlock(grid, o, e, g, [&](const LRV_Vec3i& c) {
            uint16_t child[8];
            bool inside[8];
            LRV_Vec3i pos[8];
            for (int k = 0; k < 8; ++k) {
                pos[k] = c + LRV_Vec3i(kChildOffset[k][0], kChildOffset[k][1], kChildOffset[k][2]) * h;
                // Children beyond the box or the grid count as empty blocks of side h, so an empty
                // block at the border can still merge, while one with a nonzero value cannot.
                inside[k] = InsideBox(pos[k], o, end) && grid.Contains(pos[k][0], pos[k][1], pos[k][2]);
                child[k] = inside[k] ? grid.At(pos[k][0], pos[k][1], pos[k][2]) : MakeCell(0, h);
            }
            bool uniform = true;
            // A cell of size 0 fails the size test at the first pass and so blocks merging at
            // every level above it. That is how solid voxels and open bricks are kept out of
            // merged blocks when values are ignored.
            for (int k = 0; k < 8 && uniform; ++k)
                uniform = CellSize(child[k]) >= h && (sizesOnly || CellValue(child[k]) == CellValue(child[0]));
            if (uniform) {
                const int value = sizesOnly ? 0 : CellValue(child[0]);
                // The last pass has no later one to spread its blocks, so with fillTop it writes
                // all their cells itself.
                if (fillTop && g == topSize) {
                    grid.FillBox(c, Cube(g), MakeCell(value, g));
                } else {
                    // The corner alone records the growth; the remaining cells keep smaller sizes
                    // until a later pass fails to merge this block and fills it. Without fillTop,
                    // a block merged at topSize stays that way and the caller reads its corner.
                    uint16_t& cell = grid.At(c[0], c[1], c[2]);
                    cell = MakeCell(CellValue(cell), g);
                }
            } else if (h > 1) {
                // Children that stopped growing here pass their size to all
                // their cells.
                for (int k = 0; k < 8; ++k)
                    if (inside[k] && CellSize(child[k]) == h)
                        grid.FillBox(pos[k], Cube(h), sizesOnly ? MakeCell(0, h) : child[k]);
            }
        });
    }
}

int ThreadCount(int threads) { return threads > 0 ? threads : omp_get_max_threads(); }

// Layers run concurrently and in no fixed order, so body may write only what belongs to its own
// layer. It must not let an exception out either, as OpenMP requires it to be caught inside the
// region.
template <typename Body>
void ForkLayers(int layers, int threads, Body body)
{
#pragma omp parallel for schedule(static) num_threads(ThreadCount(threads))
    for (int z = 0; z < layers; ++z)
        body(z);
}

} // namespace

// Rounds up to whole bricks, with at least one per axis: 0 and 8 give 1, 9 gives 2.
LRV_Vec3i BrickCount(const LRV_Vec3i& size)
{
    LRV_Vec3i b;
    for (int i = 0; i < 3; ++i)
        b[i] = (std::max(1, size[i]) + 7) >> 3;
    return b;
}

// Merges blocks whose cells have equal values, whatever the value.
void BuildBlockSizes(QD_Pow2Grid<uint16_t>& grid, const LRV_Vec3i& origin, const LRV_Vec3i& extent, int topSize,
                     bool fillTop)
{
    BuildPyramid<false>(grid, origin, extent, topSize, fillTop);
}

// Merges by size alone, so the caller has to give size 0 to the cells that must stay out of empty
// blocks.
void BuildEmptyBlockSizes(QD_Pow2Grid<uint16_t>& grid, const LRV_Vec3i& origin, const LRV_Vec3i& extent,
                          int topSize, bool fillTop)
{
    BuildPyramid<true>(grid, origin, extent, topSize, fillTop);
}

// The same bottom-up merging for cells that are a bare size, where 0 blocks merging. The top level
// is fixed at 64, and the blocks that reach it are filled completely.
void BuildEmptyBlockSizes8(QD_Pow2Grid<uint8_t>& grid, const LRV_Vec3i& o, const LRV_Vec3i& e)
{
    const LRV_Vec3i end = o + e;
    for (int d = 2; d <= 64; d *= 2) {
        const int h = d / 2;
        ForEachBlock(grid, o, e, d, [&](const LRV_Vec3i& c) {
            bool inside[8];
            LRV_Vec3i pos[8];
            bool uniform = true;
            for (int k = 0; k < 8; ++k) {
                pos[k] = c + LRV_Vec3i(kChildOffset[k][0], kChildOffset[k][1], kChildOffset[k][2]) * h;
                inside[k] = InsideBox(pos[k], o, end) && grid.Contains(pos[k][0], pos[k][1], pos[k][2]);
                // Children outside the box or grid are passed over, so they do not hinder a merge.
                if (inside[k] && grid.At(pos[k][0], pos[k][1], pos[k][2]) < h)
                    uniform = false;
            }
            if (uniform) {
                if (d == 64)
                    grid.FillBox(c, Cube(d), uint8_t(d));
                else
                    grid.At(c[0], c[1], c[2]) = uint8_t(d);
            } else if (d >= 4) {
                // This block stops here, so its finished children hand their size to all their
                // cells. At d = 2 the children are single cells and there is nothing to spread.
                for (int k = 0; k < 8; ++k)
                    if (inside[k] && grid.At(pos[k][0], pos[k][1], pos[k][2]) >= h)
                        grid.FillBox(pos[k], Cube(h), uint8_t(h));
            }
        });
    }
}

// ---------------------------------------------------------------------------
// QD_BrickVolume

void QD_BrickVolume::Clear()
{
    bricks.Clear();
    voxels.Clear();
    brickCount = LRV_Vec3i();
}

// The first value written to a voxel stays: a later write to a nonzero voxel returns false, as
// does a position outside the grid. True means the cell was written.
bool QD_BrickVolume::SetVoxel(const LRV_Vec3i& p, int value)
{
    if (!voxels.Contains(p[0], p[1], p[2]))
        return false;
    // In cube mode a solid voxel is a block of side 1 that can merge with equal neighbours;
    // otherwise size 0 keeps it out of every block.
    const uint16_t cell = MakeCell(value, cube ? 1 : 0);
    uint16_t& brick = bricks.At(p[0] >> 3, p[1] >> 3, p[2] >> 3);
    // The first write to a closed brick opens it and resets its 512 voxels. Masking with ~7 finds
    // the brick's corner, so x = 13 gives 8.
    if (CellSize(brick) != 0) {
        brick = MakeCell(CellValue(brick), 0);
        voxels.FillBox(LRV_Vec3i(p[0] & ~7, p[1] & ~7, p[2] & ~7), Cube(8), QD_FreshCell);
        voxels.At(p[0], p[1], p[2]) = cell;
        return true;
    }
    uint16_t& v = voxels.At(p[0], p[1], p[2]);
    if (CellValue(v) != 0)
        return false;
    v = cell;
    return true;
}

// ---------------------------------------------------------------------------
// QD_SparseBrickGrid

void QD_SparseBrickGrid::Resize(const LRV_Vec3i& size, int atlasSide, int64_t budget)
{
    brickCount = BrickCount(size);
    const int64_t a = std::max(1, atlasSide >> 3);
    const int64_t perLayer = a * a;
    const int64_t bricks = int64_t(brickCount[0]) * brickCount[1] * brickCount[2];
    const int64_t needed = (bricks - 1 + perLayer) / perLayer;
    // A brick takes 512 cells of two bytes, hence 1024 bytes; a budget below one full layer gives
    // none.
    const int64_t affordable = (std::max<int64_t>(budget, 0) / 1024) / perLayer;
    // 2^24 layers are far beyond any texture; the cap keeps the depth an int.
    const int64_t layers = std::min<int64_t>(std::min(needed, affordable), int64_t(1) << 24);

    coarse.Resize(brickCount);
    slots.Resize(brickCount);
    pool.Resize(LRV_Vec3i(int(8 * a), int(8 * a), int(8 * layers)));
    // With no pool the capacity is 0, so VoxelPtr reports overflow instead of indexing it.
    if (pool.cells.empty()) {
        atlasSize = atlasLog2 = atlasShift = LRV_Vec3i();
        capacity = 0;
    } else {
        for (int i = 0; i < 3; ++i) {
            atlasSize[i] = pool.size[i] >> 3;
            atlasLog2[i] = pool.log2Size[i] - 3;
        }
        // Bit positions of x, y and z within a slot number, for AtlasBrick and SlotNumber.
        atlasShift = LRV_Vec3i(0, atlasLog2[0], atlasLog2[0] + atlasLog2[1]);
        capacity = atlasSize[0] * atlasSize[1] * atlasSize[2];
    }
    count = 0;
    overflow = 0;
}

void QD_SparseBrickGrid::Clear()
{
    coarse.Clear();
    pool.Clear();
    slots.Clear();
    brickCount = atlasSize = atlasLog2 = atlasShift = LRV_Vec3i();
    capacity = count = overflow = 0;
}

// Unpacks one byte per axis, so slot 0x020103 gives brick (3, 1, 2) and voxel origin (24, 8, 16).
// Valid only for open bricks, since the slot of a uniform one can hold its value in the third
// byte.
LRV_Vec3i QD_SparseBrickGrid::AtlasOrigin(const LRV_Vec3i& b) const
{
    const uint32_t slot = slots.At(b[0], b[1], b[2]);
    return LRV_Vec3i(int(slot & 0xff), int((slot >> 8) & 0xff), int((slot >> 16) & 0xff)) * 8;
}

// Returns the cell to write for p, opening its brick and taking the next free slot when needed.
// Calls must not run in parallel, as count and dummy are shared without a lock.
uint16_t* QD_SparseBrickGrid::VoxelPtr(const LRV_Vec3i& p)
{
    const LRV_Vec3i b(p[0] >> 3, p[1] >> 3, p[2] >> 3);
    // Set anew on each call, so what a caller wrote through an earlier dummy pointer does not show
    // up here.
    dummy = MakeCell(1, 0);
    if (!coarse.Contains(b[0], b[1], b[2]))
        return &dummy;
    uint16_t& c = coarse.At(b[0], b[1], b[2]);
    if (CellSize(c) != 0) {
        // The brick stays closed when the pool is full, and overflow remains set until Resize or
        // Clear.
        if (count >= capacity) {
            overflow = -1;
            return &dummy;
        }
        c = MakeCell(CellValue(c), 0);
        const LRV_Vec3i a = AtlasBrick(count++);
        slots.At(b[0], b[1], b[2]) = MakeSlot(a[0], a[1], a[2], 0);
        pool.FillBox(a * 8, Cube(8), QD_FreshCell);
    }
    const LRV_Vec3i q = AtlasOrigin(b) + (p - b * 8);
    return &pool.At(q[0], q[1], q[2]);
}

// Splits a slot number into bit fields, which needs atlas sides that are powers of two. In an
// atlas of 32 x 32 x 2 bricks, n = 1057 gives x = 1, y = 33 & 31 = 1 and z = 1057 >> 10 = 1.
LRV_Vec3i QD_SparseBrickGrid::AtlasBrick(int n) const
{
    return LRV_Vec3i((n >> atlasShift[0]) & (atlasSize[0] - 1), (n >> atlasShift[1]) & (atlasSize[1] - 1),
                     (n >> atlasShift[2]) & (atlasSize[2] - 1));
}

// The inverse of AtlasBrick: (1, 1, 1) gives 1 | 32 | 1024 = 1057 in that atlas.
int QD_SparseBrickGrid::SlotNumber(const LRV_Vec3i& a) const
{
    return a[0] << atlasShift[0] | a[1] << atlasShift[1] | a[2] << atlasShift[2];
}

int QD_SparseBrickGrid::ValueAt(const LRV_Vec3i& p) const
{
    const LRV_Vec3i b(p[0] >> 3, p[1] >> 3, p[2] >> 3);
    if (!coarse.Contains(b[0], b[1], b[2]))
        return 0;
    const uint16_t c = coarse.At(b[0], b[1], b[2]);
    // The size sits in the high byte, so above 255 the brick is closed and its own value answers
    // for all its voxels.
    if (c > 255)
        return CellValue(c);
    const LRV_Vec3i q = AtlasOrigin(b) + (p - b * 8);
    return CellValue(pool.At(q[0], q[1], q[2]));
}

// ---------------------------------------------------------------------------
// QD_BrickValues

void QD_BrickValues::Reset(const LRV_Vec3i& count, int64_t maxBricks)
{
    brickCount = count;
    // Index 0 means that nothing is stored for the brick; stored blocks are numbered from 1.
    index.assign(size_t(count[0]) * size_t(count[1]) * size_t(count[2]), 0u);
    data.clear();
    limit = maxBricks;
    full = false;
}

void QD_BrickValues::Clear()
{
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<uint32_t>().swap(index);
    std::vector<uint8_t>().swap(data);
    brickCount = LRV_Vec3i();
    limit = 0;
    full = false;
}

// Appends 512 zeroed values for brick n. It does not look at index[n], so a second call for the
// same brick would point it at a new block. On failure full is set and the stored data stays as it
// was.
bool QD_BrickValues::StoreBrick(size_t n)
{
    if (StoredBricks() >= std::min<int64_t>(limit, UINT32_MAX - 1)) {
        full = true;
        return false;
    }
    try {
        // Growing may move the storage, so pointers into data do not survive this call.
        data.resize(data.size() + 512, 0);
    } catch (const std::bad_alloc&) {
        full = true;
        return false;
    }
    // The count already includes the new block, so the first brick stored gets 1 and 0 stays free
    // for unstored ones.
    index[n] = uint32_t(StoredBricks());
    return true;
}

// Lists brick numbers in ascending order. Bricks are matched by number, so both records need the
// same brickCount for the result to mean anything.
std::vector<uint32_t> ChangedBricks(const QD_BrickValues& before, const QD_BrickValues& after)
{
    std::vector<uint32_t> changed;
    const size_t n = std::min(before.index.size(), after.index.size());
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* a = before.Brick(i);
        const uint8_t* b = after.Brick(i);
        // Equal pointers cover two unstored bricks. A brick stored on one side only counts as
        // changed, even if its stored values are all 0.
        if (a != b && (!a || !b || std::memcmp(a, b, 512) != 0))
            changed.push_back(uint32_t(i));
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Parallel loops

namespace {

// Builds the pyramid inside one open brick of cells at origin; a brick that
// turns out uniform as a whole is closed again as (its value, size 1).
void CollapseBrick(QD_Pow2Grid<uint16_t>& cells, const LRV_Vec3i& origin, bool cube, uint16_t& brick)
{
    if (cube)
        BuildBlockSizes(cells, origin, Cube(8), 8, false);
    else
        BuildEmptyBlockSizes(cells, origin, Cube(8), 8, false);
    // The merge leaves its result in the corner cell, so size 8 there means the whole brick became
    // one block. The other voxels still hold smaller sizes, and a dense volume needs the spread to
    // correct them.
    const uint16_t first = cells.At(origin[0], origin[1], origin[2]);
    if (CellSize(first) == 8)
        brick = MakeCell(CellValue(first), 1);
}

// The voxels of a closed brick take its value and its block size.
void SpreadBrick(QD_BrickVolume& v, const LRV_Vec3i& b, uint16_t brick)
{
    // Brick sizes count bricks and voxel sizes count voxels: 4 becomes 32, while 32 would be 256
    // and is cut to the 128 a cell can hold.
    v.voxels.FillBox(b * 8, Cube(8), MakeCell(CellValue(brick), std::min(CellSize(brick) * 8, 128)));
}

} // namespace

int DenseBlockSide(const QD_BrickVolume& v)
{
    // 16 bricks are 128 voxels, the largest size a voxel cell can hold, so merging wider blocks
    // would not show in the voxels.
    return std::min(v.bricks.maxSize, 16);
}

// Rewrites one brick and settles whether it is open or closed. The voxels of a closed brick are
// not final until RebuildDenseBlock has run on the block around it.
void RebuildDenseBrick(QD_BrickVolume& v, const LRV_Vec3i& b, const uint8_t* values)
{
    uint16_t& brick = v.bricks.At(b[0], b[1], b[2]);
    if (!values) {
        // Never opened: its voxels are written by the spread.
        brick = QD_FreshCell;
        return;
    }
    const LRV_Vec3i o = b * 8;
    const int solidSize = v.cube ? 1 : 0;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int value = values[x | y << 3 | z << 6];
                v.voxels.At(o[0] + x, o[1] + y, o[2] + z) = value ? MakeCell(value, solidSize) : QD_FreshCell;
            }
    // The brick has to be marked open first, because CollapseBrick changes it only when it closes.
    brick = MakeCell(0, 0);
    CollapseBrick(v.voxels, o, v.cube, brick);
}

// Returns -1 for mixed values; a missing array counts as all 0.
int UniformBrickValue(const uint8_t* values)
{
    if (!values)
        return 0;
    for (int i = 1; i < 512; ++i)
        if (values[i] != values[0])
            return -1;
    return values[0];
}

// The caller picks the slot, which goes unused when the brick is uniform. Such a brick stays out
// of the pool and keeps its value in both the coarse cell and the slot.
void RebuildSparseBrick(QD_SparseBrickGrid& g, const LRV_Vec3i& b, const uint8_t* values, int slot)
{
    uint16_t& c = g.coarse.At(b[0], b[1], b[2]);
    const int uniform = UniformBrickValue(values);
    if (uniform >= 0) {
        c = MakeCell(uniform, 1);
        g.slots.At(b[0], b[1], b[2]) = MakeSlot(0, 0, uniform, 1);
        return;
    }
    const LRV_Vec3i a = g.AtlasBrick(slot);
    g.slots.At(b[0], b[1], b[2]) = MakeSlot(a[0], a[1], a[2], 0);
    const LRV_Vec3i o = a * 8;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int value = values[x | y << 3 | z << 6];
                g.pool.At(o[0] + x, o[1] + y, o[2] + z) = value ? MakeCell(value, 1) : QD_FreshCell;
            }
    c = MakeCell(0, 0);
    // Mixed values cannot merge to side 8, so the brick stays open and this call only sets the
    // block sizes of its voxels.
    CollapseBrick(g.pool, o, true, c);
}

// Regrows the brick sizes in one block and updates the voxels that depend on them. Run it after
// RebuildDenseBrick has handled the block's changed bricks. The rebuilt list holds brick indices
// and must be sorted for the binary search; spread is appended to, not cleared.
void RebuildDenseBlock(QD_BrickVolume& v, const LRV_Vec3i& o, int side, const std::vector<size_t>& rebuilt,
                       std::vector<LRV_Vec3i>& spread)
{
    LRV_Vec3i end;
    for (int i = 0; i < 3; ++i)
        end[i] = std::min(o[i] + side, v.bricks.size[i]);
    std::vector<uint16_t> before;
    before.reserve(size_t(side) * side * side);
    for (int z = o[2]; z < end[2]; ++z)
        for (int y = o[1]; y < end[1]; ++y)
            for (int x = o[0]; x < end[0]; ++x) {
                uint16_t& cell = v.bricks.At(x, y, z);
                before.push_back(cell);
                // Closed bricks restart at size 1, as merging can only enlarge sizes and an old
                // large block may no longer be uniform.
                if (CellSize(cell) != 0)
                    cell = MakeCell(CellValue(cell), 1);
            }
    if (v.cube)
        BuildBlockSizes(v.bricks, o, Cube(side), side, true);
    else
        BuildEmptyBlockSizes(v.bricks, o, Cube(side), side, true);
    // This counter follows the same loop order as the first pass, which keeps before[i] matched to
    // the brick at hand.
    size_t i = 0;
    for (int z = o[2]; z < end[2]; ++z)
        for (int y = o[1]; y < end[1]; ++y)
            for (int x = o[0]; x < end[0]; ++x, ++i) {
                const uint16_t cell = v.bricks.At(x, y, z);
                const int s = CellSize(cell);
                // Open bricks carry sizes in their own voxels. A closed brick can be skipped if
                // its cell is unchanged, unless it was rebuilt: it may enter and leave with size 1
                // while its voxels have yet to receive size 8.
                if (s == 0 || (cell == before[i] && !std::binary_search(rebuilt.begin(), rebuilt.end(),
                                                                        v.bricks.Index(x, y, z))))
                    continue;
                SpreadBrick(v, LRV_Vec3i(x, y, z), cell);
                spread.push_back(LRV_Vec3i(x, y, z));
            }
}

// Handles one layer of bricks and touches no voxels outside it, so layers can run in parallel.
void CollapseDenseBricks(QD_BrickVolume& v, int z)
{
    for (int y = 0; y < v.brickCount[1]; ++y)
        for (int x = 0; x < v.brickCount[0]; ++x) {
            uint16_t& brick = v.bricks.At(x, y, z);
            if (CellSize(brick) == 0)
                CollapseBrick(v.voxels, LRV_Vec3i(x, y, z) * 8, v.cube, brick);
        }
}

// Copies the brick sizes as they stand, so collapsing and any merging of bricks must be finished
// first. It covers the full grid, which may extend past brickCount.
void SpreadBrickSizes(QD_BrickVolume& v, int z)
{
    for (int y = 0; y < v.bricks.size[1]; ++y)
        for (int x = 0; x < v.bricks.size[0]; ++x) {
            const uint16_t brick = v.bricks.At(x, y, z);
            if (CellSize(brick) != 0)
                SpreadBrick(v, LRV_Vec3i(x, y, z), brick);
        }
}

// Closed bricks are skipped, because their slots do not have to name a place in the pool.
void CollapseSparseBricks(QD_SparseBrickGrid& g, int z)
{
    for (int y = 0; y < g.brickCount[1]; ++y)
        for (int x = 0; x < g.brickCount[0]; ++x) {
            uint16_t& c = g.coarse.At(x, y, z);
            if (CellSize(c) == 0)
                CollapseBrick(g.pool, g.AtlasOrigin(LRV_Vec3i(x, y, z)), true, c);
        }
}

void ForkCollapseDenseBricks(QD_BrickVolume& v, int threads)
{
    ForkLayers(v.brickCount[2], threads, [&v](int z) { CollapseDenseBricks(v, z); });
}

void ForkSpreadBrickSizes(QD_BrickVolume& v, int threads)
{
    ForkLayers(v.bricks.size[2], threads, [&v](int z) { SpreadBrickSizes(v, z); });
}

void ForkCollapseSparseBricks(QD_SparseBrickGrid& g, int threads)
{
    ForkLayers(g.brickCount[2], threads, [&g](int z) { CollapseSparseBricks(g, z); });
}

// ---------------------------------------------------------------------------
// Recording the values of a built volume

namespace {

// cellOf(b): the brick cell of b; cells(b): the grid and origin of an open
// brick's voxels. Closed bricks of value 0 store nothing.
template <typename CellOf, typename Cells>
void RecordValues(QD_BrickValues& out, const LRV_Vec3i& count, int64_t limit, int threads, CellOf cellOf,
                  Cells cells)
{
    out.Reset(count, limit);
    auto stores = [](uint16_t c) { return CellSize(c) == 0 || CellValue(c) != 0; };
    // Counting first gives every layer its own range of blocks, so the second pass can fill them
    // in parallel without a lock.
    std::vector<int64_t> first(size_t(count[2]) + 1, 0);
    ForkLayers(count[2], threads, [&](int z) {
        int64_t n = 0;
        for (int y = 0; y < count[1]; ++y)
            for (int x = 0; x < count[0]; ++x)
                n += stores(cellOf(LRV_Vec3i(x, y, z))) ? 1 : 0;
        first[size_t(z) + 1] = n;
    });
    // Running sums turn counts into starting blocks: layers with 3, 0 and 5 bricks give 0, 3, 3,
    // 8, so the third layer starts at block 3 and 8 is the total.
    for (size_t z = 1; z < first.size(); ++z)
        first[z] += first[z - 1];
    const int64_t total = first.back();
    // Too many bricks leave the record marked full with its index all 0, not partly filled.
    if (total > std::min<int64_t>(limit, UINT32_MAX - 1)) {
        out.full = true;
        return;
    }
    try {
        // All memory is taken before the threads start, so their pointers into data stay valid and
        // no allocation can throw inside the loop.
        out.data.resize(size_t(total) * 512);
    } catch (const std::bad_alloc&) {
        out.full = true;
        return;
    }
    ForkLayers(count[2], threads, [&](int z) {
        int64_t n = first[size_t(z)];
        for (int y = 0; y < count[1]; ++y)
            for (int x = 0; x < count[0]; ++x) {
                const LRV_Vec3i b(x, y, z);
                const uint16_t c = cellOf(b);
                if (!stores(c))
                    continue;
                out.index[out.Number(b)] = uint32_t(n + 1);
                uint8_t* to = &out.data[size_t(n++) * 512];
                if (CellSize(c) != 0) {
                    std::memset(to, CellValue(c), 512);
                    continue;
                }
                // An open brick is copied voxel by voxel in the order the rebuild functions read:
                // k = 83 is x = 3, y = 2, z = 1.
                const auto [grid, o] = cells(b);
                for (int k = 0; k < 512; ++k)
                    to[k] = uint8_t(CellValue(grid->At(o[0] + (k & 7), o[1] + (k >> 3 & 7), o[2] + (k >> 6))));
            }
    });
}

} // namespace

// The limit equals the number of bricks, so even a volume with no empty brick fits it.
void RecordDenseValues(const QD_BrickVolume& v, QD_BrickValues& values, int threads)
{
    const LRV_Vec3i& c = v.brickCount;
    RecordValues(
        values, c, int64_t(c[0]) * c[1] * c[2], threads, [&v](const LRV_Vec3i& b) { return v.bricks.At(b[0], b[1], b[2]); },
        [&v](const LRV_Vec3i& b) { return std::make_pair(&v.voxels, b * 8); });
}

// Closed bricks with a nonzero value count towards the limit although they need no room in the
// pool, so the record can come out full while every open brick has a slot.
void RecordSparseValues(const QD_SparseBrickGrid& g, QD_BrickValues& values, int threads)
{
    RecordValues(
        values, g.brickCount, g.capacity, threads, [&g](const LRV_Vec3i& b) { return g.coarse.At(b[0], b[1], b[2]); },
        [&g](const LRV_Vec3i& b) { return std::make_pair(&g.pool, g.AtlasOrigin(b)); });
}
