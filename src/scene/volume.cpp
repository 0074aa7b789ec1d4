/*
 * Implements a dense 3D grid of one-byte cells, in which 0 is empty and other values are colours,
 * together with a ray walk through it and the neighbour offset tables. The cells sit in one array
 * with x running fastest, then y, then z; Resize sets size, stride and the array together, and the
 * rest of the code relies on them agreeing. The whole-model operations read this volume and write
 * to a separate target or work volume, while CropToBox and ApplyRotation replace the contents
 * through Swap. Some boxes include their max corner and others exclude it, so check which kind a
 * method takes before passing one on.
 */
#include "scene/volume.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "scene/model.h"

namespace {

// Float-to-cell conversions of values that may come from typed arguments:
// NaN maps far outside any volume, everything else is clamped before the
// conversion so that it stays defined.
constexpr float kCellLimit = 1073741824.0f; // 2^30

int FloorToCell(float v)
{
    // Only NaN compares unequal to itself; it has to be caught here because std::clamp would pass
    // it on to the int conversion.
    if (!(v == v))
        return INT_MIN / 2;
    // A plain int conversion rounds toward zero, which would put -0.5 in cell 0; floor puts it in
    // cell -1, outside the volume.
    v = std::floor(v);
    // The limit is about half the int range, which leaves room for a caller such as Scale to add
    // an origin to the result.
    return int(std::clamp(v, -kCellLimit, kCellLimit));
}

// Gives every cell c of box that lies inside target the value value(c), z
// outermost, then y, then x; with maxInclusive, box.max is a cell of the box.
// Only the part of the box inside target is walked, so a huge box costs no
// more than the target.
template <typename F>
void WriteBoxCells(QD_Volume& target, const QD_IntBox& box, bool maxInclusive, F value)
{
    QD_IntBox cells = box;
    // Turns an exclusive max into an inclusive one, so a range of 0 to 4 becomes cells 0 to 3.
    // INT_MIN has no predecessor and must be caught before the subtraction overflows.
    for (int i = 0; !maxInclusive && i < 3; ++i) {
        if (box.max[i] == INT_MIN)
            return; // an empty exclusive range
        cells.max[i] -= 1;
    }
    if (!ClipInclusiveBox(target.size, cells))
        return;
    for (int z = cells.min[2]; z <= cells.max[2]; ++z)
        for (int y = cells.min[1]; y <= cells.max[1]; ++y)
            for (int x = cells.min[0]; x <= cells.max[0]; ++x) {
                const LRV_Vec3i c(x, y, z);
                // The clipped range lets the write go straight to the array, while value still
                // gets the coordinate in the target's own frame, from which it works out its
                // source cell.
                target.cells[target.Index(c)] = value(c);
            }
}

} // namespace

QD_Volume::QD_Volume(LRV_Vec3i s)
{
    Resize(s);
}

// Negative extents count as 0. A change of size zeroes every cell, but a call with the current
// size returns early and keeps the contents, so a caller that needs an empty volume must also call
// Clear, as SelectByColor and FloodFill do.
void QD_Volume::Resize(LRV_Vec3i s)
{
    for (int i = 0; i < 3; ++i)
        s[i] = std::max(s[i], 0);
    if (s == size && cells.size() == size_t(s[0]) * size_t(s[1]) * size_t(s[2]))
        return;
    size = s;
    // Steps in the array for one cell along x, y and z: a 4 by 3 by 2 volume gets 1, 4 and 12.
    stride = LRV_Vec3i(1, s[0], s[0] * s[1]);
    cells.assign(size_t(s[0]) * size_t(s[1]) * size_t(s[2]), 0);
}

void QD_Volume::Clear()
{
    std::fill(cells.begin(), cells.end(), uint8_t(0));
}

void QD_Volume::Assign(const QD_Volume& other)
{
    if (&other == this)
        return;
    size = other.size;
    stride = other.stride;
    cells = other.cells;
    isEmpty = other.isEmpty;
}

// Exchanges the arrays without copying cells. CropToBox and ApplyRotation depend on this: they
// build the result in a local volume while still reading the old cells, then swap it in.
void QD_Volume::Swap(QD_Volume& other)
{
    std::swap(size, other.size);
    std::swap(stride, other.stride);
    cells.swap(other.cells);
}

