/*
 * Keeps a model's cells in several forms and converts between them: a list of packed voxel words
 * for editing, and run-length bytes or slabs for storage. The editing methods change only the
 * voxel list and the size, not the stored cells. QD_Volume::PackInto replaces the list with bytes;
 * UnpackTo looks for the list first, then the bytes, then the slabs. The bytes carry no
 * dimensions, so the model's size must match the volume they were packed from.
 */
#include "scene/model.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "scene/slice_table.h"
#include "scene/volume.h"

namespace {

// The constructors raise this and the destructor lowers it, so shape models are counted through
// their base; assignment leaves it alone.
int g_liveModels = 0;

// The encoder's output buffer; it keeps its capacity between calls. Only the
// UI thread packs cells.
std::vector<uint8_t> g_packScratch;

void ReleaseArray(LRV_Array<uint32_t>& a)
{
    a.Free();
}

// Each record is a 0, the count less one and up to 256 bytes. 600 bytes become records of 256, 256
// and 88, 606 bytes in all; an empty range writes nothing.
void EmitLiterals(std::vector<uint8_t>& out, const uint8_t* p, const uint8_t* end)
{
    while (p < end) {
        size_t n = std::min<size_t>(size_t(end - p), 256);
        out.push_back(0);
        out.push_back(uint8_t(n - 1));
        out.insert(out.end(), p, p + n);
        p += n;
    }
}

// Inclusive bounds of the coordinates of packed voxels; lo (255, 255, 255)
// and hi (0, 0, 0) when there are none.
template <typename Words>
void WordBounds(const Words& words, LRV_Vec3i& lo, LRV_Vec3i& hi)
{
    lo = LRV_Vec3i(255, 255, 255);
    hi = LRV_Vec3i(0, 0, 0);
    for (uint32_t w : words) {
        const int c[3] = {VoxelX(w), VoxelY(w), VoxelZ(w)};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
}

} // namespace

// A packed voxel has eight bits for each coordinate, so 256 is the longest side. (0, 300, 20)
// becomes (1, 256, 20).
LRV_Vec3i ClampModelSize(const LRV_Vec3i& s)
{
    return LRV_Vec3i(std::clamp(s[0], 1, 256), std::clamp(s[1], 1, 256), std::clamp(s[2], 1, 256));
}

// ---------------------------------------------------------------------------
// QD_Model

QD_Model::QD_Model()
{
    voxels.granularity = 128;
    ++g_liveModels;
}

QD_Model::QD_Model(LRV_Vec3i s) : size(ClampModelSize(s))
{
    voxels.granularity = 128;
    ++g_liveModels;
}

QD_Model::QD_Model(const QD_Model& other) : size(other.size), m_cells(other.m_cells)
{
    voxels.granularity = 128;
    voxels.Assign(other.voxels);
    ++g_liveModels;
}

QD_Model& QD_Model::operator=(const QD_Model& other)
{
    if (&other != this) {
        size = other.size;
        voxels.Assign(other.voxels);
        m_cells = other.m_cells;
    }
    return *this;
}

QD_Model::~QD_Model()
{
    --g_liveModels;
}

int QD_Model::LiveCount()
{
    return g_liveModels;
}

void QD_Model::Reset(LRV_Vec3i s)
{
    voxels.Resize(0);
    m_cells.clear();
    size = ClampModelSize(s);
}

void QD_Model::SetPacked(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty()) {
        ReleasePacked();
        return;
    }
    std::vector<uint8_t>& packed = m_cells.Edit().packed;
    // Bytes already stored are not written again, which also covers a caller that passes this
    // model's own packed vector.
    if (packed != bytes)
        packed.assign(bytes.begin(), bytes.end());
}

void QD_Model::SetSlabs(std::vector<QD_PackedSlab> slabs)
{
    m_cells.Edit().slabs = std::move(slabs);
    m_cells.Settle();
}

void QD_Model::ReleasePacked()
{
    // Without the check, Edit would create the cells just to empty them. The swap gives the memory
    // back, which clear would not promise.
    if (m_cells.IsHeld())
        std::vector<uint8_t>().swap(m_cells.Edit().packed);
    m_cells.Settle();
}

void QD_Model::ReleaseSlabs()
{
    if (m_cells.IsHeld())
        std::vector<QD_PackedSlab>().swap(m_cells.Edit().slabs);
    m_cells.Settle();
}

