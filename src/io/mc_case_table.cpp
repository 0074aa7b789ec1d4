#include "io/mc_case_table.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

const int kMcEdgeCorners[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {4, 6},
                                   {1, 3}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

const int kMcEdgeMidpoints[12][3] = {{1, 0, 0}, {1, 2, 0}, {1, 0, 2}, {1, 2, 2}, {0, 1, 0}, {0, 1, 2},
                                     {2, 1, 0}, {2, 1, 2}, {0, 0, 1}, {2, 0, 1}, {0, 2, 1}, {2, 2, 1}};

const QD_McListedRow kMcListedRows[16] = {
    {1, {3, 0, 4, 8, 0}},
    {2, {3, 6, 0, 9, 0}},
    {3, {4, 4, 8, 9, 6, 0}},
    {6, {3, 1, 10, 4, 3, 0, 9, 6, 0}},
    {7, {5, 8, 9, 6, 1, 10, 0}},
    {12, {4, 10, 4, 6, 11, 0}},
    {15, {4, 8, 9, 11, 10, 0}},
    {16, {3, 2, 8, 5, 0}},
    {23, {6, 1, 10, 5, 2, 9, 6, 0}},
    {27, {5, 9, 11, 1, 4, 2, 3, 5, 2, 4, 0}},
    {48, {4, 8, 5, 7, 9, 0}},
    {60, {4, 8, 5, 7, 9, 4, 10, 4, 6, 11, 0}},
    {61, {3, 9, 0, 7, 3, 7, 0, 5, 3, 5, 0, 10, 3, 10, 0, 11, 3, 0, 6, 11, 0}},
    {126, {3, 0, 8, 4, 3, 3, 7, 11, 0}},
    {128, {3, 7, 3, 11, 0}},
    {254, {3, 0, 8, 4, 0}},
};

namespace {

int CornerCoord(int corner, int axis)
{
    return (corner >> axis) & 1;
}

int EdgeOf(int a, int b)
{
    for (int e = 0; e < 12; ++e)
        if ((kMcEdgeCorners[e][0] == a && kMcEdgeCorners[e][1] == b) ||
            (kMcEdgeCorners[e][0] == b && kMcEdgeCorners[e][1] == a))
            return e;
    return -1;
}

bool Occupied(int row, int corner)
{
    return ((row >> corner) & 1) != 0;
}

// The occupied and the empty corner of an edge the surface crosses.
int OccupiedCorner(int row, int e)
{
    return Occupied(row, kMcEdgeCorners[e][0]) ? kMcEdgeCorners[e][0] : kMcEdgeCorners[e][1];
}
int EmptyCorner(int row, int e)
{
    return Occupied(row, kMcEdgeCorners[e][0]) ? kMcEdgeCorners[e][1] : kMcEdgeCorners[e][0];
}

// The surface's loops: on every block face, segments between the midpoints
// of the crossed edges (cutting off the occupied corners where two of them
// are diagonal, in every row, so that neighbouring blocks agree on the face
// they share), directed so that the occupied side lies on the right seen from
// outside the block; then chained.
std::vector<std::vector<int>> TraceLoops(int row)
{
    int next[12];
    std::fill(next, next + 12, -1);
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // The face's corners in turn around it.
            int ring[4];
            static const int kRingUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int i = 0; i < 4; ++i)
                ring[i] = (side << axis) | (kRingUV[i][0] << u) | (kRingUV[i][1] << v);
            int crossed[4], count = 0;
            for (int i = 0; i < 4; ++i)
                if (Occupied(row, ring[i]) != Occupied(row, ring[(i + 1) % 4]))
                    crossed[count++] = i; // side i joins ring[i] and ring[i + 1]
            int segments[2][2], segmentCount = 0;
            if (count == 2) {
                segments[segmentCount][0] = crossed[0];
                segments[segmentCount++][1] = crossed[1];
            } else if (count == 4) {
                // Corner ring[i] lies between sides i - 1 and i.
                for (int i = 0; i < 4; ++i)
                    if (Occupied(row, ring[i])) {
                        segments[segmentCount][0] = (i + 3) % 4;
                        segments[segmentCount++][1] = i;
                    }
            }
            for (int k = 0; k < segmentCount; ++k) {
                const int ea = EdgeOf(ring[segments[k][0]], ring[(segments[k][0] + 1) % 4]);
                const int eb = EdgeOf(ring[segments[k][1]], ring[(segments[k][1] + 1) % 4]);
                // Doubled coordinates keep everything integral.
                int d[3], o[3], n[3] = {0, 0, 0};
                const int occupied = OccupiedCorner(row, ea);
                for (int c = 0; c < 3; ++c) {
                    d[c] = kMcEdgeMidpoints[eb][c] - kMcEdgeMidpoints[ea][c];
                    o[c] = 2 * CornerCoord(occupied, c) - kMcEdgeMidpoints[ea][c];
                }
                n[axis] = side ? 1 : -1;
                const int cross[3] = {d[1] * o[2] - d[2] * o[1], d[2] * o[0] - d[0] * o[2], d[0] * o[1] - d[1] * o[0]};
                const int s = cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2];
                if (s < 0)
                    next[ea] = eb;
                else
                    next[eb] = ea;
            }
        }

    std::vector<std::vector<int>> loops;
    bool seen[12] = {};
    for (int e = 0; e < 12; ++e) {
        if (next[e] < 0 || seen[e])
            continue;
        std::vector<int> loop;
        for (int x = e; x >= 0 && !seen[x]; x = next[x]) {
            seen[x] = true;
            loop.push_back(x);
        }
        loops.push_back(loop);
    }
    return loops;
}