// Scans each x row from both ends, so a row 0 3 0 7 0 gives first 1 and last 3, and merges the
// rows into one box whose max corner is itself a filled cell. With no filled cell it returns a
// default box, which GetBounds and Dilate recognise by min[0] > max[0].
QD_IntBox QD_Volume::GetBoundsInclusive() const
{
    LRV_Vec3i lo(INT_MAX, INT_MAX, INT_MAX), hi(INT_MIN, INT_MIN, INT_MIN);
    bool any = false;
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y) {
            const uint8_t* row = cells.data() + Index(0, y, z);
            int first = 0;
            while (first < size[0] && !row[first])
                ++first;
            if (first == size[0])
                continue;
            int last = size[0] - 1;
            // Needs no lower limit, because the cell at first is known to be filled and stops the
            // loop.
            while (!row[last])
                --last;
            any = true;
            lo = LRV_Vec3i(std::min(lo[0], first), std::min(lo[1], y), std::min(lo[2], z));
            hi = LRV_Vec3i(std::max(hi[0], last), std::max(hi[1], y), std::max(hi[2], z));
        }
    if (!any)
        return QD_IntBox();
    return QD_IntBox(lo, hi);
}

// Takes a box with an exclusive max and does not clip it, so the caller must pass one that lies
// inside the volume. A width of 13 is tested as one group of eight, one of four and one single
// cell.
bool QD_Volume::AnySetIn(const QD_IntBox& box) const
{
    if (box.IsEmpty())
        return false;
    const int width = box.max[0] - box.min[0];
    for (int z = box.min[2]; z < box.max[2]; ++z)
        for (int y = box.min[1]; y < box.max[1]; ++y) {
            const uint8_t* row = cells.data() + Index(box.min[0], y, z);
            int x = 0;
            // Eight and four cells at a time (a coarse cell's row is four).
            for (; x + 8 <= width; x += 8) {
                uint64_t word;
                // memcpy reads the eight bytes whatever their alignment; a cast to a uint64_t
                // pointer would not be valid for an arbitrary x.
                std::memcpy(&word, row + x, 8);
                if (word != 0)
                    return true;
            }
            for (; x + 4 <= width; x += 4) {
                uint32_t word;
                std::memcpy(&word, row + x, 4);
                if (word != 0)
                    return true;
            }
            for (; x < width; ++x)
                if (row[x] != 0)
                    return true;
        }
    return false;
}

// Converts the inclusive bounds to an exclusive max: filled cells from 2 to 5 give min 2 and max
// 6. The empty box goes back unchanged, since adding one to its corners would have no meaning.
QD_IntBox QD_Volume::GetBounds() const
{
    QD_IntBox b = GetBoundsInclusive();
    if (b.min[0] > b.max[0])
        return b;
    for (int i = 0; i < 3; ++i)
        b.max[i] += 1;
    return b;
}

// The box has an exclusive max and may reach past the volume, in which case the new part is empty.
// Cropping an axis of 10 cells to 8..14 gives 6 cells: old cells 8 and 9 become 0 and 1, and 2 to
// 5 stay 0.
void QD_Volume::CropToBox(const QD_IntBox& box)
{
    if (box.MinCorner() == LRV_Vec3i(0, 0, 0) && box.MaxCorner() == size)
        return;
    QD_Volume out;
    LRV_Vec3i ns;
    // The subtraction is done in long long because the distance between two int corners can exceed
    // int; an inverted box yields 0.
    for (int i = 0; i < 3; ++i)
        ns[i] = int(std::clamp<long long>((long long)box.max[i] - box.min[i], 0, INT_MAX));
    out.Resize(ns);
    if (ns[0] > 0 && ns[1] > 0 && ns[2] > 0) {
        LRV_Vec3i lo, hi;
        // Limits the copy to the overlap of box and volume, as At and the direct write below are
        // given only positions that exist on both sides.
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::max(0, box.min[i]);
            hi[i] = std::min(size[i], box.max[i]);
        }
        for (int z = lo[2]; z < hi[2]; ++z)
            for (int y = lo[1]; y < hi[1]; ++y)
                for (int x = lo[0]; x < hi[0]; ++x)
                    out.cells[out.Index(x - box.min[0], y - box.min[1], z - box.min[2])] = At(x, y, z);
    }
    Swap(out);
}

// Expects r, stored row by row, to be a signed axis permutation: one entry of 1 or -1 in each row
// and column. Other matrices would send several cells to the same place or leave gaps.
void QD_Volume::ApplyRotation(const int r[9])
{
    static const int kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (std::equal(r, r + 9, kIdentity))
        return;
    LRV_Vec3i s, as;
    for (int i = 0; i < 3; ++i) {
        // The sign of s[i] records whether the new axis i runs against the old axis it comes from;
        // its absolute value is the new extent.
        s[i] = r[3 * i] * size[0] + r[3 * i + 1] * size[1] + r[3 * i + 2] * size[2];
        as[i] = std::abs(s[i]);
    }
    QD_Volume out(as);
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x) {
                LRV_Vec3i q;
                for (int i = 0; i < 3; ++i) {
                    q[i] = r[3 * i] * x + r[3 * i + 1] * y + r[3 * i + 2] * z;
                    // A reversed axis yields coordinates from 0 down to s + 1, which are shifted
                    // back to start at 0. With an extent of 4, s is -4, so x = 0 goes to 3 and x =
                    // 3 goes to -3 + 4 - 1 = 0.
                    if (s[i] < 0)
                        q[i] = q[i] - s[i] - 1;
                }
                out.Set(q, At(x, y, z));
            }
    Swap(out);
}

