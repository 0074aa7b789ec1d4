// The visible-face pass of a shape model: exposed faces, their merge into
// rectangles and the outline edges, on all of OpenMP's threads.
//
// The pass runs in one parallel region whose steps are separated by barriers;
// every step gives each thread a fixed share of the work (static schedule):
//   1. the colour grid's slabs are cleared;
//   2. the voxels are scattered into the colour grid (a share of the list);
//   3. one pass over the rows of the grid (a share of the z slabs) computes
//      each cell's exposed-face mask, the face bit planes of the six
//      directions, the bounds and the faces per slice;
//   4. the voxel list is filtered to the visible voxels in list order (a
//      share of the list, kept at the share's own start), with each visible
//      voxel's drawn edges and the counts per coordinate;
//   5. the visible entries go to the visible list and, stably sorted by x, y
//      and z, to three seed lists; the edge vertices are written in place;
//   6. the rectangles are merged: each direction owns its bit plane and each
//      slice along the direction's normal is merged on its own from its seeds
//      in list order, so a thread takes a run of (direction, slice) pairs
//      chosen to balance the faces;
//   7. the rectangles are expanded into the face vertices in place.
// Every cell, bit-plane word and output slot is written by one thread only,
// and the output does not depend on the number of threads.

#include "scene/model.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

int ThreadCount()
{
#ifdef _OPENMP
    return omp_get_num_threads();
#else
    return 1;
#endif
}

int ThreadIndex()
{
#ifdef _OPENMP
    return omp_get_thread_num();
#else
    return 0;
#endif
}

int MaxThreads()
{
#ifdef _OPENMP
    return omp_get_max_threads();
#else
    return 1;
#endif
}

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

// Normal, first and second in-plane axis of face direction k: for x faces
// (y, z), for y faces (x, z), for z faces (x, y).
struct FaceAxes {
    int n, p, q;
};
FaceAxes AxesOf(int k)
{
    const int n = k >> 1;
    return {n, n == 0 ? 1 : 0, n == 2 ? 1 : 2};
}

// A merged rectangle: direction, slice, its span on P and Q and its colour.
uint64_t PackRect(int k, int n, int p0, int p1, int q0, int q1, int g)
{
    return uint64_t(k) | uint64_t(n) << 3 | uint64_t(p0) << 11 | uint64_t(p1) << 19 | uint64_t(q0) << 27 |
           uint64_t(q1) << 35 | uint64_t(g) << 43;
}

