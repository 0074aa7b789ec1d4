#include "io/obj_faces.h"

#include "base/no_init_allocator.h"
#include "base/parallel_pieces.h"
#include "scene/volume.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// The most runs of layers the grid is gathered in.
constexpr int kMostRuns = 32;

struct SliceAxes {
    int b, positive, u, v;
    explicit SliceAxes(int a) : b(a / 2), positive(a % 2), u((a / 2 + 1) % 3), v((a / 2 + 2) % 3) {}

    LRV_Vec3i Cell(int slice, int column, int row) const
    {
        LRV_Vec3i p;
        p[b] = slice;
        p[u] = column;
        p[v] = row;
        return p;
    }
};

// A cell with a face towards one direction, in the slice axes of that
// direction.
struct FaceCell {
    int32_t column, row;
    uint8_t colour;
};

// The faces of one direction, slice by slice (cells[sliceStart[i]] up to
// cells[sliceStart[i + 1]] are those of slice i), each slice's by row, then
// column.
struct DirectionFaces {
    std::vector<int64_t> sliceStart;
    std::vector<FaceCell, LRV_NoInitAllocator<FaceCell>> cells;
};

// The faces of a run of layers of the grid (z from zBegin up to zEnd) in the
// order of a pass by z, y, x, and the slice of each.
struct LayerFaces {
    std::vector<FaceCell> cells[6];
    std::vector<int32_t> slices[6];
    std::vector<int64_t> perSlice[6]; // faces in each slice

    void Gather(const QD_Volume& grid, int zBegin, int zEnd)
    {
        const LRV_Vec3i s = grid.size;
        for (int z = zBegin; z < zEnd; ++z)
            for (int y = 1; y + 1 < s[1]; ++y) {
                const uint8_t* row = grid.cells.data() + grid.Index(0, y, z);
                for (int x = 1; x + 1 < s[0]; ++x) {
                    // Empty cells are passed over eight at a time.
                    uint64_t eight;
                    if (x + 9 <= s[0] && (std::memcpy(&eight, row + x, 8), eight == 0)) {
                        x += 7;
                        continue;
                    }
                    const uint8_t c = row[x];
                    if (c == 0)
                        continue;
                    const int p[3] = {x, y, z};
                    for (int a = 0; a < 6; ++a) {
                        const SliceAxes ax(a);
                        int n[3] = {x, y, z};
                        n[ax.b] += ax.positive ? 1 : -1;
                        if (grid.At(n[0], n[1], n[2]) != 0)
                            continue;
                        cells[a].push_back(FaceCell{p[ax.u], p[ax.v], c});
                        slices[a].push_back(p[ax.b]);
                    }
                }
            }
        for (int a = 0; a < 6; ++a) {
            perSlice[a].assign(size_t(s[SliceAxes(a).b]), 0);
            for (int32_t slice : slices[a])
                ++perSlice[a][size_t(slice)];
        }
    }
};