// Replaces the contents of out with one packed entry per filled cell, in array order with x
// fastest.
void QD_Volume::ToVoxelList(LRV_Array<uint32_t>& out) const
{
    out.Resize(0);
    out.Reserve(CellCount());
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x) {
                uint8_t c = At(x, y, z);
                if (c)
                    out.Push(PackVoxel(x, y, z, c));
            }
}

// Uses the filled cells of this volume as a mask and moves the matching cells out of other; mask
// cells with nothing beneath them are cleared. A mask 1 1 0 over 5 0 7 becomes 5 0 0, leaves 0 0 7
// in other and returns 1. Cells are paired by array index, so the two volumes need the same size
// for the pairs to be the same positions.
int QD_Volume::TakeMasked(QD_Volume& other)
{
    int n = 0;
    size_t count = std::min(cells.size(), other.cells.size());
    for (size_t i = 0; i < count; ++i) {
        if (!cells[i])
            continue;
        if (other.cells[i]) {
            cells[i] = other.cells[i];
            other.cells[i] = 0;
            ++n;
        } else {
            cells[i] = 0;
        }
    }
    return n;
}

// Writes mark into selection wherever this volume holds colour and returns the number of matches.
// Colour 0 matches the empty cells.
int QD_Volume::SelectByColor(QD_Volume& selection, int colour, int mark) const
{
    selection.Resize(size);
    selection.Clear();
    int n = 0;
    // Only the low eight bits of colour are compared, so 257 selects the same cells as 1.
    uint8_t c = uint8_t(colour);
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] == c) {
            selection.cells[i] = uint8_t(mark);
            ++n;
        }
    return n;
}

// ---------------------------------------------------------------------------
// Whole-model operations

void QD_Volume::Flip(QD_Volume& target, const int flags[3], const QD_IntBox& box) const
{
    // The target is cleared before the source is read, so it must not be this volume, and it keeps
    // the size the caller gave it. The same holds for the other operations below that begin with
    // this call.
    target.Clear();
    const LRV_Vec3i lo = box.MinCorner(), e = box.MaxCorner() - lo;
    WriteBoxCells(target, box, true, [&](const LRV_Vec3i& c) {
        LRV_Vec3i l = c - lo;
        // Box is inclusive, so e is the offset of its last cell. For cells 2 to 5 on a flipped
        // axis, e is 3 and cell 2 reads cell 5, cell 3 reads cell 4.
        LRV_Vec3i s(flags[0] ? e[0] - l[0] : l[0], flags[1] ? e[1] - l[1] : l[1], flags[2] ? e[2] - l[2] : l[2]);
        return Get(lo + s);
    });
}

// Walks the target box and maps each cell back to a source cell, so enlarging leaves no holes.
// Origin is the source cell that lands on box.min; at scale 2, target offsets 0 and 1 both read
// source offset 0, and 2 and 3 read offset 1. An unusable scale returns false with the target
// untouched.
bool QD_Volume::Scale(QD_Volume& target, const float scale[3], LRV_Vec3i origin, const QD_IntBox& box) const
{
    float inv[3];
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(scale[i]) || !(scale[i] > 0.0f))
            return false;
        inv[i] = 1.0f / scale[i];
        // A tiny positive scale can still have an infinite reciprocal, which would turn the offset
        // 0 into NaN below.
        if (!std::isfinite(inv[i]))
            return false;
    }
    target.Clear();
    WriteBoxCells(target, box, true, [&](const LRV_Vec3i& c) {
        LRV_Vec3i s;
        for (int i = 0; i < 3; ++i)
            s[i] = FloorToCell(inv[i] * float(c[i] - box.min[i])) + origin[i];
        return Get(s);
    });
    return true;
}

// Slides each slice across axis in proportion to its distance from the origin slice, by factor[0]
// along the next axis and factor[1] along the one after, wrapping from z to x. The box excludes
// its max corner, and an axis outside 0 to 2 leaves the target empty.
void QD_Volume::Shear(QD_Volume& target, int axis, const float factor[2], LRV_Vec3i origin,
                      const QD_IntBox& box) const
{
    target.Clear();
    if (axis < 0 || axis > 2)
        return;
    int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    WriteBoxCells(target, box, false, [&](const LRV_Vec3i& c) {
        float d = float(c[axis] - origin[axis]);
        LRV_Vec3i s = c;
        // Adding 0.5 samples at the cell centre, so the shift rounds to the nearest cell. With
        // factor 0.3, cell 10 in slice one reads 10.2, still cell 10; in slice two it reads 9.9,
        // which is cell 9.
        s[a1] = FloorToCell(float(c[a1]) + 0.5f - d * factor[0]);
        s[a2] = FloorToCell(float(c[a2]) + 0.5f - d * factor[1]);
        return Get(s);
    });
}

