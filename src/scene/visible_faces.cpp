// The visible-face pass of a shape model: exposed faces, their merge into
// rectangles and the outline edges, on all of OpenMP's threads.
//
// The pass runs in one parallel region whose steps are separated by barriers;
// every step gives each thread a fixed share of the work (static schedule):
//   1. the colour grid's slabs are cleared;
//   2. the voxels are scattered into the colour grid (a share of the list);
//   3. one pass over the rows of the grid (a share of the z slabs) finds the
//      exposed faces of every cell: a visible bit per cell, the face bit
//      planes of the six directions and the bounds;
//   4. the voxel list is filtered to the visible voxels in list order (a
//      share of the list, kept at the share's own start), with each visible
//      voxel's face mask, drawn edges and faces per direction and slice;
//   5. the visible entries go to the visible list and, per direction and
//      slice, to the seed lists of the merge; the edge vertices are written
//      in place;
//   6. the rectangles are merged: each direction owns its bit plane and each
//      slice along the direction's normal is merged on its own from its seeds
//      in list order, so a thread takes a run of (direction, slice) pairs
//      chosen to balance the faces;
//   7. the rectangles are expanded into the face vertices in place.
// Every cell, bit-plane word and output slot is written by one thread only
// (a list naming a position twice would have two threads write its cell), and
// the output does not depend on the number of threads. With its few
// synchronisations the pass gains nothing from spinning workers: the program
// lets its threads sleep between passes (scene/pass_thread_waits.h), so no
// core spins after an edit.

#include "scene/model.h"
#include "scene/slice_table.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include <omp.h>
#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

int ThreadCount() { return omp_get_num_threads(); }

int ThreadIndex() { return omp_get_thread_num(); }

int MaxThreads() { return omp_get_max_threads(); }

// Share t of T of [0, n): the static schedule's contiguous blocks.
struct Range {
    int begin, end;
};
Range Share(int n, int t, int threads)
{
    const int base = n / threads, extra = n % threads;
    const int begin = t * base + std::min(t, extra);
    return {begin, begin + base + (t < extra ? 1 : 0)};
}

// A merged rectangle: direction, slice, its span on P and Q and its colour.
uint64_t PackRect(int k, int n, int p0, int p1, int q0, int q1, int g)
{
    return uint64_t(k) | uint64_t(n) << 3 | uint64_t(p0) << 11 | uint64_t(p1) << 19 | uint64_t(q0) << 27 |
           uint64_t(q1) << 35 | uint64_t(g) << 43;
}