// Every face of the grid's inner cells, gathered in runs of layers on
// several threads and then put in walk order for each direction: the runs'
// faces of each slice follow one another, which for the z faces (slice, row,
// column) and the x faces (row, column within the slice) is the order of
// the pass; the y faces, whose pass went by column, are then ordered by row
// within their slice.
void GatherFaces(const QD_Volume& grid, DirectionFaces faces[6])
{
    const LRV_Vec3i s = grid.size;
    const int layers = std::max(s[2] - 2, 0);
    const int runs = std::min(layers, kMostRuns);
    std::vector<LayerFaces> gathered(static_cast<size_t>(runs));
    ForEachPiece(size_t(runs), [&](size_t r, unsigned) {
        LayerFaces run; // gathered apart and moved in whole (see SweepSlices)
        run.Gather(grid, 1 + int(r) * layers / runs, 1 + (int(r) + 1) * layers / runs);
        gathered[r] = std::move(run);
    });
    // Where each run's faces of each slice go.
    std::vector<std::vector<int64_t>> to[6];
    for (int a = 0; a < 6; ++a) {
        const int slices = s[SliceAxes(a).b];
        std::vector<int64_t>& start = faces[a].sliceStart;
        start.assign(size_t(slices) + 1, 0);
        to[a].assign(size_t(runs), std::vector<int64_t>(size_t(slices)));
        for (int i = 0; i < slices; ++i) {
            int64_t at = start[size_t(i)];
            for (int r = 0; r < runs; ++r) {
                to[a][size_t(r)][size_t(i)] = at;
                at += gathered[size_t(r)].perSlice[a][size_t(i)];
            }
            start[size_t(i) + 1] = at;
        }
        faces[a].cells.resize(size_t(start.back()));
    }
    ForEachPiece(6 * size_t(runs), [&](size_t piece, unsigned) {
        const int a = int(piece) / runs;
        const size_t r = piece % size_t(runs);
        const LayerFaces& run = gathered[r];
        std::vector<int64_t>& next = to[a][r];
        for (size_t f = 0; f < run.cells[a].size(); ++f)
            faces[a].cells[size_t(next[size_t(run.slices[a][f])]++)] = run.cells[a][f];
    });
    gathered.clear();
    // The y faces of each slice by row (x), stably.
    ForEachPiece(2 * size_t(s[1]), [&](size_t piece, unsigned) {
        DirectionFaces& d = faces[2 + piece % 2];
        const size_t slice = piece / 2;
        const int64_t first = d.sliceStart[slice], end = d.sliceStart[slice + 1];
        if (end - first < 2)
            return;
        std::vector<int64_t> rowStart(size_t(s[0]) + 1, 0);
        for (int64_t f = first; f < end; ++f)
            ++rowStart[size_t(d.cells[size_t(f)].row) + 1];
        for (int row = 0; row < s[0]; ++row)
            rowStart[size_t(row) + 1] += rowStart[size_t(row)];
        const std::vector<FaceCell> cells(d.cells.begin() + first, d.cells.begin() + end);
        for (const FaceCell& cell : cells)
            d.cells[size_t(first + rowStart[size_t(cell.row)]++)] = cell;
    });
}

// One slice of the merged walk: the face grid F (colour where the neighbour
// towards a is empty), the slice beyond it (whose cells N tell apart faces
// of one colour), and the corner points.
class MergedSlice {
public:
    MergedSlice(const QD_Volume& grid, int a)
        : m_grid(grid), m_axes(a), m_width(grid.size[m_axes.u]), m_height(grid.size[m_axes.v]),
          m_f(size_t(m_width) * size_t(m_height)), m_runEnd(m_f.size()), m_runStart(m_f.size()),
          m_rowStart(size_t(m_height) + 2), m_suffixMin(size_t(m_height) + 1), m_suffixMax(size_t(m_height) + 1)
    {
    }

    // Sets F and the corner points of slice i from its faces (by row, then
    // column). A corner point touches a face cell, so the points are looked
    // for only at the corners of the faces, row by row, left to right: row r
    // takes the columns k and k + 1 of the faces in rows r - 1 and r.
    void Build(int i, const FaceCell* faces, size_t count)
    {
        m_slice = i;
        m_faces = faces;
        m_count = count;
        for (size_t f = count; f-- > 0;) {
            const FaceCell& cell = faces[f];
            F(cell.column, cell.row) = cell.colour;
            const bool runs = f + 1 < count && faces[f + 1].row == cell.row &&
                              faces[f + 1].column == cell.column + 1 && faces[f + 1].colour == cell.colour;
            const size_t at = size_t(cell.column) + size_t(cell.row) * size_t(m_width);
            m_runEnd[at] = runs ? m_runEnd[at + 1] : cell.column + 1;
        }
        for (size_t f = 0; f < count; ++f) {
            const FaceCell& cell = faces[f];
            const bool runs = f > 0 && faces[f - 1].row == cell.row && faces[f - 1].column + 1 == cell.column &&
                              faces[f - 1].colour == cell.colour;
            const size_t at = size_t(cell.column) + size_t(cell.row) * size_t(m_width);
            m_runStart[at] = runs ? m_runStart[at - 1] : cell.column;
        }
        m_points.clear();
        if (count == 0)
            return;
        size_t below = 0, at = 0; // first face of row r - 1, of row r
        for (int r = faces[0].row; r <= faces[count - 1].row + 1; ++r) {
            while (below < count && faces[below].row < r - 1)
                ++below;
            while (at < count && faces[at].row < r)
                ++at;
            size_t a = below, b = at;
            int phaseA = 0, phaseB = 0, last = -1;
            for (;;) {
                const bool hasA = a < count && faces[a].row == r - 1, hasB = b < count && faces[b].row == r;
                if (!hasA && !hasB)
                    break;
                const int va = hasA ? faces[a].column + phaseA : INT32_MAX;
                const int vb = hasB ? faces[b].column + phaseB : INT32_MAX;
                int s = 0;
                if (va <= vb) {
                    s = va;
                    a += size_t(phaseA);
                    phaseA ^= 1;
                } else {
                    s = vb;
                    b += size_t(phaseB);
                    phaseB ^= 1;
                }
                if (s != last) {
                    last = s;
                    if (IsCorner(s, r))
                        m_points.push_back(LRV_Vec2i(s, r));
                }
            }
        }
    }