void QD_Model::Fill(int colour)
{
    voxels.Resize(0);
    voxels.Reserve(size[0] * size[1] * size[2]);
    // With z outermost and x innermost the list comes out in rising position order, which
    // DropDuplicatePositions accepts after one scan.
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x)
                voxels.Push(PackVoxel(x, y, z, colour));
}

void QD_Model::CropToBox(const QD_IntBox& box)
{
    if (box.MinCorner() == LRV_Vec3i(0, 0, 0) && box.MaxCorner() == size)
        return;
    // The widths are taken in 64 bits so that far corners cannot overflow. An axis on which the
    // box is empty or inverted gets size 1.
    for (int i = 0; i < 3; ++i)
        size[i] = int(std::clamp<long long>((long long)box.max[i] - box.min[i], 1, 256));
    int i = 0;
    while (i < voxels.count) {
        uint32_t v = voxels.data[i];
        long long x = VoxelX(v) - (long long)box.min[0], y = VoxelY(v) - (long long)box.min[1],
                  z = VoxelZ(v) - (long long)box.min[2];
        if (x < 0 || y < 0 || z < 0 || x >= size[0] || y >= size[1] || z >= size[2]) {
            // Another voxel may now stand at i, so i stays put to have it checked too.
            voxels.RemoveSwapLast(i);
            continue;
        }
        voxels.data[i] = PackVoxel(int(x), int(y), int(z), VoxelColour(v));
        ++i;
    }
}

QD_IntBox QD_Model::GetBounds() const
{
    if (voxels.count <= 0)
        return QD_IntBox();
    LRV_Vec3i lo, hi;
    WordBounds(voxels, lo, hi);
    return QD_IntBox(lo, hi + LRV_Vec3i(1, 1, 1));
}

// Row a of r yields new axis a. For a signed permutation, s[a] is one old side with a sign, and a
// negative sign means the axis is mirrored.
void QD_Model::Rotate(const int r[9])
{
    if (r[0] == 1 && r[4] == 1 && r[8] == 1)
        return;
    LRV_Vec3i s;
    for (int a = 0; a < 3; ++a)
        s[a] = r[3 * a] * size[0] + r[3 * a + 1] * size[1] + r[3 * a + 2] * size[2];
    size = ClampModelSize(LRV_Vec3i(std::abs(s[0]), std::abs(s[1]), std::abs(s[2])));
    int i = 0;
    while (i < voxels.count) {
        uint32_t v = voxels.data[i];
        const int p[3] = {VoxelX(v), VoxelY(v), VoxelZ(v)};
        int q[3];
        bool inside = true;
        for (int a = 0; a < 3; ++a) {
            q[a] = r[3 * a] * p[0] + r[3 * a + 1] * p[1] + r[3 * a + 2] * p[2];
            // A mirrored axis yields coordinates from 1 - side to 0, which are shifted to start at
            // 0: with side 10, voxel 3 gives -3 + 10 - 1 = 6.
            if (s[a] < 0)
                q[a] = q[a] - s[a] - 1;
            inside = inside && q[a] >= 0 && q[a] < size[a];
        }
        // Only a matrix that is not a signed permutation can move a voxel out.
        if (!inside) {
            voxels.RemoveSwapLast(i);
            continue;
        }
        voxels.data[i] = PackVoxel(q[0], q[1], q[2], VoxelColour(v));
        ++i;
    }
}

// Moves the voxels so that their bounds start at the origin, shrinks the size to fit and returns
// the old lower corner. An empty or already tight model is left unchanged and returns zeros.
LRV_Vec3i QD_Model::Trim()
{
    QD_IntBox b = GetBounds();
    if (voxels.count <= 0)
        return LRV_Vec3i(0, 0, 0);
    LRV_Vec3i extent = b.MaxCorner() - b.MinCorner();
    if (extent == size)
        return LRV_Vec3i(0, 0, 0);
    for (int i = 0; i < voxels.count; ++i) {
        uint32_t v = voxels.data[i];
        voxels.data[i] = PackVoxel(VoxelX(v) - b.min[0], VoxelY(v) - b.min[1], VoxelZ(v) - b.min[2], VoxelColour(v));
    }
    size = extent;
    return b.MinCorner();
}

