#include "io/obj_faces.h"

#include "scene/volume.h"

#include <algorithm>
#include <utility>

namespace {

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

// Unmerged: one quad per face, corners P, P + e(u), P + e(u) + e(v), P + e(v).
bool WalkQuads(const QD_Volume& grid, int a, bool reversed, long long& next, QD_ObjFaceSink& sink)
{
    const SliceAxes ax(a);
    const int step = ax.positive ? 1 : -1;
    const bool q = (ax.positive != 0) != reversed;
    for (int i = 1; i <= grid.size[ax.b] - 2; ++i)
        for (int j = 1; j <= grid.size[ax.v] - 2; ++j)
            for (int k = 1; k <= grid.size[ax.u] - 2; ++k) {
                const LRV_Vec3i cell = ax.Cell(i, k, j);
                const int c = grid.Get(cell);
                if (c == 0 || grid.Get(ax.Cell(i + step, k, j)) != 0)
                    continue;
                const LRV_Vec3i p = ax.Cell(i + ax.positive, k, j);
                LRV_Vec3i corner[4] = {p, p, p, p};
                corner[1][ax.u] += 1;
                corner[2][ax.u] += 1;
                corner[2][ax.v] += 1;
                corner[3][ax.v] += 1;
                for (const LRV_Vec3i& x : corner)
                    if (!sink.Vertex(x))
                        return false;
                const long long n = next;
                const long long quad[4] = {q ? n : n + 3, q ? n + 1 : n + 2, q ? n + 2 : n + 1, q ? n + 3 : n};
                if (!sink.Face(a, c, 4, quad))
                    return false;
                next += 4;
            }
    return true;
}

// One slice of the merged walk: the face grid F (colour where the neighbour
// towards a is empty), the neighbour grid N, and the corner points.
class MergedSlice {
public:
    MergedSlice(const QD_Volume& grid, int a)
        : m_grid(grid), m_axes(a), m_width(grid.size[m_axes.u]), m_height(grid.size[m_axes.v]),
          m_f(size_t(m_width) * size_t(m_height)), m_n(m_f.size())
    {
    }

    // Fills F, N and the corner points of slice i.
    void Build(int i)
    {
        std::fill(m_f.begin(), m_f.end(), 0);
        std::fill(m_n.begin(), m_n.end(), 0);
        const int step = m_axes.positive ? 1 : -1;
        for (int j = 1; j <= m_height - 2; ++j)
            for (int k = 1; k <= m_width - 2; ++k) {
                const uint8_t n = m_grid.Get(m_axes.Cell(i + step, k, j));
                N(k, j) = n;
                if (n == 0)
                    F(k, j) = m_grid.Get(m_axes.Cell(i, k, j));
            }
        m_points.clear();
        for (int r = 1; r <= m_height - 1; ++r)
            for (int s = 1; s <= m_width - 1; ++s)
                if (IsCorner(s, r))
                    m_points.push_back(LRV_Vec2i(s, r));
    }

    const std::vector<LRV_Vec2i>& Points() const { return m_points; }

    // The sweep over the points in order, keeping a front of edges (p, r)
    // with the unswept faces on their left. Each point k closes the
    // triangles it sees counter-clockwise over one colour: emit(colour, k, p,
    // r) for each triangle (p, r, k); the front then runs p -> k -> r.
    template <typename Emit>
    bool Sweep(Emit emit)
    {
        m_edges.clear();
        for (int k = 1; k < int(m_points.size()); ++k) {
            m_added.clear();
            for (size_t e = 0; e < m_edges.size();) {
                const auto [p, r] = m_edges[e];
                const int w = ObjTriangleColour(m_f, m_width, m_points[size_t(k)], m_points[size_t(p)],
                                                m_points[size_t(r)]);
                if (w < 0) {
                    ++e;
                    continue;
                }
                m_edges[e] = m_edges.back();
                m_edges.pop_back();
                if (w == 0)
                    continue;
                if (!emit(w, k, p, r))
                    return false;
                Toggle(k, p);
                Toggle(r, k);
            }
            m_edges.insert(m_edges.end(), m_added.begin(), m_added.end());
            const LRV_Vec2i& before = m_points[size_t(k) - 1];
            const LRV_Vec2i& point = m_points[size_t(k)];
            if (before[1] == point[1] && F(before[0], point[1] - 1) == 0 && F(before[0], point[1]) != 0)
                m_edges.push_back({k - 1, k});
        }
        return true;
    }

private:
    uint8_t& F(int column, int row) { return m_f[size_t(column) + size_t(row) * size_t(m_width)]; }
    uint8_t& N(int column, int row) { return m_n[size_t(column) + size_t(row) * size_t(m_width)]; }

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
    std::vector<uint8_t> m_f, m_n;
    std::vector<LRV_Vec2i> m_points;
    std::vector<std::pair<int, int>> m_edges, m_added;
};

bool WalkMerged(const QD_Volume& grid, int a, bool reversed, long long& next, QD_ObjFaceSink& sink)
{
    const SliceAxes ax(a);
    const bool q = (ax.positive != 0) != reversed;
    MergedSlice slice(grid, a);
    for (int i = 1; i <= grid.size[ax.b] - 2; ++i) {
        slice.Build(i);
        const auto& points = slice.Points();
        if (points.size() < 3)
            continue;
        const long long n = next;
        for (const LRV_Vec2i& point : points)
            if (!sink.Vertex(ax.Cell(i + ax.positive, point[0], point[1])))
                return false;
        const bool ok = slice.Sweep([&](int colour, int k, int p, int r) {
            const long long tri[3] = {q ? n + p : n + k, n + r, q ? n + k : n + p};
            return sink.Face(a, colour, 3, tri);
        });
        if (!ok)
            return false;
        next += (long long)points.size();
    }
    return true;
}

} // namespace

int ObjTriangleColour(const std::vector<uint8_t>& f, int width, const LRV_Vec2i& c, const LRV_Vec2i& a,
                      const LRV_Vec2i& b)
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
    for (int row = rowMin; row < rowEnd; ++row)
        for (int column = columnMin; column < columnEnd; ++column)
            if (at(column, row) != w)
                return -1;
    return w;
}

bool WalkObjFaces(const QD_Volume& grid, bool merge, bool reversed, QD_ObjFaceSink& sink)
{
    long long next = 1;
    for (int a = 0; a < 6; ++a) {
        const bool ok = merge ? WalkMerged(grid, a, reversed, next, sink) : WalkQuads(grid, a, reversed, next, sink);
        if (!ok)
            return false;
    }
    return true;
}