// The low bit of each of 8 bytes (after >> shift) gathered into 8 bits.
inline uint64_t GatherBits8(const uint8_t* bytes, int shift)
{
    uint64_t v;
    std::memcpy(&v, bytes, 8);
    return (((v >> shift) & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56;
}

const uint8_t kZeroRow[256] = {};

} // namespace

// Per-thread tallies, on their own cache lines.
struct alignas(64) QD_MeshThreadWork {
    int64_t kept = 0;
    int64_t edges[3] = {0, 0, 0};
    int64_t rects[6] = {0, 0, 0, 0, 0, 0};
    int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    uint32_t faces[6][256];    // faces per direction and slice in this thread's rows
    int32_t perCoord[3][256];  // visible entries per axis and coordinate, later their write cursors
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
    LRV_NoInitVector<uint32_t> byAxis[3];  // the visible list stably sorted by x, y and z
    int64_t axisStart[3][257];             // where each coordinate's run starts in byAxis
    LRV_NoInitVector<uint64_t> faceBits;   // per direction, slice and row: faces not yet merged
    int64_t planeBase[6];
    int planeWords[6];                     // words per row
    int64_t itemWeightTotal = 0;
};

QD_MeshScratch::QD_MeshScratch() : work(std::make_unique<QD_MeshWork>()) {}
QD_MeshScratch::~QD_MeshScratch() = default;

namespace {

// The pass's fixed inputs, shared by the steps.
struct FacePass {
    QD_MeshScratch& ctx;
    QD_MeshWork& w;
    const uint32_t* list;
    int count;
    int s[3];
    int shift[3];
    uint8_t* colours;
    uint8_t* masks;
    bool faces, edges;

    size_t Cell(int x, int y, int z) const
    {
        return size_t(x) << shift[0] | size_t(y) << shift[1] | size_t(z) << shift[2];
    }
    bool Filled(int x, int y, int z) const
    {
        return unsigned(x) < unsigned(s[0]) && unsigned(y) < unsigned(s[1]) && unsigned(z) < unsigned(s[2]) &&
               colours[Cell(x, y, z)] != 0;
    }

    void ClearColours(int t, int threads) const;
    void Scatter(int t, int threads) const;
    void Rows(int t, int threads) const;
    void Filter(int t, int threads) const;
    void Distribute(int t, int threads, LRV_NoInitVector<uint64_t>* edgeOut) const;
    void Merge(int t) const;
    void Expand(int t, uint64_t* out) const;
    uint16_t EdgeBits(const int p[3], uint32_t mask) const;
};

void FacePass::ClearColours(int t, int threads) const
{
    const size_t slab = size_t(1) << shift[2];
    Range r = Share(s[2], t, threads);
    if (r.end > r.begin)
        std::memset(colours + size_t(r.begin) * slab, 0, size_t(r.end - r.begin) * slab);
}

void FacePass::Scatter(int t, int threads) const
{
    Range r = Share(count, t, threads);
    for (int i = r.begin; i < r.end; ++i) {
        const uint32_t v = list[i];
        const int x = VoxelX(v), y = VoxelY(v), z = VoxelZ(v);
        if (x < s[0] && y < s[1] && z < s[2])
            colours[Cell(x, y, z)] = uint8_t(VoxelColour(v));
    }
}

// Masks, bit planes, bounds and face counts of this thread's z slabs.
void FacePass::Rows(int t, int threads) const
{
    QD_MeshThreadWork& me = w.threads[size_t(t)];
    std::memset(me.faces, 0, sizeof me.faces);
    me.any = false;
    me.lo[0] = me.lo[1] = me.lo[2] = 255;
    me.hi[0] = me.hi[1] = me.hi[2] = 0;
    const int sx = s[0], sy = s[1], sz = s[2];
    const int wordsX = (sx + 63) >> 6, wordsY = (sy + 63) >> 6;
    uint64_t* bits = w.faceBits.data();
    uint8_t padded[256 + 2];
    uint8_t m[256 + 64];
    std::memset(m, 0, sizeof m);
    padded[0] = 0;
    padded[sx + 1] = 0;

    Range r = Share(sz, t, threads);
    for (int z = r.begin; z < r.end; ++z) {
        if (faces)
            std::memset(me.accumulate, 0, sizeof me.accumulate);
        for (int y = 0; y < sy; ++y) {
            const uint8_t* row = colours + Cell(0, y, z);
            const uint8_t* ym = y > 0 ? colours + Cell(0, y - 1, z) : kZeroRow;
            const uint8_t* yp = y + 1 < sy ? colours + Cell(0, y + 1, z) : kZeroRow;
            const uint8_t* zm = z > 0 ? colours + Cell(0, y, z - 1) : kZeroRow;
            const uint8_t* zp = z + 1 < sz ? colours + Cell(0, y, z + 1) : kZeroRow;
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
            std::memcpy(masks + Cell(0, y, z), m, size_t(sx));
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
            if (!faces)
                continue;
            // y and z faces: rows along x, written straight from the masks.
            uint64_t* wyLo = bits + w.planeBase[2] + (int64_t(y) * sz + z) * wordsX;
            uint64_t* wyHi = bits + w.planeBase[3] + (int64_t(y) * sz + z) * wordsX;
            uint64_t* wzLo = bits + w.planeBase[4] + (int64_t(z) * sy + y) * wordsX;
            uint64_t* wzHi = bits + w.planeBase[5] + (int64_t(z) * sy + y) * wordsX;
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
                me.faces[2][y] += uint32_t(std::popcount(b[0]));
                me.faces[3][y] += uint32_t(std::popcount(b[1]));
                me.faces[4][z] += uint32_t(std::popcount(b[2]));
                me.faces[5][z] += uint32_t(std::popcount(b[3]));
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
                    uint64_t* plane = bits + w.planeBase[k];
                    for (int x = 0; x < sx; ++x) {
                        const uint64_t a = me.accumulate[k][x];
                        plane[(int64_t(x) * sz + z) * wordsY + word] = a;
                        me.faces[k][x] += uint32_t(std::popcount(a));
                    }
                }
                std::memset(me.accumulate, 0, sizeof me.accumulate);
            }
        }
    }
}