void QD_Model::TurnAboutAxis(int axis, int turns)
{
    // The mask also takes negative counts: -1 becomes 3, a quarter turn the other way.
    int c = turns & 3;
    if (c == 0 || axis < 0 || axis > 2)
        return;
    int u = (axis + 1) % 3, w = (axis + 2) % 3;
    for (int i = 0; i < voxels.count; ++i) {
        uint32_t v = voxels.data[i];
        int p[3] = {VoxelX(v), VoxelY(v), VoxelZ(v)};
        int pu = p[u], pw = p[w];
        switch (c) {
        // With side 4 along u and 6 along w, voxel (1, 2) goes to (6 - 1 - 2, 1) = (3, 1), and the
        // sides become 6 and 4.
        case 1:
            p[u] = size[w] - 1 - pw;
            p[w] = pu;
            break;
        case 2:
            p[u] = size[u] - 1 - pu;
            p[w] = size[w] - 1 - pw;
            break;
        default:
            p[u] = pw;
            p[w] = size[u] - 1 - pu;
            break;
        }
        voxels.data[i] = PackVoxel(p[0], p[1], p[2], VoxelColour(v));
    }
    // Swapped only after the loop, which computes with the old sides; a half turn keeps them.
    if (c != 2)
        std::swap(size[u], size[w]);
}

// Drops voxels at or beyond s and gives the colour to those that have colour 0. The model's own
// size is not set to s.
void QD_Model::ClipAndColor(LRV_Vec3i s, int colour)
{
    int i = 0;
    while (i < voxels.count) {
        uint32_t v = voxels.data[i];
        if (VoxelX(v) >= s[0] || VoxelY(v) >= s[1] || VoxelZ(v) >= s[2]) {
            voxels.RemoveSwapLast(i);
            continue;
        }
        if (VoxelColour(v) == 0)
            voxels.data[i] = PackVoxel(VoxelX(v), VoxelY(v), VoxelZ(v), colour);
        ++i;
    }
}

// Of several voxels at one position inside the size the last in the list stays, as in
// ScatterVoxels, where later voxels overwrite earlier ones. The survivors keep their order.
void QD_Model::DropDuplicatePositions()
{
    const int n = voxels.count;
    if (n < 2)
        return;
    // A list in strictly rising position order (z, then y, then x: the low
    // 24 bits), as lists made from volumes are, names no position twice.
    int rising = 1;
    while (rising < n && (voxels.data[rising] & 0xffffffu) > (voxels.data[rising - 1] & 0xffffffu))
        ++rising;
    if (rising == n)
        return;
    // One bit per cell of the size (at most 2 MiB) and one more for every
    // voxel outside it, which is never taken for a duplicate.
    const size_t cells = size_t(size[0]) * size_t(size[1]) * size_t(size[2]);
    // The added word makes room for bit number cells, which outside voxels share: 1000 cells give
    // 1000 / 64 + 1 = 16 words, or 1024 bits.
    std::vector<uint64_t> seen(cells / 64 + 1);
    auto cellOf = [&](uint32_t v) {
        const int x = VoxelX(v), y = VoxelY(v), z = VoxelZ(v);
        if (x >= size[0] || y >= size[1] || z >= size[2])
            return cells;
        return size_t(x) + size_t(size[0]) * (size_t(y) + size_t(size[1]) * size_t(z));
    };
    // Lists without duplicates, the usual case, are only read once.
    bool twice = false;
    for (int i = 0; i < n && !twice; ++i) {
        const size_t cell = cellOf(voxels.data[i]);
        const uint64_t bit = uint64_t(1) << (cell % 64);
        twice = (seen[cell / 64] & bit) && cell != cells;
        seen[cell / 64] |= bit;
    }
    if (!twice)
        return;
    // From the end: the first time a position is met there is its last voxel.
    std::fill(seen.begin(), seen.end(), 0);
    std::vector<uint8_t> keep(static_cast<size_t>(n));
    for (int i = n - 1; i >= 0; --i) {
        const size_t cell = cellOf(voxels.data[i]);
        const uint64_t bit = uint64_t(1) << (cell % 64);
        keep[size_t(i)] = cell == cells || (seen[cell / 64] & bit) == 0;
        seen[cell / 64] |= bit;
    }
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (keep[size_t(i)])
            voxels.data[kept++] = voxels.data[i];
    voxels.Resize(kept);
}