// Bit `shift` of each of 8 bytes gathered into 8 bits.
inline uint64_t GatherBits8(const uint8_t* bytes, int shift)
{
    uint64_t v;
    std::memcpy(&v, bytes, 8);
    return (((v >> shift) & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56;
}

// One bit per byte of 8 face masks (6 bits each): set where the mask is not 0.
inline uint64_t GatherNonZero8(const uint8_t* bytes)
{
    uint64_t v;
    std::memcpy(&v, bytes, 8);
    v |= v >> 1 | v >> 2 | v >> 3 | v >> 4 | v >> 5;
    return ((v & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56;
}

const uint8_t kZeroRow[256] = {};

// Vertices go out with streaming stores where the processor has them: the
// lists are far larger than the caches and are not read back here, so the
// lines need not be fetched first.
inline void PutVertex(uint64_t* at, uint64_t v)
{
#if defined(__x86_64__) && defined(__SSE2__)
    _mm_stream_si64(reinterpret_cast<long long*>(at), static_cast<long long>(v));
#else
    *at = v;
#endif
}

// Orders the streaming stores before the thread's next barrier.
inline void FinishVertices()
{
#if defined(__x86_64__) && defined(__SSE2__)
    _mm_sfence();
#endif
}

// A merged rectangle as its four vertices; returns the end of what it wrote.
uint64_t* ExpandRect(uint64_t r, uint64_t* out)
{
    const int k = int(r & 7), n = int((r >> 3) & 0xff);
    const int p0 = int((r >> 11) & 0xff), p1 = int((r >> 19) & 0xff);
    const int q0 = int((r >> 27) & 0xff), q1 = int((r >> 35) & 0xff);
    const int g = int((r >> 43) & 0xff);
    const QD_FaceAxes ax = FaceAxesOf(k);
    const int corners[4][2] = {{p0, q0}, {p1 + 1, q0}, {p1 + 1, q1 + 1}, {p0, q1 + 1}};
    for (const auto& pq : corners) {
        int v[3];
        v[ax.n] = n + (k & 1);
        v[ax.p] = pq[0];
        v[ax.q] = pq[1];
        PutVertex(out++, PackCacheVertex(v[0], v[1], v[2], g));
    }
    return out;
}

} // namespace

// Per-thread tallies, on their own cache lines.
struct alignas(64) QD_MeshThreadWork {
    int64_t kept = 0;
    bool direct = false;  // the share's voxels index the grid by their low 24 bits
    int64_t edges[3] = {0, 0, 0};
    int64_t rects[6] = {0, 0, 0, 0, 0, 0};
    int64_t runs = 0; // exposed faces that start a run of their colour along P
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    int32_t faces[6][256];     // exposed faces per direction and slice in this thread's
                               // share of the list, later the share's write cursors
    int64_t edgeCursor[3] = {0, 0, 0};
    int64_t visibleAt = 0;
    int64_t rectAt = 0;
    int firstItem = 0, endItem = 0; // (direction, slice) items merged by this thread
    LRV_NoInitVector<uint64_t> rectList;
    uint64_t accumulate[2][256];    // x-direction bit rows being assembled
};

struct QD_MeshWork {
    std::vector<QD_MeshThreadWork> threads;
    LRV_NoInitVector<uint32_t> kept;       // visible entries of each share, at the share's start
    LRV_NoInitVector<uint16_t> edgeBits;   // their drawn edges, four bits per axis
    LRV_NoInitVector<uint64_t> visibleBits; // one bit per cell with an exposed face, at the
                                            // grid's cell index (a row of the grid has a
                                            // word of its own even when shorter than 64)
    LRV_NoInitVector<uint32_t> seeds;      // per direction and slice, the visible entries with
                                           // that face exposed, in list order
    int64_t seedStart[6][257];             // where each (direction, slice) run starts
    // Per direction, one bit per cell for the faces not yet merged: rows
    // along P of (size on P + 63) / 64 words, row (n, q) at planeBase[k] +
    // n * sliceStride[k] + q * rowStride[k]. Rows lie in the order the row
    // pass writes them: z major for x and y faces, slice major for z faces.
    LRV_NoInitVector<uint64_t> faceBits;
    LRV_NoInitVector<uint8_t> mine;        // BuildFacesExcept: the faces made per cell
    int64_t planeBase[6], sliceStride[6], rowStride[6];
};

QD_MeshScratch::QD_MeshScratch() : work(std::make_unique<QD_MeshWork>()) {}
QD_MeshScratch::~QD_MeshScratch() = default;

namespace {

// The model's cells in the power-of-two grids. Steps copy it into a local so
// that its fields stay in registers while they store bytes.
struct GridView {
    int s[3];
    int shift[3];
    uint8_t* colours;
    int cellMask[3];  // the grid's sizes - 1
    int rowBitsShift; // log2 of the bits per row of the visible bits: at least 6

    size_t Cell(int x, int y, int z) const
    {
        return size_t(x) << shift[0] | size_t(y) << shift[1] | size_t(z) << shift[2];
    }
    // A 256 by 256 grid in x and y: a packed voxel's low 24 bits are its cell.
    bool Full() const { return shift[1] == 8 && shift[2] == 16; }
    size_t VisibleBit(int x, int y, int z) const
    {
        return ((size_t(z) << (shift[2] - shift[1]) | size_t(y)) << rowBitsShift) + size_t(x);
    }
    bool Inside(int x, int y, int z) const
    {
        return unsigned(x) < unsigned(s[0]) && unsigned(y) < unsigned(s[1]) && unsigned(z) < unsigned(s[2]);
    }
    // 1 for a filled cell inside the size, else 0, without branches: the
    // grid's size masks keep the address inside the grid.
    uint32_t Filled(int x, int y, int z) const
    {
        const uint32_t inside = uint32_t(unsigned(x) < unsigned(s[0])) & uint32_t(unsigned(y) < unsigned(s[1])) &
                                uint32_t(unsigned(z) < unsigned(s[2]));
        return inside & uint32_t(colours[Cell(x & cellMask[0], y & cellMask[1], z & cellMask[2])] != 0);
    }
    // The exposed faces of a filled cell.
    uint32_t FaceMask(int x, int y, int z) const
    {
        return (Filled(x - 1, y, z) ^ 1) | (Filled(x + 1, y, z) ^ 1) << 1 | (Filled(x, y - 1, z) ^ 1) << 2 |
               (Filled(x, y + 1, z) ^ 1) << 3 | (Filled(x, y, z - 1) ^ 1) << 4 | (Filled(x, y, z + 1) ^ 1) << 5;
    }
    // The edges of a visible voxel drawn along each axis.
    uint16_t EdgeBits(const int p[3], uint32_t mask) const;
};

// The pass's fixed inputs, shared by the steps.
// The merge rule of one slice: for each seed (p, q), in list order, whose
// face is still open, grow along P up then down over open faces of its
// colour, then along Q row by row up then down over rows open and of that
// colour across the whole span; the rectangle's faces are closed and it is
// handed to emit. spanOpen(q, p0, p1) tells whether faces p0..p1 of row q are
// all open, closeSpan closes them.
template <class SeedAt, class Open, class SpanOpen, class CloseSpan, class Colour, class Emit>
void MergeSlice(int64_t seedCount, int sP, int sQ, SeedAt seedAt, Open open, SpanOpen spanOpen, CloseSpan closeSpan,
                Colour colour, Emit emit)
{
    for (int64_t i = 0; i < seedCount; ++i) {
        int p = 0, q = 0;
        seedAt(i, p, q);
        if (!open(p, q))
            continue;
        const uint8_t g = colour(p, q);
        int p0 = p, p1 = p;
        while (p1 + 1 < sP && open(p1 + 1, q) && colour(p1 + 1, q) == g)
            ++p1;
        while (p0 > 0 && open(p0 - 1, q) && colour(p0 - 1, q) == g)
            --p0;
        auto rowMatches = [&](int row) {
            if (!spanOpen(row, p0, p1))
                return false;
            for (int pp = p0; pp <= p1; ++pp)
                if (colour(pp, row) != g)
                    return false;
            return true;
        };
        int q0 = q, q1 = q;
        while (q1 + 1 < sQ && rowMatches(q1 + 1))
            ++q1;
        while (q0 > 0 && rowMatches(q0 - 1))
            --q0;
        for (int row = q0; row <= q1; ++row)
            closeSpan(row, p0, p1);
        emit(p0, p1, q0, q1, g);
    }
}

struct FacePass {
    QD_MeshScratch& ctx;
    QD_MeshWork& w;
    const uint32_t* list;
    int count;
    GridView grid;
    bool faces, edges;
    bool countRuns; // the filter counts the runs (QD_MeshThreadWork::runs)
    // With a taken grid (see BuildFacesExcept): in, the faces left out per
    // cell; out, with this model's exposed faces added. `mine` gets the
    // faces made per cell. Both x fastest over the size.
    uint8_t* taken;
    uint8_t* mine;

    void ClearColours(int t, int threads) const;
    void Scatter(int t, int threads) const;
    void Rows(int t, int threads) const;
    void Filter(int t, int threads) const;
    void Distribute(int t, int threads, LRV_NoInitVector<uint64_t>* edgeOut) const;
    void Merge(int t) const;
    void Expand(int t, uint64_t* out) const;
};

void FacePass::ClearColours(int t, int threads) const
{
    const size_t slab = size_t(1) << grid.shift[2];
    Range r = Share(grid.s[2], t, threads);
    if (r.end > r.begin)
        std::memset(grid.colours + size_t(r.begin) * slab, 0, size_t(r.end - r.begin) * slab);
}

void FacePass::Scatter(int t, int threads) const
{
    const GridView g = grid;
    const uint32_t* in = list;
    Range r = Share(count, t, threads);
    const uint32_t sx = uint32_t(g.s[0]), sy = uint32_t(g.s[1]), sz = uint32_t(g.s[2]);
    // Voxels outside the size (from a careless caller) are skipped; the filter
    // may index the grid by a voxel's low 24 bits when the share has none.
    uint32_t outside = 0;
    if (g.Full()) {
        for (int i = r.begin; i < r.end; ++i) {
            const uint32_t v = in[i];
            const uint32_t out =
                uint32_t((v & 0xff) >= sx) | uint32_t(((v >> 8) & 0xff) >= sy) | uint32_t(((v >> 16) & 0xff) >= sz);
            outside |= out;
            if (!out)
                g.colours[v & 0xffffffu] = uint8_t(v >> 24);
        }
    } else {
        outside = 1;
        for (int i = r.begin; i < r.end; ++i) {
            const uint32_t v = in[i];
            const int x = VoxelX(v), y = VoxelY(v), z = VoxelZ(v);
            if (g.Inside(x, y, z))
                g.colours[g.Cell(x, y, z)] = uint8_t(VoxelColour(v));
        }
    }
    w.threads[size_t(t)].direct = outside == 0;
}

// Masks, bit planes, bounds and face counts of this thread's z slabs.
void FacePass::Rows(int t, int threads) const
{
    QD_MeshThreadWork& me = w.threads[size_t(t)];
    me.any = false;
    me.lo[0] = me.lo[1] = me.lo[2] = 255;
    me.hi[0] = me.hi[1] = me.hi[2] = 0;
    const GridView g = grid;
    const bool withFaces = faces;
    const int sx = g.s[0], sy = g.s[1], sz = g.s[2];
    const int wordsX = (sx + 63) >> 6;
    uint64_t* bits = w.faceBits.data();
    uint8_t padded[256 + 2];
    uint8_t m[256 + 64];
    std::memset(m, 0, sizeof m);
    padded[0] = 0;
    padded[sx + 1] = 0;

    Range r = Share(sz, t, threads);
    for (int z = r.begin; z < r.end; ++z) {
        if (withFaces)
            std::memset(me.accumulate, 0, sizeof me.accumulate);
        for (int y = 0; y < sy; ++y) {
            const uint8_t* row = g.colours + g.Cell(0, y, z);
            const uint8_t* ym = y > 0 ? g.colours + g.Cell(0, y - 1, z) : kZeroRow;
            const uint8_t* yp = y + 1 < sy ? g.colours + g.Cell(0, y + 1, z) : kZeroRow;
            const uint8_t* zm = z > 0 ? g.colours + g.Cell(0, y, z - 1) : kZeroRow;
            const uint8_t* zp = z + 1 < sz ? g.colours + g.Cell(0, y, z + 1) : kZeroRow;
            std::memcpy(padded + 1, row, size_t(sx));
            unsigned rowAny = 0;
            for (int x = 0; x < sx; ++x) {
                const unsigned open = unsigned(padded[x] == 0) | unsigned(padded[x + 2] == 0) << 1 |
                                      unsigned(ym[x] == 0) << 2 | unsigned(yp[x] == 0) << 3 |
                                      unsigned(zm[x] == 0) << 4 | unsigned(zp[x] == 0) << 5;
                const uint8_t mask = padded[x + 1] != 0 ? uint8_t(open) : uint8_t(0);
                m[x] = mask;
                rowAny |= mask;
            }
            if (taken && rowAny) {
                const size_t at = (size_t(z) * size_t(sy) + size_t(y)) * size_t(sx);
                uint8_t* t = taken + at;
                uint8_t* made = mine + at;
                rowAny = 0;
                for (int x = 0; x < sx; ++x) {
                    const uint8_t exposed = m[x];
                    m[x] = uint8_t(exposed & ~t[x]);
                    t[x] = uint8_t(t[x] | exposed);
                    made[x] = m[x];
                    rowAny |= m[x];
                }
            }
            uint64_t* visibleRow = w.visibleBits.data() + (g.VisibleBit(0, y, z) >> 6);
            for (int word = 0; word < wordsX; ++word) {
                uint64_t b = 0;
                if (rowAny)
                    for (int j = 0; j < 8; ++j)
                        b |= GatherNonZero8(m + word * 64 + j * 8) << (8 * j);
                visibleRow[word] = b;
            }
            if (rowAny) {
                int first = 0, last = sx - 1;
                while (m[first] == 0)
                    ++first;
                while (m[last] == 0)
                    --last;
                me.any = true;
                me.lo[0] = std::min(me.lo[0], first);
                me.hi[0] = std::max(me.hi[0], last);
                me.lo[1] = std::min(me.lo[1], y);
                me.hi[1] = std::max(me.hi[1], y);
                me.lo[2] = std::min(me.lo[2], z);
                me.hi[2] = std::max(me.hi[2], z);
            }
            if (!withFaces)
                continue;
            // y and z faces: rows along x, written straight from the masks.
            const int64_t yRow = y * w.sliceStride[2] + z * w.rowStride[2];
            const int64_t zRow = z * w.sliceStride[4] + y * w.rowStride[4];
            uint64_t* wyLo = bits + w.planeBase[2] + yRow;
            uint64_t* wyHi = bits + w.planeBase[3] + yRow;
            uint64_t* wzLo = bits + w.planeBase[4] + zRow;
            uint64_t* wzHi = bits + w.planeBase[5] + zRow;
            for (int word = 0; word < wordsX; ++word) {
                uint64_t b[4] = {0, 0, 0, 0};
                if (rowAny)
                    for (int j = 0; j < 8; ++j) {
                        const uint8_t* src = m + word * 64 + j * 8;
                        for (int k = 0; k < 4; ++k)
                            b[k] |= GatherBits8(src, 2 + k) << (8 * j);
                    }
                wyLo[word] = b[0];
                wyHi[word] = b[1];
                wzLo[word] = b[2];
                wzHi[word] = b[3];
            }
            // x faces: rows along y, one bit per row of the grid.
            if (rowAny) {
                const int bit = y & 63;
                for (int x = 0; x < sx; ++x) {
                    me.accumulate[0][x] |= uint64_t(m[x] & 1) << bit;
                    me.accumulate[1][x] |= uint64_t((m[x] >> 1) & 1) << bit;
                }
            }
            if ((y & 63) == 63 || y + 1 == sy) {
                const int word = y >> 6;
                for (int k = 0; k < 2; ++k) {
                    uint64_t* out = bits + w.planeBase[k] + z * w.rowStride[k] + word;
                    const int64_t step = w.sliceStride[k];
                    for (int x = 0; x < sx; ++x)
                        out[x * step] = me.accumulate[k][x];
                }
                std::memset(me.accumulate, 0, sizeof me.accumulate);
            }
        }
    }
}

// The edges of a visible voxel drawn along each axis, four bits per axis in
// the order (+U, +W), (+U, -W), (-U, +W), (-U, -W).
uint16_t GridView::EdgeBits(const int p[3], uint32_t mask) const
{
    static constexpr int kSides[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    uint32_t out = 0;
#pragma GCC unroll 3
    for (int a = 0; a < 3; ++a) {
        const int u = a == 0 ? 1 : 0;
        const int v = a == 2 ? 1 : 2;
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            const int su = kSides[i][0], sv = kSides[i][1];
            const uint32_t fu = (mask >> (2 * u + (su > 0 ? 1 : 0))) & 1;
            const uint32_t fv = (mask >> (2 * v + (sv > 0 ? 1 : 0))) & 1;
            int d[3] = {p[0], p[1], p[2]};
            d[u] += su;
            d[v] += sv;
            const uint32_t diag = Filled(d[0], d[1], d[2]);
            // On +U: both faces exposed, or one and the diagonal cell filled.
            // On -U: both exposed and the diagonal cell empty.
            const uint32_t draw = su > 0 ? (fu & fv) | ((fu | fv) & diag) : fu & fv & (diag ^ 1);
            out |= draw << (4 * a + i);
        }
    }
    return uint16_t(out);
}

// This thread's share of the voxel list reduced to its visible entries.
void FacePass::Filter(int t, int threads) const
{
    QD_MeshThreadWork& me = w.threads[size_t(t)];
    std::memset(me.faces, 0, sizeof me.faces);
    me.edges[0] = me.edges[1] = me.edges[2] = 0;
    const GridView g = grid;
    const bool withEdges = edges;
    const uint8_t* mine = taken ? this->mine : nullptr;
    const uint32_t* in = list;
    const uint64_t* visibleBits = w.visibleBits.data();
    const bool direct = me.direct;
    Range r = Share(count, t, threads);
    uint32_t* kept = w.kept.data() + r.begin;
    // Edge bits are kept only when edges are made (the list is empty otherwise).
    uint16_t* edgeBits = withEdges ? w.edgeBits.data() + r.begin : nullptr;
    int32_t (*faceCount)[256] = me.faces;
    int64_t n = 0, edgeCount[3] = {0, 0, 0}, runs = 0;
    const bool countRuns = this->countRuns;
    for (int i = r.begin; i < r.end; ++i) {
        const uint32_t v = in[i];
        size_t bit;
        if (direct) {
            bit = v & 0xffffffu;
        } else {
            if (!g.Inside(VoxelX(v), VoxelY(v), VoxelZ(v)))
                continue;
            bit = g.VisibleBit(VoxelX(v), VoxelY(v), VoxelZ(v));
        }
        if (!((visibleBits[bit >> 6] >> (bit & 63)) & 1))
            continue;
        const int p[3] = {VoxelX(v), VoxelY(v), VoxelZ(v)};
        const uint32_t mask =
            mine ? mine[(size_t(p[2]) * size_t(g.s[1]) + size_t(p[1])) * size_t(g.s[0]) + size_t(p[0])]
                 : g.FaceMask(p[0], p[1], p[2]);
        kept[n] = (v & 0x00ffffffu) | mask << 24;
        for (int k = 0; k < 6; ++k)
            faceCount[k][p[k >> 1]] += int32_t((mask >> k) & 1);
        if (countRuns) {
            // A face continues a run when the cell before it along P has
            // its colour and the same face exposed.
            const uint8_t own = g.colours[g.Cell(p[0], p[1], p[2])];
            for (uint32_t bits = mask; bits; bits &= bits - 1) {
                const int k = std::countr_zero(bits);
                const QD_FaceAxes ax = FaceAxesOf(k);
                int q[3] = {p[0], p[1], p[2]};
                q[ax.p] -= 1;
                bool continues = q[ax.p] >= 0 && g.colours[g.Cell(q[0], q[1], q[2])] == own;
                if (continues) {
                    q[ax.n] += (k & 1) ? 1 : -1;
                    continues = g.Filled(q[0], q[1], q[2]) == 0;
                }
                runs += continues ? 0 : 1;
            }
        }
        if (withEdges) {
            const uint16_t e = g.EdgeBits(p, mask);
            edgeBits[n] = e;
            for (int a = 0; a < 3; ++a)
                edgeCount[a] += std::popcount(unsigned(e >> (4 * a)) & 15u);
        }
        ++n;
    }
    me.kept = n;
    me.runs = runs;
    for (int a = 0; a < 3; ++a)
        me.edges[a] = edgeCount[a];
}

// The share's visible entries into the visible list and the seed lists, and
// its edges into their places.
void FacePass::Distribute(int t, int threads, LRV_NoInitVector<uint64_t>* edgeOut) const
{
    QD_MeshThreadWork& me = w.threads[size_t(t)];
    Range r = Share(count, t, threads);
    const uint32_t* kept = w.kept.data() + r.begin;
    const uint16_t* edgeBits = edgeOut ? w.edgeBits.data() + r.begin : nullptr;
    const int64_t n = me.kept;
    std::memcpy(ctx.visible.data() + me.visibleAt, kept, size_t(n) * 4);
    if (faces) {
        uint32_t* out = w.seeds.data();
        for (int64_t i = 0; i < n; ++i) {
            const uint32_t e = kept[i];
            for (uint32_t bits = e >> 24; bits; bits &= bits - 1) {
                const int k = std::countr_zero(bits);
                out[me.faces[k][(e >> (8 * (k >> 1))) & 0xff]++] = e;
            }
        }
    }
    if (!edgeOut)
        return;
    uint64_t* out = edgeOut->data();
    for (int a = 0; a < 3; ++a) {
        const int u = a == 0 ? 1 : 0;
        const int v = a == 2 ? 1 : 2;
        int64_t at = me.edgeCursor[a];
        for (int64_t i = 0; i < n; ++i) {
            const unsigned bitsA = unsigned(edgeBits[i] >> (4 * a)) & 15u;
            if (!bitsA)
                continue;
            const uint32_t e = kept[i];
            const int p[3] = {VoxelX(e), VoxelY(e), VoxelZ(e)};
            for (int side = 0; side < 4; ++side) {
                if (!(bitsA & (1u << side)))
                    continue;
                int c[3] = {p[0], p[1], p[2]};
                c[u] += side < 2 ? 1 : 0;
                c[v] += (side & 1) == 0 ? 1 : 0;
                PutVertex(out + at++, PackCacheVertex(c[0], c[1], c[2], 1));
                c[a] += 1;
                PutVertex(out + at++, PackCacheVertex(c[0], c[1], c[2], 1));
            }
        }
    }
    FinishVertices();
}

// Rectangles of this thread's (direction, slice) items: for each seed in list
// order whose face is still unmerged, grow along P up then down, then along Q
// row by row up then down, over faces of the same colour.
void FacePass::Merge(int t) const
{
    QD_MeshThreadWork& me = w.threads[size_t(t)];
    LRV_NoInitVector<uint64_t>& outList = me.rectList;
    outList.clear();
    std::fill(me.rects, me.rects + 6, 0);
    const GridView g = grid;
    uint64_t* bits = w.faceBits.data();
    int item = 0;
    for (int k = 0; k < 6; ++k) {
        const QD_FaceAxes ax = FaceAxesOf(k);
        const int sN = g.s[ax.n];
        if (item + sN <= me.firstItem) {
            item += sN;
            continue;
        }
        const int sP = g.s[ax.p], sQ = g.s[ax.q];
        const int64_t rowStride = w.rowStride[k];
        const int shiftP = g.shift[ax.p], shiftQ = g.shift[ax.q];
        const int pByte = 8 * ax.p, qByte = 8 * ax.q;
        for (int n = 0; n < sN; ++n, ++item) {
            if (item < me.firstItem)
                continue;
            if (item >= me.endItem)
                return;
            uint64_t* plane = bits + w.planeBase[k] + n * w.sliceStride[k];
            const uint8_t* slice = g.colours + (size_t(n) << g.shift[ax.n]);
            auto colour = [&](int p, int q) { return slice[size_t(p) << shiftP | size_t(q) << shiftQ]; };
            auto bit = [&](int p, int q) { return (plane[q * rowStride + (p >> 6)] >> (p & 63)) & 1; };
            // Bits p0..p1 of row q all set, and optionally cleared.
            auto span = [&](int q, int p0, int p1, bool clear) {
                uint64_t* row = plane + q * rowStride;
                bool all = true;
                for (int word = p0 >> 6; word <= (p1 >> 6); ++word) {
                    const int from = std::max(p0, word * 64) - word * 64;
                    const int to = std::min(p1, word * 64 + 63) - word * 64;
                    const uint64_t want = (to == 63 ? ~0ull : ((1ull << (to + 1)) - 1)) & ~((1ull << from) - 1);
                    if (clear)
                        row[word] &= ~want;
                    else
                        all = all && (row[word] & want) == want;
                }
                return all;
            };
            const uint32_t* seeds = w.seeds.data() + w.seedStart[k][n];
            MergeSlice(
                w.seedStart[k][n + 1] - w.seedStart[k][n], sP, sQ,
                [&](int64_t i, int& p, int& q) {
                    p = int((seeds[i] >> pByte) & 0xff);
                    q = int((seeds[i] >> qByte) & 0xff);
                },
                bit, [&](int q, int p0, int p1) { return span(q, p0, p1, false); },
                [&](int q, int p0, int p1) { span(q, p0, p1, true); }, colour,
                [&](int p0, int p1, int q0, int q1, int g) {
                    outList.push_back(PackRect(k, n, p0, p1, q0, q1, g));
                    ++me.rects[k];
                });
        }
    }
}

// This thread's rectangles as four vertices each, from its output slot on.
void FacePass::Expand(int t, uint64_t* out) const
{
    const QD_MeshThreadWork& me = w.threads[size_t(t)];
    out += 4 * me.rectAt;
    for (uint64_t r : me.rectList)
        out = ExpandRect(r, out);
    FinishVertices();
}

// The partial face pass after a change inside a box: for each direction the
// slices along its normal within one cell of the box (a face there depends
// on the cell and its neighbour along the normal only) are merged again
// exactly as the whole pass merges them, from their seeds in list order, and
// spliced between the unchanged slices' rectangles.
struct SliceRemesh {
    const uint32_t* list;
    int count;
    LRV_Vec3i size;
    QD_Pow2Grid<uint8_t>& grid;
    int lo[6], hi[6]; // per direction, the inclusive slices merged again (lo > hi: none)

    uint8_t At(int x, int y, int z) const
    {
        if (unsigned(x) >= unsigned(size[0]) || unsigned(y) >= unsigned(size[1]) || unsigned(z) >= unsigned(size[2]))
            return 0;
        return grid.cells[size_t(x) | size_t(y) << grid.shiftY | size_t(z) << grid.shiftZ];
    }

    // The rectangles of every merged slice, direction by direction, slice by
    // slice; counts[SliceIndex(size, k, c)] gets each slice's number.
    void Run(std::vector<uint64_t>& rects, std::vector<int32_t>& counts)
    {
        grid.Resize(size);
        grid.Zero();
        // The cells the merged slices read: the slices and their neighbours
        // along the normal. Later entries win, as in the whole pass.
        auto wanted = [&](int k, int c) { return c >= lo[k] - 1 && c <= hi[k] + 1; };
        for (int i = 0; i < count; ++i) {
            const uint32_t v = list[i];
            const int p[3] = {VoxelX(v), VoxelY(v), VoxelZ(v)};
            if (p[0] >= size[0] || p[1] >= size[1] || p[2] >= size[2])
                continue;
            if (wanted(0, p[0]) || wanted(2, p[1]) || wanted(4, p[2]))
                grid.cells[size_t(p[0]) | size_t(p[1]) << grid.shiftY | size_t(p[2]) << grid.shiftZ] =
                    uint8_t(VoxelColour(v));
        }
        // Seeds: every listed entry whose cell is filled with face k exposed.
        std::vector<std::vector<uint32_t>> seeds(6 * 256);
        for (int i = 0; i < count; ++i) {
            const uint32_t v = list[i];
            const int p[3] = {VoxelX(v), VoxelY(v), VoxelZ(v)};
            if (p[0] >= size[0] || p[1] >= size[1] || p[2] >= size[2] || At(p[0], p[1], p[2]) == 0)
                continue;
            for (int k = 0; k < 6; ++k) {
                const int n = k >> 1;
                if (p[n] < lo[k] || p[n] > hi[k])
                    continue;
                int q[3] = {p[0], p[1], p[2]};
                q[n] += (k & 1) ? 1 : -1;
                if (At(q[0], q[1], q[2]) == 0)
                    seeds[size_t(k) * 256 + size_t(p[n])].push_back(v);
            }
        }
        std::vector<uint8_t> open;
        for (int k = 0; k < 6; ++k) {
            const QD_FaceAxes ax = FaceAxesOf(k);
            const int sP = size[ax.p], sQ = size[ax.q];
            for (int n = lo[k]; n <= hi[k]; ++n) {
                int c[3];
                c[ax.n] = n;
                auto colour = [&](int pp, int qq) {
                    c[ax.p] = pp;
                    c[ax.q] = qq;
                    return At(c[0], c[1], c[2]);
                };
                // The unmerged faces of the slice.
                open.assign(size_t(sP) * size_t(sQ), 0);
                for (uint32_t e : seeds[size_t(k) * 256 + size_t(n)])
                    open[size_t((e >> (8 * ax.q)) & 0xff) * size_t(sP) + ((e >> (8 * ax.p)) & 0xff)] = 1;
                auto bit = [&](int pp, int qq) { return open[size_t(qq) * size_t(sP) + size_t(pp)] != 0; };
                const std::vector<uint32_t>& sliceSeeds = seeds[size_t(k) * 256 + size_t(n)];
                int32_t made = 0;
                MergeSlice(
                    int64_t(sliceSeeds.size()), sP, sQ,
                    [&](int64_t i, int& p, int& q) {
                        p = int((sliceSeeds[size_t(i)] >> (8 * ax.p)) & 0xff);
                        q = int((sliceSeeds[size_t(i)] >> (8 * ax.q)) & 0xff);
                    },
                    bit,
                    [&](int q, int p0, int p1) {
                        for (int pp = p0; pp <= p1; ++pp)
                            if (!bit(pp, q))
                                return false;
                        return true;
                    },
                    [&](int q, int p0, int p1) {
                        std::fill(open.begin() + ptrdiff_t(q) * sP + p0, open.begin() + ptrdiff_t(q) * sP + p1 + 1,
                                  uint8_t(0));
                    },
                    colour,
                    [&](int p0, int p1, int q0, int q1, int g) {
                        rects.push_back(PackRect(k, n, p0, p1, q0, q1, g));
                        ++made;
                    });
                counts[size_t(SliceIndex(size, k, n))] = made;
            }
        }
    }
};

} // namespace

void QD_ShapeModel::UpdateRenderCache(QD_MeshScratch& ctx, bool withEdges)
{
    UpdateCache(ctx, withEdges, INT64_MAX);
}

bool QD_ShapeModel::UpdateFacesWithin(QD_MeshScratch& ctx, int64_t faceLimit)
{
    return UpdateCache(ctx, false, faceLimit);
}

bool QD_ShapeModel::UpdateCache(QD_MeshScratch& ctx, bool withEdges, int64_t faceLimit)
{
    // Faces given up to a renderer come back the same: no new stamp.
    const uint32_t stamp = NextFacesStamp();
    if (facesDirty && Adopted() && voxels.count > 0 && UpdateChangedSlices(ctx))
        facesDirty = 0;
    DropAdoptedFaces();
    const bool doFaces = facesDirty != 0;
    const bool doEdges = withEdges && edgesDirty != 0;
    if (!doFaces && !doEdges) {
        facesStamp = stamp;
        return true;
    }
    const int n = voxels.count;
    QD_RenderCacheParts& parts = Parts();
    if (n <= 0) {
        parts.edgeVertices.clear();
        faceVertices.clear();
        std::fill(faceOffsets, faceOffsets + 7, 0);
        parts.sliceRects.assign(size_t(SliceCount(size)), 0);
        facesDirty = edgesDirty = 0;
        facesStamp = stamp;
        DropEmptyParts();
        return true;
    }
    const bool made = RunFacePass(ctx, doFaces, doEdges, nullptr, faceVertices, faceOffsets, parts.sliceRects,
                                  doEdges ? &parts.edgeVertices : nullptr, doFaces ? faceLimit : INT64_MAX);
    DropEmptyParts();
    if (!made)
        return false;
    facesStamp = stamp;
    if (doEdges)
        edgesDirty = 0;
    if (doFaces)
        facesDirty = 0;
    return true;
}

void QD_ShapeModel::UpdateEdges(QD_MeshScratch& ctx)
{
    if (!edgesDirty)
        return;
    if (voxels.count > 0) {
        LRV_NoInitVector<uint64_t> noFaces;
        int32_t noOffsets[7];
        std::vector<int32_t> noSlices;
        RunFacePass(ctx, false, true, nullptr, noFaces, noOffsets, noSlices, &Parts().edgeVertices, INT64_MAX);
    } else if (!EdgeVertices().empty()) {
        Parts().edgeVertices.clear();
    }
    DropEmptyParts();
    edgesDirty = 0;
}

void QD_ShapeModel::BuildFacesExcept(QD_MeshScratch& ctx, uint8_t* taken, LRV_NoInitVector<uint64_t>& out,
                                     int32_t offsets[7]) const
{
    std::vector<int32_t> slices;
    if (voxels.count <= 0) {
        out.clear();
        std::fill(offsets, offsets + 7, 0);
        return;
    }
    ctx.work->mine.resize(size_t(size[0]) * size_t(size[1]) * size_t(size[2]));
    RunFacePass(ctx, true, false, taken, out, offsets, slices, nullptr, INT64_MAX);
}

bool QD_ShapeModel::RunFacePass(QD_MeshScratch& ctx, bool doFaces, bool doEdges, uint8_t* taken,
                                LRV_NoInitVector<uint64_t>& faceOut, int32_t offsets[7],
                                std::vector<int32_t>& slices, LRV_NoInitVector<uint64_t>* edgeOut,
                                int64_t faceLimit) const
{
    const int n = voxels.count;
    QD_MeshWork& w = *ctx.work;
    ctx.colourGrid.Resize(size);
    const int maxThreads = MaxThreads();
    if (int(w.threads.size()) < maxThreads)
        w.threads.resize(size_t(maxThreads));
    w.kept.resize(size_t(n));
    if (doEdges)
        w.edgeBits.resize(size_t(n));

    const GridView grid{{size[0], size[1], size[2]},
                        {0, ctx.colourGrid.shiftY, ctx.colourGrid.shiftZ},
                        ctx.colourGrid.cells.data(),
                        {ctx.colourGrid.size[0] - 1, ctx.colourGrid.size[1] - 1, ctx.colourGrid.size[2] - 1},
                        std::max(6, ctx.colourGrid.shiftY)};
    w.visibleBits.resize((size_t(1) << ctx.colourGrid.log2Size[2]) * (size_t(1) << ctx.colourGrid.log2Size[1]) *
                         size_t(std::max(1, ctx.colourGrid.size[0] >> 6)));
    FacePass pass{ctx,    w,       voxels.data, n, grid, doFaces, doEdges, doFaces && faceLimit < INT64_MAX,
                  taken, taken ? w.mine.data() : nullptr};
    if (doFaces) {
        int64_t total = 0;
        for (int k = 0; k < 6; ++k) {
            const QD_FaceAxes ax = FaceAxesOf(k);
            const int words = (size[ax.p] + 63) >> 6;
            w.planeBase[k] = total;
            if (ax.n == 2) {
                w.sliceStride[k] = int64_t(size[ax.q]) * words;
                w.rowStride[k] = words;
            } else {
                w.sliceStride[k] = words;
                w.rowStride[k] = int64_t(size[ax.n]) * words;
            }
            total += int64_t(size[ax.n]) * size[ax.q] * words;
        }
        w.faceBits.resize(size_t(total));
    }

    // Small models stay on the calling thread: waking the others costs more.
    const bool parallel = int64_t(size[0]) * size[1] * size[2] + n >= (1 << 15);
    // Set once the exposed faces are counted when they are more than faceLimit.
    bool over = false;

#pragma omp parallel if (parallel)
    {
        const int t = ThreadIndex(), threads = ThreadCount();
        pass.ClearColours(t, threads);
#pragma omp barrier
        pass.Scatter(t, threads);
#pragma omp barrier
        pass.Rows(t, threads);
        // The filter reads the visible bits and the colours, complete after the rows.
#pragma omp barrier
        pass.Filter(t, threads);
#pragma omp barrier
#pragma omp single
        {
            // Totals, output sizes and every thread's write positions.
            int64_t visibleCount = 0, edgeTotal[3] = {0, 0, 0};
            int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
            bool any = false;
            for (int i = 0; i < threads; ++i) {
                QD_MeshThreadWork& tw = w.threads[size_t(i)];
                tw.visibleAt = visibleCount;
                visibleCount += tw.kept;
                for (int a = 0; a < 3; ++a) {
                    tw.edgeCursor[a] = edgeTotal[a];
                    edgeTotal[a] += tw.edges[a];
                }
                if (tw.any) {
                    any = true;
                    for (int a = 0; a < 3; ++a) {
                        lo[a] = std::min(lo[a], tw.lo[a]);
                        hi[a] = std::max(hi[a], tw.hi[a]);
                    }
                }
            }
            ctx.bounds = any ? QD_IntBox(LRV_Vec3i(lo[0], lo[1], lo[2]), LRV_Vec3i(hi[0], hi[1], hi[2])) : QD_IntBox();
            ctx.visible.resize(size_t(visibleCount));
            if (doEdges) {
                // Two vertices per edge, all x edges first, then y, then z.
                for (int i = 0; i < threads; ++i) {
                    w.threads[size_t(i)].edgeCursor[1] += edgeTotal[0];
                    w.threads[size_t(i)].edgeCursor[2] += edgeTotal[0] + edgeTotal[1];
                    for (int a = 0; a < 3; ++a)
                        w.threads[size_t(i)].edgeCursor[a] *= 2;
                }
                edgeOut->clear();
                edgeOut->resize(size_t(2 * (edgeTotal[0] + edgeTotal[1] + edgeTotal[2])));
            }
            if (doFaces) {
                // Seed lists: direction by direction, slice by slice, within a
                // slice the threads' entries in thread order. The faces of a
                // (direction, slice) item measure its merge work.
                int64_t at = 0;
                for (int k = 0; k < 6; ++k) {
                    for (int c = 0; c < 256; ++c) {
                        w.seedStart[k][c] = at;
                        for (int i = 0; i < threads; ++i) {
                            int32_t& slot = w.threads[size_t(i)].faces[k][c];
                            const int32_t here = slot;
                            slot = int32_t(at);
                            at += here;
                        }
                    }
                    w.seedStart[k][256] = at;
                }
                int64_t runs = 0;
                for (int i = 0; i < threads; ++i)
                    runs += w.threads[size_t(i)].runs;
                over = runs > faceLimit;
                w.seeds.resize(over ? 0 : size_t(at));
                const int64_t totalFaces = at;
                auto weight = [&](int k, int c) { return w.seedStart[k][c + 1] - w.seedStart[k][c]; };
                int item = 0, owner = 0;
                int64_t seen = 0;
                w.threads[0].firstItem = 0;
                for (int k = 0; k < 6; ++k)
                    for (int c = 0; c < size[FaceAxesOf(k).n]; ++c, ++item) {
                        while (owner + 1 < threads && seen * threads >= totalFaces * (owner + 1)) {
                            w.threads[size_t(owner)].endItem = item;
                            w.threads[size_t(++owner)].firstItem = item;
                        }
                        seen += weight(k, c);
                    }
                w.threads[size_t(owner)].endItem = item;
                while (++owner < threads)
                    w.threads[size_t(owner)].firstItem = w.threads[size_t(owner)].endItem = item;
            }
        }
        // Every thread sees the same answer past the single's barrier.
        if (!over)
            pass.Distribute(t, threads, edgeOut);
        if (doFaces && !over) {
#pragma omp barrier
            pass.Merge(t);
#pragma omp barrier
#pragma omp single
            {
                int64_t at = 0, perDirection[6] = {0, 0, 0, 0, 0, 0};
                for (int i = 0; i < threads; ++i) {
                    QD_MeshThreadWork& tw = w.threads[size_t(i)];
                    tw.rectAt = at;
                    for (int k = 0; k < 6; ++k) {
                        at += tw.rects[k];
                        perDirection[k] += tw.rects[k];
                    }
                }
                offsets[0] = 0;
                for (int k = 0; k < 6; ++k)
                    offsets[k + 1] = offsets[k] + int32_t(4 * perDirection[k]);
                faceOut.clear();
                faceOut.resize(size_t(4 * at));
                slices.assign(size_t(SliceCount(size)), 0);
                int32_t sliceBase[6];
                for (int k = 0; k < 6; ++k)
                    sliceBase[k] = int32_t(SliceIndex(size, k, 0));
                for (int i = 0; i < threads; ++i)
                    for (uint64_t r : w.threads[size_t(i)].rectList)
                        ++slices[size_t(sliceBase[r & 7]) + size_t((r >> 3) & 0xff)];
            }
            pass.Expand(t, faceOut.data());
        }
    }
    return !over;
}

bool QD_ShapeModel::UpdateChangedSlices(QD_MeshScratch& ctx)
{
    const QD_AdoptedFaces& adopted = *Adopted();
    const QD_ShapeModel& source = *adopted.source;
    const std::vector<int32_t>& sourceSliceRects = adopted.sourceSliceRects;
    const QD_IntBox& facesChangedBox = adopted.changedBox;
    if (source.facesDirty || source.size != size || source.SliceRects() != sourceSliceRects ||
        size_t(source.faceOffsets[6]) != source.faceVertices.size())
        return false;
    SliceRemesh pass{voxels.data, voxels.count, size, ctx.colourGrid, {}, {}};
    for (int k = 0; k < 6; ++k) {
        const int n = k >> 1;
        pass.lo[k] = std::max(0, facesChangedBox.min[n] - 1);
        pass.hi[k] = std::min(size[n] - 1, facesChangedBox.max[n]);
    }
    std::vector<uint64_t> rects;
    std::vector<int32_t> counts = sourceSliceRects;
    pass.Run(rects, counts);

    // The new list: each direction's slices in order, the merged ones from
    // rects, the others copied from the source's list. Where each slice's
    // run starts in the source, the new list and the new rectangles:
    // Item i is slice c of direction k, at SliceIndex(size, k, c).
    const int items = SliceCount(size);
    int itemBase[7];
    for (int k = 0; k <= 6; ++k)
        itemBase[k] = SliceIndex(size, k, 0);
    auto itemOf = [&](int i, int& k, int& c) {
        k = 0;
        while (i >= itemBase[k + 1])
            ++k;
        c = i - itemBase[k];
    };
    std::vector<int64_t> from(size_t(items) + 1), to(size_t(items) + 1), made(size_t(items) + 1);
    int64_t f = 0, t = 0, m = 0;
    for (int i = 0; i < items; ++i) {
        from[size_t(i)] = f;
        to[size_t(i)] = t;
        made[size_t(i)] = m;
        int k, c;
        itemOf(i, k, c);
        const bool merged = c >= pass.lo[k] && c <= pass.hi[k];
        f += sourceSliceRects[size_t(i)];
        t += counts[size_t(i)];
        if (merged)
            m += counts[size_t(i)];
    }
    from[items] = f;
    to[items] = t;
    LRV_NoInitVector<uint64_t> out;
    out.resize(size_t(4 * t));
    const uint64_t* old = source.faceVertices.data();
    uint64_t* dst = out.data();
    // Slices are copied in parallel runs: the lists are far larger than the
    // caches for a large model.
#pragma omp parallel for schedule(dynamic, 16) if (t > (1 << 16))
    for (int i = 0; i < items; ++i) {
        int k, c;
        itemOf(i, k, c);
        uint64_t* at = dst + 4 * to[size_t(i)];
        if (c >= pass.lo[k] && c <= pass.hi[k]) {
            for (int32_t r = 0; r < counts[size_t(i)]; ++r)
                at = ExpandRect(rects[size_t(made[size_t(i)] + r)], at);
        } else {
            std::memcpy(at, old + 4 * from[size_t(i)], 4 * size_t(counts[size_t(i)]) * sizeof(uint64_t));
        }
        FinishVertices();
    }
    faceVertices.swap(out);
    faceOffsets[0] = 0;
    for (int k = 0; k < 6; ++k)
        faceOffsets[k + 1] = int32_t(4 * to[size_t(itemBase[k + 1])]);
    Parts().sliceRects.swap(counts);
    return true;
}