// The loop turned to start at index i.
std::vector<int> StartAt(const std::vector<int>& loop, size_t i)
{
    std::vector<int> out(loop.begin() + std::ptrdiff_t(i), loop.end());
    out.insert(out.end(), loop.begin(), loop.begin() + std::ptrdiff_t(i));
    return out;
}

size_t LowestEdge(const std::vector<int>& loop)
{
    return size_t(std::min_element(loop.begin(), loop.end()) - loop.begin());
}

int CountOccupied(int row)
{
    int n = 0;
    for (int k = 0; k < 8; ++k)
        n += Occupied(row, k) ? 1 : 0;
    return n;
}

// Four occupied corners around one of them: the six-edge loop that stays whole.
bool IsTripod(int row)
{
    for (int k = 0; k < 8; ++k)
        if (Occupied(row, k) && Occupied(row, k ^ 1) && Occupied(row, k ^ 2) && Occupied(row, k ^ 4))
            return true;
    return false;
}

class RowWriter {
public:
    explicit RowWriter(int8_t* row) : m_row(row) {}
    void Polygon(const std::vector<int>& edges)
    {
        m_row[m_used++] = int8_t(edges.size());
        for (int e : edges)
            m_row[m_used++] = int8_t(e);
    }
    void Close() { m_row[m_used] = 0; }

private:
    int8_t* m_row;
    int m_used = 0;
};

void BuildRow(int row, int8_t* out)
{
    RowWriter writer(out);
    for (const std::vector<int>& loop : TraceLoops(row)) {
        const size_t n = loop.size();
        if (n == 5) {
            // Start at the vertex whose occupied and empty corners no other
            // vertex shares: the triangle V0 V1 V4 then spans the loop's
            // two two-sided corners.
            size_t start = LowestEdge(loop);
            for (size_t i = 0; i < n; ++i) {
                int sameOccupied = 0, sameEmpty = 0;
                for (int e : loop) {
                    sameOccupied += OccupiedCorner(row, e) == OccupiedCorner(row, loop[i]) ? 1 : 0;
                    sameEmpty += EmptyCorner(row, e) == EmptyCorner(row, loop[i]) ? 1 : 0;
                }
                if (sameOccupied == 1 && sameEmpty == 1)
                    start = i;
            }
            writer.Polygon(StartAt(loop, start));
        } else if (n == 6 && CountOccupied(row) == 4 && !IsTripod(row)) {
            // A chain of four corners: cut off the first vertex of the end
            // corner with the higher number as a triangle.
            size_t cut = 0;
            int best = -1;
            for (size_t i = 0; i < n; ++i) {
                const int corner = OccupiedCorner(row, loop[i]);
                if (corner == OccupiedCorner(row, loop[(i + 1) % n]) && corner > best) {
                    best = corner;
                    cut = i;
                }
            }
            const std::vector<int> ring = StartAt(loop, cut);
            writer.Polygon({ring[2], ring[3], ring[4], ring[5], ring[1]});
            writer.Polygon({ring[0], ring[1], ring[5]});
        } else if (n == 7) {
            // Fan from the vertex whose neighbours share its empty corner.
            size_t fan = 0;
            for (size_t i = 0; i < n; ++i) {
                const int corner = EmptyCorner(row, loop[i]);
                if (EmptyCorner(row, loop[(i + n - 1) % n]) == corner && EmptyCorner(row, loop[(i + 1) % n]) == corner)
                    fan = i;
            }
            const std::vector<int> ring = StartAt(loop, fan);
            for (size_t i = 1; i + 1 < n; ++i)
                writer.Polygon({ring[0], ring[i], ring[i + 1]});
        } else {
            writer.Polygon(StartAt(loop, LowestEdge(loop)));
        }
    }
    writer.Close();
}

struct CaseTable {
    int8_t rows[256][kMcRowLength] = {};

    CaseTable()
    {
        for (int r = 0; r < 256; ++r)
            BuildRow(r, rows[r]);
        for (const QD_McListedRow& listed : kMcListedRows)
            std::copy_n(listed.polygons, kMcRowLength, rows[listed.row]);
    }
};

} // namespace

const int8_t (&McCaseTable())[256][kMcRowLength]
{
    static const CaseTable table;
    return table.rows;
}