    // Empties F again.
    void Clear()
    {
        for (size_t f = 0; f < m_count; ++f)
            F(m_faces[f].column, m_faces[f].row) = 0;
    }

    const std::vector<LRV_Vec2i>& Points() const { return m_points; }
    int Direction() const { return 2 * m_axes.b + m_axes.positive; }

    // The sweep over the points in order, keeping a front of edges (p, r)
    // with the unswept faces on their left. Each point k closes the
    // triangles it sees counter-clockwise over one colour: emit(colour, k, p,
    // r) for each triangle (p, r, k); the front then runs p -> k -> r.
    //
    // Whether point k closes an edge depends on the edge and the point only,
    // so an edge is closed by the first point after it was opened that
    // passes the test of ObjTriangleColour, found when the edge is opened.
    // The front is a list whose closed edges are replaced by its last one,
    // visited in list order, as the order of the triangles follows it.
    template <typename Emit>
    bool Sweep(Emit emit)
    {
        IndexRows();
        m_edges.clear();
        m_edgePos.clear();
        m_closedBy.clear();
        m_bucketNext.clear();
        m_bucketHead.assign(m_points.size(), -1);
        for (int k = 1; k < int(m_points.size()); ++k) {
            m_added.clear();
            const LRV_Vec2i c = m_points[size_t(k)];
            m_due.clear();
            for (int id = m_bucketHead[size_t(k)]; id >= 0; id = m_bucketNext[size_t(id)])
                m_due.push_back(m_edgePos[size_t(id)]);
            std::sort(m_due.begin(), m_due.end());
            for (const size_t first : m_due)
                for (size_t e = first; e < m_edges.size() && m_closedBy[size_t(m_edges[e].id)] == k;) {
                    const FrontEdge edge = m_edges[e];
                    const int w = ObjTriangleColour(m_f, m_runEnd, m_width, c, edge.a, edge.b);
                    assert(w >= 0);
                    m_closedBy[size_t(edge.id)] = -1;
                    m_edges[e] = m_edges.back();
                    m_edgePos[size_t(m_edges[e].id)] = e;
                    m_edges.pop_back();
                    if (w <= 0)
                        continue;
                    if (!emit(w, k, edge.p, edge.r))
                        return false;
                    Toggle(k, edge.p);
                    Toggle(edge.r, k);
                }
            for (const auto& [p, r] : m_added)
                AddEdge(p, r, k);
            const LRV_Vec2i& before = m_points[size_t(k) - 1];
            const LRV_Vec2i& point = m_points[size_t(k)];
            if (before[1] == point[1] && F(before[0], point[1] - 1) == 0 && F(before[0], point[1]) != 0)
                AddEdge(k - 1, k, k);
        }
        return true;
    }

private:
    uint8_t& F(int column, int row) { return m_f[size_t(column) + size_t(row) * size_t(m_width)]; }
    // The cell beyond the face, 0 on the grid's border.
    uint8_t N(int column, int row) const
    {
        if (column <= 0 || row <= 0 || column >= m_width - 1 || row >= m_height - 1)
            return 0;
        return m_grid.Get(m_axes.Cell(m_slice + (m_axes.positive ? 1 : -1), column, row));
    }