// Each target cell covers a block of 2 by 2 by 2 source cells and takes the first filled one in
// kSub order, so a single filled cell is enough to keep the block solid. Target offset 3 reads
// source offsets 6 and 7. The order of kSub thus decides which colour wins.
void QD_Volume::ScaleHalf(QD_Volume& target, LRV_Vec3i origin, const QD_IntBox& box) const
{
    static const LRV_Vec3i kSub[8] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                      {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    target.Clear();
    WriteBoxCells(target, box, true, [&](const LRV_Vec3i& c) {
        LRV_Vec3i base = origin + (c - box.MinCorner()) * 2;
        for (const LRV_Vec3i& o : kSub)
            if (uint8_t v = Get(base + o))
                return v;
        // The cast keeps both return statements of the lambda at uint8_t; a bare 0 would make the
        // return types conflict.
        return uint8_t(0);
    });
}

// Takes each target cell centre relative to dstCentre, turns it back into the source and adds
// srcCentre. The box excludes its max corner.
void QD_Volume::Rotate(QD_Volume& target, const float m[9], LRV_Vec3f srcCentre, LRV_Vec3f dstCentre,
                       const QD_IntBox& box) const
{
    target.Clear();
    WriteBoxCells(target, box, false, [&](const LRV_Vec3i& c) {
        float p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = float(c[i]) + 0.5f - dstCentre[i];
        LRV_Vec3i s;
        for (int i = 0; i < 3; ++i) {
            // Indexes m by column, which multiplies by its transpose. For a pure rotation that is
            // the inverse, as needed to get from target to source; a matrix with scale or shear
            // would not be inverted this way.
            float v = m[i] * p[0] + m[3 + i] * p[1] + m[6 + i] * p[2];
            s[i] = FloorToCell(v + srcCentre[i]);
        }
        return Get(s);
    });
}

// Unlike Rotate, this walks the source box, whose max corner is included, and pushes filled cells
// forward. Quarter turns map cells one to one, so no gaps arise. The turned box starts at offset
// in the target.
void QD_Volume::Rot90(QD_Volume& target, int axis, int turns, const QD_IntBox& box, LRV_Vec3i offset) const
{
    target.Clear();
    if (axis < 0 || axis > 2)
        return;
    int u = (axis + 1) % 3, w = (axis + 2) % 3;
    // Keeps the turns modulo four, also for negative counts: -1 becomes 3.
    int c = turns & 3;
    LRV_Vec3i e = box.MaxCorner() - box.MinCorner() + LRV_Vec3i(1, 1, 1);
    for (int z = 0; z < e[2]; ++z)
        for (int y = 0; y < e[1]; ++y)
            for (int x = 0; x < e[0]; ++x) {
                LRV_Vec3i v(x, y, z);
                uint8_t val = Get(box.MinCorner() + v);
                if (!val)
                    continue;
                LRV_Vec3i t = v;
                switch (c) {
                // An odd turn swaps the extents of u and w. About axis 2 with a box of 4 by 2,
                // cell (3, 0) goes to (2 - 1 - 0, 3) = (1, 3).
                case 1:
                    t[u] = e[w] - 1 - v[w];
                    t[w] = v[u];
                    break;
                case 2:
                    t[u] = e[u] - 1 - v[u];
                    t[w] = e[w] - 1 - v[w];
                    break;
                case 3:
                    t[u] = v[w];
                    t[w] = e[u] - 1 - v[u];
                    break;
                default:
                    break;
                }
                target.Set(t + offset, val);
            }
}

// Tiles the source box over dst, both with inclusive max corners, starting with a whole tile at
// dst.min even if that corner lies outside the target.
void QD_Volume::Repeat(QD_Volume& target, const int mirror[3], const QD_IntBox& src, const QD_IntBox& dst) const
{
    target.Clear();
    LRV_Vec3i b = src.MaxCorner() - src.MinCorner() + LRV_Vec3i(1, 1, 1);
    // An inverted source box has no cells to repeat, and a zero extent would divide by zero below.
    if (b[0] <= 0 || b[1] <= 0 || b[2] <= 0)
        return;
    WriteBoxCells(target, dst, true, [&](const LRV_Vec3i& c) {
        LRV_Vec3i d = c - dst.MinCorner(), o;
        for (int i = 0; i < 3; ++i) {
            int q = d[i] / b[i], r = d[i] % b[i];
            // Reverses every second tile along a mirrored axis. With three cells per tile the
            // source offsets run 0 1 2, 2 1 0, 0 1 2, so neighbouring tiles meet at equal cells.
            o[i] = (mirror[i] == 1 && (q & 1)) ? b[i] - 1 - r : r;
        }
        return Get(src.MinCorner() + o);
    });
}

// Makes the model symmetric about the diagonal plane through axis: cells with v[u] >= v[w] are
// kept and copied to their mirror position, and the other half is ignored. About axis 2, cell (5,
// 2) is also written to (2, 5), even when it is empty.
void QD_Volume::Diagonal(QD_Volume& target, int axis) const
{
    target.Clear();
    if (axis < 0 || axis > 2)
        return;
    int u = (axis + 1) % 3, w = (axis + 2) % 3;
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x) {
                LRV_Vec3i v(x, y, z);
                if (v[u] < v[w])
                    continue;
                uint8_t val = At(x, y, z);
                target.Set(v, val);
                if (v[u] != v[w]) {
                    std::swap(v[u], v[w]);
                    target.Set(v, val);
                }
            }
}