// Compares size, packed bytes and slabs; the voxel lists take no part. Slabs that both models
// share are equal without a look at their contents.
bool QD_Model::Equals(const QD_Model& other) const
{
    if (&other == this)
        return true;
    const std::vector<QD_PackedSlab>& slabs = Slabs();
    const std::vector<QD_PackedSlab>& otherSlabs = other.Slabs();
    if (!(size == other.size && Packed() == other.Packed() && slabs.size() == otherSlabs.size()))
        return false;
    for (size_t i = 0; i < slabs.size(); ++i)
        if (slabs[i] != otherSlabs[i] && *slabs[i] != *otherSlabs[i])
            return false;
    return true;
}

// A voxel list is used up by this: its memory is released once it has been scattered, while packed
// bytes and slabs stay with the model.
void QD_Model::UnpackTo(QD_Volume& v)
{
    if (voxels.count > 0) {
        ScatterVoxels(size, voxels, v);
        ReleaseArray(voxels);
        return;
    }
    const std::vector<uint8_t>& packed = Packed();
    if (packed.empty() && !Slabs().empty()) {
        v.Resize(size);
        const QD_IntBox all(LRV_Vec3i(0, 0, 0), size);
        v.UnpackSlabs(*this, all);
        return;
    }
    if (packed.empty()) {
        v.Clear();
        return;
    }
    // The packed cells describe a volume of the model's size.
    v.Resize(size);
    size_t n = UnpackCells(packed.data(), packed.data() + packed.size(), v.cells.data(), v.cells.size());
    std::fill(v.cells.begin() + ptrdiff_t(n), v.cells.end(), uint8_t(0));
}

// Returns the offset added to each coordinate; an empty list gives zeros and leaves v as it was.
// Coordinates 10 to 14 with margin 1 make 5 + 2 = 7 cells and offset 1 - 10 = -9, so they land on
// 1 to 5.
LRV_Vec3i QD_Model::ToTrimmedVolume(const LRV_Array<uint32_t>& list, QD_Volume& v, int margin)
{
    if (list.count <= 0)
        return LRV_Vec3i(0, 0, 0);
    LRV_Vec3i lo, hi;
    WordBounds(list, lo, hi);
    // A margin beyond any model size only adds empty cells; keep it sane.
    margin = std::clamp(margin, -256, 256);
    v.Resize(hi - lo + LRV_Vec3i(1, 1, 1) + LRV_Vec3i(2 * margin, 2 * margin, 2 * margin));
    v.Clear();
    LRV_Vec3i offset = LRV_Vec3i(margin, margin, margin) - lo;
    for (int i = 0; i < list.count; ++i) {
        uint32_t p = list.data[i];
        v.Set(LRV_Vec3i(VoxelX(p), VoxelY(p), VoxelZ(p)) + offset, uint8_t(VoxelColour(p)));
    }
    return offset;
}

// ---------------------------------------------------------------------------
// Run-length form

float PackCells(const uint8_t* begin, const uint8_t* end, std::vector<uint8_t>& out)
{
    const size_t n = begin < end ? size_t(end - begin) : 0;
    std::vector<uint8_t>& buf = g_packScratch;
    buf.clear();
    buf.reserve(n + 2 * ((n + 255) / 256));

    const uint8_t* h = begin; // start of the pending literal bytes
    const uint8_t* q = begin;
    while (q < end) {
        const uint8_t* seg;
        bool run = false;
        if (q + 1 == end) {
            seg = end;
        } else if (q[0] == q[1]) {
            seg = q + 2;
            while (seg < end && *seg == *q)
                ++seg;
            run = true;
        } else {
            seg = q + 1;
            while (seg < end && !(seg + 1 < end && seg[0] == seg[1]))
                ++seg;
        }
        size_t len = size_t(seg - q);
        // A run of 8 or fewer stays among the pending literals, as h is not moved; a record of its
        // own could split them and cost another header.
        if (run && len > 8) {
            EmitLiterals(buf, h, q);
            const uint8_t v = *q;
            // 300 equal cells become a record of 256 (255, v) and one of 44 (43, v). Of 260, the 4
            // left over are too few for a record and wait as literals from h on.
            while (len >= 256) {
                buf.push_back(255);
                buf.push_back(v);
                len -= 256;
            }
            if (len >= 9) {
                buf.push_back(uint8_t(len - 1));
                buf.push_back(v);
                h = seg;
            } else {
                h = seg - len;
            }
        }
        q = seg;
    }
    EmitLiterals(buf, h, end);

    // PackInto passes the scratch buffer itself as out, which then already holds the result.
    if (&out != &buf)
        out.assign(buf.begin(), buf.end());
    return n ? float(buf.size()) / float(n) : 0.0f;
}