    bool IsCorner(int s, int r)
    {
        const int c1 = F(s - 1, r - 1), c2 = F(s, r - 1), c3 = F(s - 1, r), c4 = F(s, r);
        if (c1 == c2 && c3 == c4) {
            if ((c1 == 0) == (c3 == 0))
                return false;
            if (c1 == 0)
                return N(s - 1, r - 1) != N(s, r - 1);
            return N(s - 1, r) != N(s, r);
        }
        if (c1 == c3 && c2 == c4) {
            if (c1 != 0 && c2 != 0)
                return false;
            if (c2 == 0)
                return N(s, r - 1) != N(s, r);
            return N(s - 1, r - 1) != N(s - 1, r);
        }
        return true;
    }

    // The points of each row (m_rowStart[r] up to m_rowStart[r + 1]), and
    // the least and greatest column of the points from each row on.
    void IndexRows()
    {
        std::fill(m_rowStart.begin(), m_rowStart.end(), 0);
        for (const LRV_Vec2i& point : m_points)
            ++m_rowStart[size_t(point[1]) + 1];
        for (int r = 0; r <= m_height; ++r)
            m_rowStart[size_t(r) + 1] += m_rowStart[size_t(r)];
        m_suffixMin[size_t(m_height)] = INT32_MAX;
        m_suffixMax[size_t(m_height)] = INT32_MIN;
        for (int r = m_height; r-- > 0;) {
            m_suffixMin[size_t(r)] = m_suffixMin[size_t(r) + 1];
            m_suffixMax[size_t(r)] = m_suffixMax[size_t(r) + 1];
            if (m_rowStart[size_t(r)] < m_rowStart[size_t(r) + 1]) {
                m_suffixMin[size_t(r)] = std::min(m_suffixMin[size_t(r)], m_points[size_t(m_rowStart[size_t(r)])][0]);
                m_suffixMax[size_t(r)] = std::max(m_suffixMax[size_t(r)], m_points[size_t(m_rowStart[size_t(r) + 1]) - 1][0]);
            }
        }
    }