// Copies the cells that lie under filled cells of pattern, which repeats over the whole target.
void QD_Volume::Mask(QD_Volume& target, const QD_Volume& pattern, LRV_Vec3i& offset) const
{
    target.Clear();
    const LRV_Vec3i& p = pattern.size;
    if (std::min(p[0], std::min(p[1], p[2])) < 1)
        return;
    // Wraps offset into the pattern's range and hands the result back to the caller. The second
    // modulo handles negative values: -1 with a period of 4 gives -1 + 4 = 3. An empty pattern
    // returns earlier and leaves offset as it was.
    for (int i = 0; i < 3; ++i)
        offset[i] = ((offset[i] % p[i]) + p[i]) % p[i];
    const LRV_Vec3i& s = target.size;
    for (int z = 0; z < s[2]; ++z) {
        // The sum is taken in long long because a large offset plus z could pass the int limit for
        // a very long pattern.
        int pz = int((offset[2] + (long long)z) % p[2]);
        for (int y = 0; y < s[1]; ++y) {
            int py = int((offset[1] + (long long)y) % p[1]);
            for (int x = 0; x < s[0]; ++x) {
                int px = int((offset[0] + (long long)x) % p[0]);
                if (pattern.At(px, py, pz))
                    target.cells[target.Index(x, y, z)] = Get(LRV_Vec3i(x, y, z));
            }
        }
    }
}