// The edges of a visible voxel drawn along each axis, four bits per axis in
// the order (+U, +W), (+U, -W), (-U, +W), (-U, -W).
uint16_t FacePass::EdgeBits(const int p[3], uint32_t mask) const
{
    static const int kSides[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    uint16_t out = 0;
    for (int a = 0; a < 3; ++a) {
        const int u = a == 0 ? 1 : 0;
        const int v = a == 2 ? 1 : 2;
        const uint32_t uvBits = (3u << (2 * u)) | (3u << (2 * v));
        if (!(mask & uvBits))
            continue;
        for (int i = 0; i < 4; ++i) {
            const int su = kSides[i][0], sv = kSides[i][1];
            const bool fu = mask & (1u << (2 * u + (su > 0 ? 1 : 0)));
            const bool fv = mask & (1u << (2 * v + (sv > 0 ? 1 : 0)));
            // On +U: both faces exposed, or one and the diagonal cell filled.
            // On -U: both exposed and the diagonal cell empty.
            if (!fu && !fv)
                continue;
            if (su < 0 && !(fu && fv))
                continue;
            int d[3] = {p[0], p[1], p[2]};
            d[u] += su;
            d[v] += sv;
            const bool draw = su > 0 ? (fu && fv) || Filled(d[0], d[1], d[2]) : !Filled(d[0], d[1], d[2]);
            if (draw)
                out |= uint16_t(1u << (4 * a + i));
        }
    }
    return out;
}

// This thread's share of the voxel list reduced to its visible entries.
void FacePass::Filter(int t, int threads) const
{
    QD_MeshThreadWork& me = w.threads[size_t(t)];
    std::memset(me.perCoord, 0, sizeof me.perCoord);
    me.edges[0] = me.edges[1] = me.edges[2] = 0;
    Range r = Share(count, t, threads);
    uint32_t* kept = w.kept.data() + r.begin;
    uint16_t* edgeBits = w.edgeBits.data() + r.begin;
    int64_t n = 0;
    for (int i = r.begin; i < r.end; ++i) {
        const uint32_t v = list[i];
        const int p[3] = {VoxelX(v), VoxelY(v), VoxelZ(v)};
        if (p[0] >= s[0] || p[1] >= s[1] || p[2] >= s[2])
            continue;
        const uint32_t mask = masks[Cell(p[0], p[1], p[2])];
        if (!mask)
            continue;
        kept[n] = (v & 0x00ffffffu) | mask << 24;
        for (int a = 0; a < 3; ++a)
            ++me.perCoord[a][p[a]];
        if (edges) {
            const uint16_t e = EdgeBits(p, mask);
            edgeBits[n] = e;
            for (int a = 0; a < 3; ++a)
                me.edges[a] += std::popcount(unsigned(e >> (4 * a)) & 15u);
        }
        ++n;
    }
    me.kept = n;
}

// The share's visible entries into the visible list and the seed lists, and
// its edges into their places.
void FacePass::Distribute(int t, int threads, LRV_NoInitVector<uint64_t>* edgeOut) const
{
    QD_MeshThreadWork& me = w.threads[size_t(t)];
    Range r = Share(count, t, threads);
    const uint32_t* kept = w.kept.data() + r.begin;
    const uint16_t* edgeBits = w.edgeBits.data() + r.begin;
    const int64_t n = me.kept;
    std::memcpy(ctx.visible.data() + me.visibleAt, kept, size_t(n) * 4);
    if (faces) {
        for (int a = 0; a < 3; ++a) {
            uint32_t* out = w.byAxis[a].data();
            int32_t* cursor = me.perCoord[a];
            const int shiftA = 8 * a;
            for (int64_t i = 0; i < n; ++i) {
                const uint32_t e = kept[i];
                out[cursor[(e >> shiftA) & 0xff]++] = e;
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
                out[at++] = PackCacheVertex(c[0], c[1], c[2], 1);
                c[a] += 1;
                out[at++] = PackCacheVertex(c[0], c[1], c[2], 1);
            }
        }
    }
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
    uint64_t* bits = w.faceBits.data();
    int item = 0;
    for (int k = 0; k < 6; ++k) {
        const FaceAxes ax = AxesOf(k);
        const int sN = s[ax.n];
        if (item + sN <= me.firstItem) {
            item += sN;
            continue;
        }
        const int sP = s[ax.p], sQ = s[ax.q];
        const int words = w.planeWords[k];
        const int shiftP = shift[ax.p], shiftQ = shift[ax.q];
        const int pByte = 8 * ax.p, qByte = 8 * ax.q;
        for (int n = 0; n < sN; ++n, ++item) {
            if (item < me.firstItem)
                continue;
            if (item >= me.endItem)
                return;
            uint64_t* plane = bits + w.planeBase[k] + int64_t(n) * sQ * words;
            const uint8_t* slice = colours + (size_t(n) << shift[ax.n]);
            auto colour = [&](int p, int q) { return slice[size_t(p) << shiftP | size_t(q) << shiftQ]; };
            auto bit = [&](int p, int q) { return (plane[q * words + (p >> 6)] >> (p & 63)) & 1; };
            // Bits p0..p1 of row q all set, and optionally cleared.
            auto span = [&](int q, int p0, int p1, bool clear) {
                uint64_t* row = plane + q * words;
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
            const uint32_t* seeds = w.byAxis[ax.n].data() + w.axisStart[ax.n][n];
            const int64_t seedCount = w.axisStart[ax.n][n + 1] - w.axisStart[ax.n][n];
            for (int64_t i = 0; i < seedCount; ++i) {
                const uint32_t e = seeds[i];
                const int p = int((e >> pByte) & 0xff), q = int((e >> qByte) & 0xff);
                if (!bit(p, q))
                    continue;
                const uint8_t g = colour(p, q);
                int p0 = p, p1 = p;
                while (p1 + 1 < sP && bit(p1 + 1, q) && colour(p1 + 1, q) == g)
                    ++p1;
                while (p0 > 0 && bit(p0 - 1, q) && colour(p0 - 1, q) == g)
                    --p0;
                auto rowMatches = [&](int row) {
                    if (!span(row, p0, p1, false))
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
                    span(row, p0, p1, true);
                outList.push_back(PackRect(k, n, p0, p1, q0, q1, g));
                ++me.rects[k];
            }
        }
    }
}

// This thread's rectangles as four vertices each, from its output slot on.
void FacePass::Expand(int t, uint64_t* out) const
{
    const QD_MeshThreadWork& me = w.threads[size_t(t)];
    out += 4 * me.rectAt;
    for (uint64_t r : me.rectList) {
        const int k = int(r & 7), n = int((r >> 3) & 0xff);
        const int p0 = int((r >> 11) & 0xff), p1 = int((r >> 19) & 0xff);
        const int q0 = int((r >> 27) & 0xff), q1 = int((r >> 35) & 0xff);
        const int g = int((r >> 43) & 0xff);
        const FaceAxes ax = AxesOf(k);
        const int corners[4][2] = {{p0, q0}, {p1 + 1, q0}, {p1 + 1, q1 + 1}, {p0, q1 + 1}};
        for (const auto& pq : corners) {
            int v[3];
            v[ax.n] = n + (k & 1);
            v[ax.p] = pq[0];
            v[ax.q] = pq[1];
            *out++ = PackCacheVertex(v[0], v[1], v[2], g);
        }
    }
}

} // namespace

void QD_ShapeModel::UpdateRenderCache(QD_MeshScratch& ctx, bool withEdges)
{
    const bool doFaces = facesDirty != 0;
    const bool doEdges = withEdges && edgesDirty != 0;
    if (!doFaces && !doEdges)
        return;
    const int n = voxels.count;
    if (n <= 0) {
        edgeVertices.clear();
        faceVertices.clear();
        std::fill(faceOffsets, faceOffsets + 7, 0);
        facesDirty = edgesDirty = 0;
        return;
    }

    QD_MeshWork& w = *ctx.work;
    ctx.colourGrid.Resize(size);
    ctx.maskGrid.Resize(size);
    const int maxThreads = MaxThreads();
    if (int(w.threads.size()) < maxThreads)
        w.threads.resize(size_t(maxThreads));
    w.kept.resize(size_t(n));
    if (doEdges)
        w.edgeBits.resize(size_t(n));

    FacePass pass{ctx, w, voxels.data, n, {size[0], size[1], size[2]},
                  {0, ctx.colourGrid.shiftY, ctx.colourGrid.shiftZ}, ctx.colourGrid.cells.data(),
                  ctx.maskGrid.cells.data(), doFaces, doEdges};
    if (doFaces) {
        int64_t total = 0;
        for (int k = 0; k < 6; ++k) {
            const FaceAxes ax = AxesOf(k);
            w.planeWords[k] = (size[ax.p] + 63) >> 6;
            w.planeBase[k] = total;
            total += int64_t(size[ax.n]) * size[ax.q] * w.planeWords[k];
        }
        w.faceBits.resize(size_t(total));
    }

    // Small models stay on the calling thread: waking the others costs more.
    const bool parallel = int64_t(size[0]) * size[1] * size[2] + n >= (1 << 15);
    LRV_NoInitVector<uint64_t>* edgeOut = doEdges ? &edgeVertices : nullptr;

#pragma omp parallel if (parallel)
    {
        const int t = ThreadIndex(), threads = ThreadCount();
        pass.ClearColours(t, threads);
#pragma omp barrier
        pass.Scatter(t, threads);
#pragma omp barrier
        pass.Rows(t, threads);
        // The filter reads only masks and colours, both complete after the rows.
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
                edgeVertices.clear();
                edgeVertices.resize(size_t(2 * (edgeTotal[0] + edgeTotal[1] + edgeTotal[2])));
            }
            if (doFaces) {
                // Seed lists: per axis, coordinate runs in order, within a run
                // the threads' entries in thread order.
                for (int a = 0; a < 3; ++a) {
                    w.byAxis[a].resize(size_t(visibleCount));
                    int64_t at = 0;
                    for (int c = 0; c < 256; ++c) {
                        w.axisStart[a][c] = at;
                        for (int i = 0; i < threads; ++i) {
                            int32_t& slot = w.threads[size_t(i)].perCoord[a][c];
                            const int32_t here = slot;
                            slot = int32_t(at);
                            at += here;
                        }
                    }
                    w.axisStart[a][256] = at;
                }
                // (direction, slice) items cut into runs of about equal faces.
                int64_t totalFaces = 0;
                for (int k = 0; k < 6; ++k)
                    for (int c = 0; c < size[AxesOf(k).n]; ++c)
                        for (int i = 0; i < threads; ++i)
                            totalFaces += w.threads[size_t(i)].faces[k][c];
                int item = 0, owner = 0;
                int64_t seen = 0;
                w.threads[0].firstItem = 0;
                for (int k = 0; k < 6; ++k)
                    for (int c = 0; c < size[AxesOf(k).n]; ++c, ++item) {
                        while (owner + 1 < threads && seen * threads >= totalFaces * (owner + 1)) {
                            w.threads[size_t(owner)].endItem = item;
                            w.threads[size_t(++owner)].firstItem = item;
                        }
                        for (int i = 0; i < threads; ++i)
                            seen += w.threads[size_t(i)].faces[k][c];
                    }
                w.threads[size_t(owner)].endItem = item;
                while (++owner < threads)
                    w.threads[size_t(owner)].firstItem = w.threads[size_t(owner)].endItem = item;
            }
        }
        pass.Distribute(t, threads, edgeOut);
        if (doFaces) {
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
                faceOffsets[0] = 0;
                for (int k = 0; k < 6; ++k)
                    faceOffsets[k + 1] = faceOffsets[k] + int32_t(4 * perDirection[k]);
                faceVertices.clear();
                faceVertices.resize(size_t(4 * at));
            }
            pass.Expand(t, faceVertices.data());
        }
    }

    if (doEdges)
        edgesDirty = 0;
    if (doFaces)
        facesDirty = 0;
}