    // The first point from number from on that closes the edge a -> b (see
    // ObjTriangleColour), -1 for none. Row by row: the columns where the
    // triangle is counter-clockwise are a half-line, those where the cells
    // beside it are of the edge's colour one interval that only narrows as
    // the rows between grow.
    int Closer(const LRV_Vec2i& a, const LRV_Vec2i& b, int from) const
    {
        const long long dx = b[0] - a[0], dy = b[1] - a[1];
        if (from >= int(m_points.size()) || (dy == 0 && dx <= 0))
            return -1;
        constexpr long long kNone = 1LL << 40;
        const int w = m_f[size_t(std::min(a[0], b[0])) + size_t(std::min(a[1], b[1])) * size_t(m_width)];
        const int rowMin = std::min(a[1], b[1]);
        const int firstRow = m_points[size_t(from)][1], lastRow = m_points.back()[1];
        // Columns c < a[0] beside every row so far: from leftEnd on; columns
        // c > b[0]: up to rightEnd.
        bool left = true, right = true;
        long long leftEnd = -kNone, rightEnd = kNone;
        auto floorDiv = [](long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
        // The half-line of counter-clockwise columns in row y.
        auto bound = [&](long long y) { return dy > 0 ? a[0] + floorDiv(dx * (y - a[1]) - 1, dy)
                                                      : a[0] - floorDiv(dx * (y - a[1]) - 1, -dy); };
        for (int y = rowMin; y <= lastRow; ++y) {
            if (y > rowMin && w != 0) {
                const int row = y - 1;
                const size_t before = size_t(a[0] - 1) + size_t(row) * size_t(m_width);
                if (left && a[0] >= 1 && m_f[before] == w)
                    leftEnd = std::max<long long>(leftEnd, m_runStart[before]);
                else
                    left = false;
                const size_t at = size_t(b[0]) + size_t(row) * size_t(m_width);
                if (right && m_f[at] == w)
                    rightEnd = std::min<long long>(rightEnd, m_runEnd[at]);
                else
                    right = false;
            }
            if (y < firstRow)
                continue;
            long long lo = left ? leftEnd : a[0];
            long long hi = right ? rightEnd : (a[0] <= b[0] ? b[0] : a[0] - 1);
            if (lo > hi || m_suffixMax[size_t(y)] < lo || m_suffixMin[size_t(y)] > hi)
                return -1;
            // The half-line moves one way only: past the columns of every
            // point still to come nor the columns of the edge's colour at
            // both ends, it never reaches them.
            if (dy > 0) {
                if (std::max<long long>(lo, m_suffixMin[size_t(y)]) > std::max(bound(y), bound(lastRow)))
                    return -1;
                hi = std::min(hi, bound(y));
            } else if (dy < 0) {
                if (std::min<long long>(hi, m_suffixMax[size_t(y)]) < std::min(bound(y), bound(lastRow)))
                    return -1;
                lo = std::max(lo, bound(y));
            } else if (dx * (y - a[1]) < 1) {
                continue;
            }
            if (lo > hi)
                continue;
            const int begin = std::max(from, m_rowStart[size_t(y)]), end = m_rowStart[size_t(y) + 1];
            int first = begin, count = end - begin;
            while (count > 0) {
                const int half = count / 2;
                if (m_points[size_t(first + half)][0] < lo) {
                    first += half + 1;
                    count -= half + 1;
                } else {
                    count = half;
                }
            }
            if (first < end && m_points[size_t(first)][0] <= hi)
                return first;
        }
        return -1;
    }

    // Opens the edge p -> r after point k, filed under the point that
    // closes it.
    void AddEdge(int p, int r, int k)
    {
        const int id = int(m_closedBy.size());
        const LRV_Vec2i& a = m_points[size_t(p)];
        const LRV_Vec2i& b = m_points[size_t(r)];
        const int closer = Closer(a, b, k + 1);
        m_closedBy.push_back(closer);
        m_edgePos.push_back(m_edges.size());
        m_bucketNext.push_back(-1);
        if (closer >= 0) {
            m_bucketNext.back() = m_bucketHead[size_t(closer)];
            m_bucketHead[size_t(closer)] = id;
        }
        m_edges.push_back(FrontEdge{p, r, id, a, b});
    }

    // Adds the edge (to, from) to the edges of this point unless (from, to)
    // is already there, which it then removes: a side two new triangles
    // share is closed.
    void Toggle(int from, int to)
    {
        for (size_t i = 0; i < m_added.size(); ++i)
            if (m_added[i].first == from && m_added[i].second == to) {
                m_added.erase(m_added.begin() + std::ptrdiff_t(i));
                return;
            }
        m_added.push_back({to, from});
    }

    const QD_Volume& m_grid;
    SliceAxes m_axes;
    int m_width, m_height;
    std::vector<uint8_t> m_f;
    std::vector<int32_t> m_runEnd; // see ObjTriangleColour
    int m_slice = 0;
    const FaceCell* m_faces = nullptr;
    size_t m_count = 0;
    std::vector<LRV_Vec2i> m_points;
    // An edge of the front by its point numbers, with their positions at
    // hand.
    struct FrontEdge {
        int p, r, id;
        LRV_Vec2i a, b;
    };
    std::vector<FrontEdge> m_edges;
    std::vector<std::pair<int, int>> m_added;
    std::vector<int32_t> m_runStart; // the column where each face's run of its colour begins
    std::vector<int> m_rowStart, m_suffixMin, m_suffixMax; // see IndexRows
    // By edge number: its place in m_edges, the point that closes it (-1 for
    // none or once closed), the next edge closed by the same point.
    std::vector<size_t> m_edgePos;
    std::vector<int> m_closedBy, m_bucketNext;
    std::vector<int> m_bucketHead; // by point: the first edge it closes
    std::vector<size_t> m_due;
};

// The corner points and triangles (colour, k, p, r; see Sweep) of one slice
// of the merged walk.
struct SweptSlice {
    std::vector<LRV_Vec2i> points;
    std::vector<std::array<int, 4>> triangles;
};

// The direction of a piece of the walk and its slice, directionStart[a]
// being the first piece of direction a.
std::pair<int, int> PiecePlace(const size_t directionStart[7], size_t piece)
{
    int a = 0;
    while (piece >= directionStart[a + 1])
        ++a;
    return {a, int(piece - directionStart[a])};
}

// Sweeps every inner slice of every direction into swept (by piece: the
// slices of each direction in turn, directionStart[a] the first of direction
// a) on several threads: a slice depends on the grid alone.
void SweepSlices(const QD_Volume& grid, const DirectionFaces faces[6], const size_t directionStart[7],
                 std::vector<SweptSlice>& swept)
{
    swept.resize(directionStart[6]);
    // Each thread keeps the slice state of the direction it last swept.
    std::vector<std::unique_ptr<MergedSlice>> workers(PieceWorkers(swept.size()));
    ForEachPiece(swept.size(), [&](size_t piece, unsigned worker) {
        const auto [a, i] = PiecePlace(directionStart, piece);
        if (i == 0 || i + 1 >= grid.size[SliceAxes(a).b])
            return; // a border slice, without faces
        const int64_t first = faces[a].sliceStart[size_t(i)];
        const size_t count = size_t(faces[a].sliceStart[size_t(i) + 1] - first);
        if (count == 0)
            return;
        std::unique_ptr<MergedSlice>& slice = workers[worker];
        if (!slice || slice->Direction() != a)
            slice = std::make_unique<MergedSlice>(grid, a);
        slice->Build(i, faces[a].cells.data() + first, count);
        if (slice->Points().size() >= 3) {
            // Gathered apart and moved in whole: the slices' lists lie side
            // by side, and threads adding to neighbouring lists would fight
            // over their cache lines.
            SweptSlice out;
            out.points = slice->Points();
            slice->Sweep([&](int colour, int k, int p, int r) {
                out.triangles.push_back({colour, k, p, r});
                return true;
            });
            swept[piece] = std::move(out);
        }
        slice->Clear();
    });
}

} // namespace