// Grows a random tree over a coarse grid of nodes that lie step cells apart, filling the links
// between them with colour. Each node is joined once, when first visited, so the passages reach
// all nodes and form no loops.
void QD_Volume::Maze(QD_Volume& target, int spacing, int colour) const
{
    target.Clear();
    const LRV_Vec3i& s = size;
    if (s[0] < 1 || s[1] < 1 || s[2] < 1)
        return;
    // A spacing beyond the largest volume gives one node per axis anyway.
    int step = spacing < 1 ? 2 : std::min(spacing, 1 << 20) + 1;
    // Counts the nodes that fit on each axis: 10 cells with a step of 3 give 9 / 3 + 1 = 4 nodes,
    // at cells 0, 3, 6 and 9.
    LRV_Vec3i n((s[0] - 1) / step + 1, (s[1] - 1) / step + 1, (s[2] - 1) / step + 1);
    std::vector<uint8_t> visited(size_t(n[0]) * n[1] * n[2], 0);
    auto nodeIndex = [&](const LRV_Vec3i& c) { return size_t(c[0]) + size_t(n[0]) * (c[1] + size_t(n[1]) * c[2]); };
    // The unsigned conversion turns -1 into a huge number, so one comparison per axis checks both
    // ends.
    auto inGrid = [&](const LRV_Vec3i& c) {
        return unsigned(c[0]) < unsigned(n[0]) && unsigned(c[1]) < unsigned(n[1]) && unsigned(c[2]) < unsigned(n[2]);
    };
    const uint8_t value = uint8_t(colour);
    std::vector<LRV_Vec3i> active;

    // The sequence of rand calls fixes the maze for a given seed; adding, dropping or reordering
    // one changes the result.
    int r1 = std::rand(), r2 = std::rand(), r3 = std::rand();
    LRV_Vec3i start(r3 % n[0], r2 % n[1], r1 % n[2]);
    visited[nodeIndex(start)] = 1;
    active.push_back(start);
    target.Set(start * step, value);

    static const LRV_Vec3i kBack[3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    static const LRV_Vec3i kFore[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    while (!active.empty()) {
        int m = int(active.size());
        int t = std::rand();
        int u = std::abs(std::rand() % m);
        // Half the time growth continues from the newest node, which gives long corridors, and
        // otherwise from a random active one, which gives branches.
        int chosen = (t & 1) ? m - 1 : u;
        LRV_Vec3i node = active[chosen];

        LRV_Vec3i cand[6];
        int k = 0;
        for (const LRV_Vec3i& d : kBack) {
            LRV_Vec3i nb = node + d;
            if (inGrid(nb) && !visited[nodeIndex(nb)])
                cand[k++] = d;
        }
        // Forward directions join the choice when no backward one is free, or else in about one
        // case out of five, which biases growth toward lower coordinates. Since they are always
        // tried when k is 0, a k of 0 afterwards means the node has no free neighbour left.
        if (!(k > 0 && std::rand() % 5 != 0)) {
            for (const LRV_Vec3i& d : kFore) {
                LRV_Vec3i nb = node + d;
                if (inGrid(nb) && !visited[nodeIndex(nb)])
                    cand[k++] = d;
            }
        }
        if (k > 0) {
            LRV_Vec3i d = cand[std::rand() % k];
            LRV_Vec3i next = node + d;
            visited[nodeIndex(next)] = 1;
            active.push_back(next);
            LRV_Vec3i base = node * step;
            for (int i = 1; i <= step; ++i)
                target.Set(base + d * i, value);
        } else {
            // The order of active nodes is not kept: the last one fills the gap, which avoids
            // shifting the rest.
            active[chosen] = active.back();
            active.pop_back();
        }
    }
}

// Copies this volume to target and gives colour to the empty cells that have a filled neighbour in
// the directions mode allows; filled cells keep their colours. Mode -1 looks toward lower
// coordinates, so material at x = 4 grows into x = 5.
void QD_Volume::Dilate(QD_Volume& target, const int mode[3], int colour) const
{
    target.Resize(size);
    target.cells = cells;
    LRV_Vec3i offsets[26];
    // Only the count matters here; it is 0 when no axis has an active mode, and then the plain
    // copy is the result.
    int count = MakeNeighborOffsets(mode, offsets);
    QD_IntBox b = GetBoundsInclusive();
    if (b.min[0] > b.max[0] || count == 0)
        return;
    // The region: the bounds grown by one cell, clipped to the volume. A
    // neighbour outside it is empty anyway (it lies outside the volume or
    // two cells from any material), so an empty cell of the region gets the
    // colour exactly when some offset of the neighbourhood box, per axis the
    // range of its mode, reaches material. Whichever offset matches first,
    // the cell gets the same colour, so the test runs as three separable
    // passes of "any filled cell within the axis range" instead of up to 26
    // lookups per cell.
    QD_IntBox region(b.MinCorner() - LRV_Vec3i(1, 1, 1), b.MaxCorner() + LRV_Vec3i(1, 1, 1));
    if (!ClipInclusiveBox(size, region))
        return;
    const LRV_Vec3i lo = region.MinCorner(), hi = region.MaxCorner();
    int from[3], to[3];
    for (int a = 0; a < 3; ++a) {
        from[a] = (mode[a] == -1 || mode[a] == 2) ? -1 : 0;
        to[a] = (mode[a] == 1 || mode[a] == 2) ? 1 : 0;
    }
    const LRV_Vec3i r = hi - lo + LRV_Vec3i(1, 1, 1);
    const size_t rowLen = size_t(r[0]), sliceLen = rowLen * size_t(r[1]);
    const size_t n = sliceLen * size_t(r[2]);
    // near: 1 where some cell within the axis ranges is filled. Built in
    // place: along x straight from the cells, then along y and z from a copy
    // of the previous original row or slice.
    std::vector<uint8_t> near(n);
    for (int z = 0; z < r[2]; ++z)
        for (int y = 0; y < r[1]; ++y) {
            const uint8_t* row = cells.data() + Index(lo[0], lo[1] + y, lo[2] + z);
            uint8_t* out = near.data() + size_t(z) * sliceLen + size_t(y) * rowLen;
            for (int x = 0; x < r[0]; ++x) {
                uint8_t v = row[x] != 0;
                if (from[0] < 0 && x > 0)
                    v |= row[x - 1] != 0;
                if (to[0] > 0 && x + 1 < r[0])
                    v |= row[x + 1] != 0;
                out[x] = v;
            }
        }
    auto orInto = [](uint8_t* __restrict dst, const uint8_t* __restrict src, size_t len) {
        for (size_t i = 0; i < len; ++i)
            dst[i] |= src[i];
    };
    // Along y (unit: a row) and z (unit: a slice): unit i gets units i - 1
    // and i + 1 of the original; prev keeps the original of unit i - 1.
    std::vector<uint8_t> prev, cur;
    // Handles lines separate runs, lineStep bytes apart, each made of units blocks of unit bytes.
    // Axis a only selects which range to apply.
    auto spread = [&](size_t unit, int units, size_t lineStep, size_t lines, int a) {
        if (from[a] == 0 && to[a] == 0)
            return;
        prev.resize(unit);
        cur.resize(unit);
        for (size_t l = 0; l < lines; ++l) {
            uint8_t* base = near.data() + l * lineStep;
            for (int i = 0; i < units; ++i) {
                uint8_t* u = base + size_t(i) * unit;
                // Saves the block before it changes, because the next one needs its original.
                // Reading the changed block instead would smear material along the whole line: 1 0
                // 0 would become 1 1 1 rather than 1 1 0. The block after this one is still
                // unchanged, so it can be read in place.
                std::copy(u, u + unit, cur.begin());
                if (from[a] < 0 && i > 0)
                    orInto(u, prev.data(), unit);
                if (to[a] > 0 && i + 1 < units)
                    orInto(u, u + unit, unit);
                prev.swap(cur);
            }
        }
    };
    spread(rowLen, r[1], sliceLen, size_t(r[2]), 1);
    spread(sliceLen, r[2], n, 1, 2);
    const uint8_t value = uint8_t(colour);
    for (int z = 0; z < r[2]; ++z)
        for (int y = 0; y < r[1]; ++y) {
            uint8_t* row = target.cells.data() + Index(lo[0], lo[1] + y, lo[2] + z);
            const uint8_t* hit = near.data() + size_t(z) * sliceLen + size_t(y) * rowLen;
            for (int x = 0; x < r[0]; ++x)
                if (!row[x] && hit[x])
                    row[x] = value;
        }
}

// Marks which cells of the box can be reached by air from outside. In work, bit 1 means reached
// and bit 2 means material, so 0 is enclosed air, 1 outside air, 2 material no outside air touches
// and 3 material with an exposed face. Adding the returned offset to a volume position gives its
// position in work.
LRV_Vec3i QD_Volume::FloodFill(QD_Volume& work, const QD_IntBox& box) const
{
    LRV_Vec3i offset = LRV_Vec3i(1, 1, 1) - box.MinCorner();
    LRV_Vec3i ws;
    // Box is inclusive, so its cell count is max - min + 1, and two more make a margin of one cell
    // on each side. A box from 4 to 6 gives 5 cells and an offset of -3, putting its cells at 1 to
    // 3. The margin keeps the starting corner free and lets the search go around the model.
    for (int i = 0; i < 3; ++i)
        ws[i] = int(std::clamp<long long>((long long)box.max[i] - box.min[i] + 3, 0, INT_MAX));
    work.Resize(ws);
    work.Clear();
    if (ws[0] == 0 || ws[1] == 0 || ws[2] == 0)
        return offset;

    QD_IntBox inside = box;
    if (ClipInclusiveBox(size, inside)) {
        for (int z = inside.min[2]; z <= inside.max[2]; ++z)
            for (int y = inside.min[1]; y <= inside.max[1]; ++y)
                for (int x = inside.min[0]; x <= inside.max[0]; ++x)
                    if (At(x, y, z))
                        work.cells[work.Index(x + offset[0], y + offset[1], z + offset[2])] = 2;
    }

    // Breadth-first search of the outside air from the corner. The queue holds
    // cell indices; consumed entries are dropped as it goes so that it only
    // keeps the front of the search.
    uint8_t* w = work.cells.data();
    const int sx = ws[0], sy = ws[1], sz = ws[2];
    const int strideY = work.stride[1], strideZ = work.stride[2];
    std::vector<uint32_t> queue;
    size_t head = 0;
    w[0] |= 1;
    queue.push_back(0);
    while (head < queue.size()) {
        uint32_t idx = queue[head++];
        // Waiting until at least half the queue is consumed means each erase moves no more entries
        // than it drops, so the total cost stays linear.
        if (head >= 65536 && head * 2 >= queue.size()) {
            queue.erase(queue.begin(), queue.begin() + ptrdiff_t(head));
            head = 0;
        }
        int z = int(idx / uint32_t(strideZ));
        int rem = int(idx % uint32_t(strideZ));
        int y = rem / strideY, x = rem % strideY;
        auto visit = [&](uint32_t n) {
            if (!(w[n] & 1)) {
                // Material gets marked but is not queued, so the search stops at its surface.
                // Marking on first contact also keeps a cell from being queued twice.
                bool wasZero = w[n] == 0;
                w[n] |= 1;
                if (wasZero)
                    queue.push_back(n);
            }
        };
        // Face-direction order: -X, +X, -Y, +Y, -Z, +Z.
        if (x > 0)
            visit(idx - 1);
        if (x + 1 < sx)
            visit(idx + 1);
        if (y > 0)
            visit(idx - uint32_t(strideY));
        if (y + 1 < sy)
            visit(idx + uint32_t(strideY));
        if (z > 0)
            visit(idx - uint32_t(strideZ));
        if (z + 1 < sz)
            visit(idx + uint32_t(strideZ));
    }
    return offset;
}

// ---------------------------------------------------------------------------

bool RaycastVolume(const LRV_Ray& ray, const QD_Volume& v, float& tMax, LRV_Vec3i& cell, int& face, int& colour)
{
    // The box is one cell larger than the volume on each side, so a ray coming from outside starts
    // in an empty cell and crosses a boundary into the first filled one; that crossing supplies
    // the face and the distance.
    const float box[6] = {-1.0f, -1.0f, -1.0f, float(v.size[0] + 1), float(v.size[1] + 1), float(v.size[2] + 1)};
    float tNear = 0, tFar = 0;
    ray.IntersectBox(box, tNear, tFar);
    float tEnd = std::min(tMax, tFar);
    // Written as a negation so that NaN also counts as a miss.
    if (!(tNear < tEnd))
        return false;

    LRV_Vec3i cur, end, step;
    // Both points lie on the box around the volume; clamping to it only
    // matters for rounding and for NaN input.
    for (int i = 0; i < 3; ++i) {
        cur[i] = std::clamp(FloorToCell(ray.origin[i] + ray.dir[i] * tNear), -2, v.size[i] + 1);
        end[i] = std::clamp(FloorToCell(ray.origin[i] + ray.dir[i] * tEnd), -2, v.size[i] + 1);
    }
    // A ray that starts inside material reports no hit. As with every other miss, tMax and the
    // outputs keep their values.
    if (v.Contains(cur) && v.cells[v.Index(cur)])
        return false;

    float tDelta[3], tNext[3];
    for (int i = 0; i < 3; ++i) {
        step[i] = end[i] > cur[i] ? 1 : (end[i] < cur[i] ? -1 : 0);
        tDelta[i] = ray.invDir[i] * float(step[i]);
        // The ray parameter at the next cell boundary: from cell 4 that is 5 when stepping up and
        // 4 when stepping down. An axis without steps gets tEnd, which the test in the loop
        // rejects, so it is never advanced.
        tNext[i] = step[i] ? (float(cur[i] + (step[i] + 1) / 2) - ray.origin[i]) * ray.invDir[i] : tEnd;
    }
    // The walk crosses each cell boundary between the two points once; the
    // limit only guards against NaN parameters.
    long long limit = 3LL * (std::abs((long long)end[0] - cur[0]) + std::abs((long long)end[1] - cur[1]) +
                             std::abs((long long)end[2] - cur[2])) + 3;
    for (long long n = 0; n < limit; ++n) {
        // Picks the axis whose boundary comes first; on a tie the lower axis goes first.
        int a = 0;
        if (tNext[1] < tNext[a])
            a = 1;
        if (tNext[2] < tNext[a])
            a = 2;
        if (!(tNext[a] < tEnd))
            return false;
        float t = tNext[a];
        cur[a] += step[a];
        tNext[a] += tDelta[a];
        if (v.Contains(cur) && v.cells[v.Index(cur)]) {
            tMax = t;
            cell = cur;
            // Faces are numbered -X, +X, -Y, +Y, -Z, +Z, and the one hit is facing the ray: moving
            // toward lower y enters through +Y, which is 1 * 2 + 1 = 3.
            face = a * 2 + (ray.dir[a] <= 0.0f ? 1 : 0);
            colour = v.cells[v.Index(cur)];
            return true;
        }
    }
    return false;
}

namespace {

// Turns the mode of each axis into a range and lists its combinations except the cell itself, with
// x fastest. Modes 2, 0 and 1 give 3 * 1 * 2 - 1 = 5 offsets, and 2 on all axes gives 27 - 1 = 26,
// the most that out must hold. Sharing this body keeps the int and float tables in the same order.
template <typename V, typename F>
int MakeOffsets(const int mode[3], V out[26], F make)
{
    int lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        switch (mode[i]) {
        case -1: lo[i] = -1; hi[i] = 0; break;
        case 1: lo[i] = 0; hi[i] = 1; break;
        case 2: lo[i] = -1; hi[i] = 1; break;
        default: lo[i] = 0; hi[i] = 0; break;
        }
    }
    int n = 0;
    for (int z = lo[2]; z <= hi[2]; ++z)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int x = lo[0]; x <= hi[0]; ++x)
                if (x || y || z)
                    out[n++] = make(x, y, z);
    return n;
}

} // namespace

int MakeNeighborOffsets(const int mode[3], LRV_Vec3i out[26])
{
    return MakeOffsets(mode, out, [](int x, int y, int z) { return LRV_Vec3i(x, y, z); });
}

int MakeNeighborOffsetsF(const int mode[3], LRV_Vec3f out[26])
{
    return MakeOffsets(mode, out, [](int x, int y, int z) { return LRV_Vec3f(float(x), float(y), float(z)); });
}