// Stops at the end of the input or of the cells, whichever comes first; a literal cut short is
// copied as far as it goes. Returns the number of cells written and leaves those after them
// untouched.
size_t UnpackCells(const uint8_t* begin, const uint8_t* end, uint8_t* cells, size_t cellCount)
{
    size_t w = 0;
    const uint8_t* p = begin;
    while (p < end && w < cellCount) {
        const uint8_t head = *p++;
        if (p >= end)
            break; // a record needs at least two bytes
        const uint8_t second = *p++;
        if (head != 0) {
            // Run: head + 1 cells of the value byte.
            const size_t run = std::min<size_t>(size_t(head) + 1, cellCount - w);
            std::memset(cells + w, second, run);
            w += run;
        } else {
            // Literal: second + 1 bytes follow.
            const size_t avail = std::min<size_t>(size_t(second) + 1, size_t(end - p));
            const size_t take = std::min(avail, cellCount - w);
            std::memcpy(cells + w, p, take);
            w += take;
            p += avail;
        }
    }
    return w;
}

// Voxels at or beyond s are skipped, and negative sides count as 0.
void ScatterVoxels(LRV_Vec3i s, const LRV_Array<uint32_t>& list, QD_Volume& v)
{
    for (int i = 0; i < 3; ++i)
        s[i] = std::max(s[i], 0);
    v.Resize(s);
    v.Clear();
    for (int i = 0; i < list.count; ++i) {
        uint32_t p = list.data[i];
        int x = VoxelX(p), y = VoxelY(p), z = VoxelZ(p);
        if (x < s[0] && y < s[1] && z < s[2])
            v.cells[v.Index(x, y, z)] = uint8_t(VoxelColour(p));
    }
}

void QD_Volume::PackInto(QD_Model& m) const
{
    // Either way the model now stands for this volume: a voxel list it may
    // still hold would shadow the packed cells when unpacked.
    ReleaseArray(m.voxels);
    // An empty volume stores no bytes, and slabs left behind would then be unpacked in their
    // place.
    m.ReleaseSlabs();
    if (isEmpty) {
        m.ReleasePacked();
        return;
    }
    // Packing again is skipped only when the stored bytes already are this
    // volume's encoding.
    PackCells(cells.data(), cells.data() + cells.size(), g_packScratch);
    m.SetPacked(g_packScratch);
}

// ---------------------------------------------------------------------------
// QD_ShapeModel

QD_ShapeModel::QD_ShapeModel() = default;

QD_ShapeModel::QD_ShapeModel(LRV_Vec3i s) : QD_Model(s) {}

// The base is default-built, which sets the granularity and counts the model. Size and voxel list
// are then copied; packed bytes and slabs are not.
QD_ShapeModel::QD_ShapeModel(const QD_ShapeModel& other)
    : QD_Model(), QD_ShapeRenderCache(other), facesStamp(other.facesStamp)
{
    size = other.size;
    voxels.Assign(other.voxels);
}

// The dirty mark and the drop come before the checks, so a refusal leaves no adopted faces. The
// earlier model must have the same size and finished faces, with one rect entry for each slice and
// as many vertices as faceOffsets[6] says.
void QD_ShapeModel::AdoptFaces(const std::shared_ptr<const QD_ShapeModel>& before, const QD_IntBox& changed)
{
    facesDirty = 1;
    DropAdoptedFaces();
    if (!before || before->facesDirty || before->size != size ||
        before->SliceRects().size() != size_t(SliceCount(size)) ||
        size_t(before->faceOffsets[6]) != before->faceVertices.size() || !changed.IsValid())
        return;
    Parts().adopted.reset(std::make_unique<QD_AdoptedFaces>(QD_AdoptedFaces{before, before->SliceRects(), changed}));
}