struct QD_ObjFaces::Walk {
    bool merge = false, reversed = false;
    DirectionFaces faces[6];
    size_t directionStart[7] = {}; // the first piece of each direction
    std::vector<SweptSlice> swept; // by piece, merged
    std::vector<long long> verticesBefore;

    // The direction of piece and its slice.
    std::pair<int, int> Place(size_t piece) const { return PiecePlace(directionStart, piece); }
};

QD_ObjFaces::QD_ObjFaces(const QD_Volume& grid, bool merge, bool reversed) : m_walk(std::make_unique<Walk>())
{
    Walk& w = *m_walk;
    w.merge = merge;
    w.reversed = reversed;
    GatherFaces(grid, w.faces);
    for (int a = 0; a < 6; ++a)
        w.directionStart[a + 1] = w.directionStart[a] + size_t(grid.size[SliceAxes(a).b]);
    const size_t pieces = w.directionStart[6];
    if (merge)
        SweepSlices(grid, w.faces, w.directionStart, w.swept);
    w.verticesBefore.assign(pieces + 1, 0);
    for (size_t piece = 0; piece < pieces; ++piece) {
        const auto [a, i] = w.Place(piece);
        const long long count = merge ? (long long)w.swept[piece].points.size()
                                      : 4 * (w.faces[a].sliceStart[size_t(i) + 1] - w.faces[a].sliceStart[size_t(i)]);
        w.verticesBefore[piece + 1] = w.verticesBefore[piece] + count;
    }
    // Merged, the swept slices hold all the listing reads: the face cells
    // need not stay while the file is written.
    if (merge)
        for (DirectionFaces& d : w.faces)
            d = DirectionFaces();
}

QD_ObjFaces::~QD_ObjFaces() = default;

size_t QD_ObjFaces::Pieces() const
{
    return m_walk->directionStart[6];
}

void QD_ObjFaces::Vertices(size_t piece, std::vector<LRV_Vec3i>& out) const
{
    const Walk& w = *m_walk;
    const auto [a, i] = w.Place(piece);
    const SliceAxes ax(a);
    out.clear();
    if (w.merge) {
        for (const LRV_Vec2i& point : w.swept[piece].points)
            out.push_back(ax.Cell(i + ax.positive, point[0], point[1]));
        return;
    }
    // Unmerged: one quad per face, corners P, P + e(u), P + e(u) + e(v), P + e(v).
    const DirectionFaces& faces = w.faces[a];
    for (int64_t f = faces.sliceStart[size_t(i)]; f < faces.sliceStart[size_t(i) + 1]; ++f) {
        const FaceCell& cell = faces.cells[size_t(f)];
        const LRV_Vec3i p = ax.Cell(i + ax.positive, cell.column, cell.row);
        LRV_Vec3i corner[4] = {p, p, p, p};
        corner[1][ax.u] += 1;
        corner[2][ax.u] += 1;
        corner[2][ax.v] += 1;
        corner[3][ax.v] += 1;
        out.insert(out.end(), corner, corner + 4);
    }
}

void QD_ObjFaces::Faces(size_t piece, std::vector<QD_ObjFace>& out) const
{
    const Walk& w = *m_walk;
    const auto [a, i] = w.Place(piece);
    const SliceAxes ax(a);
    const bool q = (ax.positive != 0) != w.reversed;
    out.clear();
    QD_ObjFace face;
    face.direction = uint8_t(a);
    long long n = w.verticesBefore[piece] + 1;
    if (w.merge) {
        face.count = 3;
        for (const auto& [colour, k, p, r] : w.swept[piece].triangles) {
            face.colour = uint8_t(colour);
            face.vertices[0] = q ? n + p : n + k;
            face.vertices[1] = n + r;
            face.vertices[2] = q ? n + k : n + p;
            out.push_back(face);
        }
        return;
    }
    face.count = 4;
    const DirectionFaces& faces = w.faces[a];
    for (int64_t f = faces.sliceStart[size_t(i)]; f < faces.sliceStart[size_t(i) + 1]; ++f, n += 4) {
        face.colour = faces.cells[size_t(f)].colour;
        face.vertices[0] = q ? n : n + 3;
        face.vertices[1] = q ? n + 1 : n + 2;
        face.vertices[2] = q ? n + 2 : n + 1;
        face.vertices[3] = q ? n + 3 : n;
        out.push_back(face);
    }
}

int ObjTriangleColour(const std::vector<uint8_t>& f, const std::vector<int32_t>& runEnd, int width,
                      const LRV_Vec2i& c, const LRV_Vec2i& a, const LRV_Vec2i& b)
{
    if ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) < 1)
        return -1;
    auto at = [&](int column, int row) { return f[size_t(column) + size_t(row) * size_t(width)]; };
    const int w = at(std::min(a[0], b[0]), std::min(a[1], b[1]));
    if (w == 0)
        return 0;
    const int rowMin = std::min({c[1], a[1], b[1]}), rowEnd = std::max({c[1], a[1], b[1]});
    int columnMin = 0, columnEnd = 0;
    if (c[0] < a[0]) {
        columnMin = c[0];
        columnEnd = a[0];
    } else if (b[0] < c[0]) {
        columnMin = b[0];
        columnEnd = c[0];
    }
    if (columnMin < columnEnd)
        for (int row = rowMin; row < rowEnd; ++row) {
            const size_t cell = size_t(columnMin) + size_t(row) * size_t(width);
            if (f[cell] != w || runEnd[cell] < columnEnd)
                return -1;
        }
    return w;
}
