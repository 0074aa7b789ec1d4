/*
 * Turns the boundary between empty and occupied cells into triangles in two passes. In the first,
 * each block's samples pick a table row, the row's polygons are cut into triangles, and their
 * corners pass through the vertex tables for a number within the run; Join then pairs the vertices
 * that neighbouring runs both met. NumberVertices has to come next, because FileNumber needs the
 * shared pairs and the first number of every run. The second pass reads the scratch blocks back in
 * run order and turns run numbers into file numbers, vertices first and triangles after them.
 */
#include "io/mc_plugin.h"

#include "base/parallel_pieces.h"
#include "base/path.h"
#include "base/scratch_file.h"
#include "io/export_file.h"
#include "io/mc_case_table.h"
#include "io/text_output.h"
#include "scene/palette_model.h"
#include "scene/volume.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using V3 = LRV_Vec3f;

// The result has the same bits whichever end comes first, so two polygons that walk a common side
// in opposite directions split it at the same point.
V3 Mid(const V3& a, const V3& b)
{
    return V3((a[0] + b[0]) * 0.5f, (a[1] + b[1]) * 0.5f, (a[2] + b[2]) * 0.5f);
}

bool Near(const V3& a, const V3& b, float epsilon)
{
    return std::fabs(a[0] - b[0]) < epsilon && std::fabs(a[1] - b[1]) < epsilon && std::fabs(a[2] - b[2]) < epsilon;
}

// Two pairs of points have the same midpoint when their sums agree, so callers compare sums and
// skip the halving.
V3 Sum(const V3& a, const V3& b)
{
    return V3(a[0] + b[0], a[1] + b[1], a[2] + b[2]);
}

// 2 when the side runs least along z, else 1 when more along x than y, else 0.
int LeastAxis(const V3& from, const V3& to)
{
    // From (0.5, 0, 0) to (0, 0.5, 0) only z stands still, which gives 2; from (0.5, 0, 0) to (0,
    // 0, 0.5) z ties with x, so the test below fails and dx > dy gives 1.
    const float dx = std::fabs(to[0] - from[0]), dy = std::fabs(to[1] - from[1]), dz = std::fabs(to[2] - from[2]);
    if (dz < dx && dz < dy)
        return 2;
    return dx > dy ? 1 : 0;
}

// In block coordinates, where the corners lie at 0 and 1; VertexIndex adds the block's place in
// the grid.
const V3 kBlockCentre(0.5f, 0.5f, 0.5f);

// The most runs of layers a march is cut into.
constexpr int kMostRuns = 32;


} // namespace

// The index stays -1, which marks an empty slot, so a key must be given its number before it is
// inserted.
QD_Plugin_MC::VertexSlot QD_Plugin_MC::VertexSlot::Key(const LRV_Vec3f& at, int colour)
{
    VertexSlot key;
    std::memcpy(key.bits, at.v, sizeof key.bits);
    key.colour = uint8_t(colour & 255);
    return key;
}

size_t QD_Plugin_MC::VertexSlot::Hash() const
{
    uint64_t h = (uint64_t(bits[0]) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(bits[1]) * 0xC2B2AE3D27D4EB4Full) ^
                 (uint64_t(bits[2]) * 0x165667B19E3779F9ull) ^ colour;
    // Coordinates such as 1.5f have only zeros in their low 22 bits, and an odd multiplier leaves
    // those zeros in place. The tables keep just the low bits of the hash, so the high bits must
    // be folded down or most vertices would land in the same slots.
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return size_t(h ^ (h >> 32));
}

// Probes slot after slot from the hashed one until a match or an empty slot. The search ends
// because Insert keeps at least half the slots empty.
int32_t QD_Plugin_MC::VertexTable::Find(const VertexSlot& key) const
{
    if (m_slots.empty())
        return -1;
    // The size starts at 1024 and only doubles, so it is a power of two and the mask does the work
    // of a remainder.
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = key.Hash() & mask; m_slots[slot].index >= 0; slot = (slot + 1) & mask)
        if (m_slots[slot].Matches(key))
            return m_slots[slot].index;
    return -1;
}

bool QD_Plugin_MC::VertexTable::Insert(const VertexSlot& key)
{
    // At most half the slots are filled: 1024 slots take 512 vertices, and the 513th (2 * 513 =
    // 1026) doubles the table. An empty table gets its first 1024 slots here too.
    if (2 * (m_count + 1) > m_slots.size()) {
        // Refused before anything is changed, so the vertices already held can still be found.
        if (m_slots.size() >= size_t(INT_MAX))
            return false;
        std::vector<VertexSlot> old(std::max<size_t>(1024, 2 * m_slots.size()));
        // After the swap the new slots are in place and old holds the former ones. They are
        // inserted afresh because their slots depend on the mask; the new table is then at most a
        // quarter full, so these inner calls do not grow it again.
        m_slots.swap(old);
        m_count = 0;
        for (const VertexSlot& v : old)
            if (v.index >= 0)
                Insert(v);
    }
    const size_t mask = m_slots.size() - 1;
    size_t slot = key.Hash() & mask;
    while (m_slots[slot].index >= 0)
        slot = (slot + 1) & mask;
    m_slots[slot] = key;
    ++m_count;
    return true;
}

void QD_Plugin_MC::VertexTable::Clear()
{
    // Filling costs time for every slot, used or not, so a table that is already empty is left
    // alone.
    if (m_count > 0)
        std::fill(m_slots.begin(), m_slots.end(), VertexSlot());
    m_count = 0;
}

// Compares the same four fields as Matches, so two keys of which neither is less are a match; the
// binary search in Join depends on that.
bool QD_Plugin_MC::VertexSlot::operator<(const VertexSlot& o) const
{
    if (bits[0] != o.bits[0])
        return bits[0] < o.bits[0];
    if (bits[1] != o.bits[1])
        return bits[1] < o.bits[1];
    if (bits[2] != o.bits[2])
        return bits[2] < o.bits[2];
    return colour < o.colour;
}

std::vector<QD_Plugin_MC::VertexSlot> QD_Plugin_MC::VertexTable::Sorted() const
{
    std::vector<VertexSlot> out;
    out.reserve(m_count);
    for (const VertexSlot& v : m_slots)
        if (v.index >= 0)
            out.push_back(v);
    std::sort(out.begin(), out.end());
    return out;
}

// Looks for the vertex in the tables that could hold it and numbers it only when none does. The
// tests for the planes compare floats exactly, which works because a point on a plane has an
// offset of exactly 0 or 1 in the block.
int32_t QD_Plugin_MC::Marcher::VertexIndex(const LRV_Vec3f& p, int colour)
{
    const V3 at(p[0] + m_cellOrigin[0], p[1] + m_cellOrigin[1], p[2] + m_cellOrigin[2]);
    // Positions are matched by their bits: corners computed alike in
    // neighbouring blocks are the same floats, and no two different
    // positions are ever joined.
    VertexSlot key = VertexSlot::Key(at, colour);
    // Only a vertex on the layer's lower plane can be one of the layer
    // below, and only one on the row's near side one of the row before.
    const bool bottom = at[2] == m_cellOrigin[2];
    int32_t index = bottom ? m_topBelow.Find(key) : -1;
    if (index < 0)
        index = m_row.Find(key);
    if (index < 0 && at[1] == m_cellOrigin[1])
        index = m_rowBefore.Find(key);
    if (index >= 0)
        return index;
    // The number INT_MAX itself is not given out, so m_met can never overflow. The flag ends the
    // march after the current layer.
    if (m_met == INT_MAX) {
        m_tooLarge = true;
        return -1;
    }
    key.index = m_met;
    // A new vertex on the layer's upper plane goes into two tables: m_row for the blocks nearby,
    // and m_top for the layer above, which outlives the row.
    if (!m_row.Insert(key) || (at[2] == m_cellOrigin[2] + 1.0f && !m_top.Insert(key))) {
        m_tooLarge = true;
        return -1;
    }
    if (m_firstLayer && bottom)
        m_lowest.push_back(key);
    // Positions and colours grow together, so the vertex with run number i sits at i -
    // m_blockFirst in both until the block is put aside.
    m_positions.push_back(at);
    m_colours.push_back(key.colour);
    return m_met++;
}

void QD_Plugin_MC::Marcher::EmitTriangle(int colour, const V3& a, const V3& b, const V3& c)
{
    // The corners are looked up in this order, one after another, which fixes the order in which
    // new vertices are numbered.
    const int32_t ia = VertexIndex(a, colour), ib = VertexIndex(b, colour), ic = VertexIndex(c, colour);
    // A dropped triangle may leave vertices behind that nothing uses. That does no harm, as the
    // flag makes NumberVertices refuse the whole mesh.
    if (ia < 0 || ib < 0 || ic < 0 || m_corners + 3 > INT_MAX) {
        m_tooLarge = true;
        return;
    }
    m_triangles.insert(m_triangles.end(), {ia, ib, ic});
    m_corners += 3;
}

// Cuts along the diagonal a-c; both triangles keep the winding of the quad.
void QD_Plugin_MC::Marcher::EmitQuad(int colour, const V3& a, const V3& b, const V3& c, const V3& d)
{
    EmitTriangle(colour, a, b, c);
    EmitTriangle(colour, a, c, d);
}

void QD_Plugin_MC::Marcher::EmitQuadBestDiagonal(int colour, const V3& q0, const V3& q1, const V3& q2, const V3& q3)
{
    // The first call cuts along q0-q2, the second along q1-q3, ties included. Starting from q3
    // only rotates the corners, so the winding stays.
    if (LeastAxis(q0, q1) < LeastAxis(q2, q3))
        EmitQuad(colour, q0, q1, q2, q3);
    else
        EmitQuad(colour, q3, q0, q1, q2);
}

void QD_Plugin_MC::Marcher::EmitFanSide(const V3& q, const V3& a, int ka, const V3& b, int kb)
{
    if (ka == kb) {
        EmitTriangle(ka, q, a, b);
    } else {
        // The point m becomes two vertices, one in each colour, because a vertex is shared only
        // within its colour.
        const V3 m = Mid(a, b);
        EmitTriangle(ka, q, a, m);
        EmitTriangle(kb, q, m, b);
    }
}

void QD_Plugin_MC::Marcher::EmitSplitFan(const V3& q, const V3* v, const int* k, int count, bool closed)
{
    // Four vertices have four sides when closed and three when open; the wrap to vertex 0 below
    // then never happens.
    const int sides = closed ? count : count - 1;
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % count;
        EmitFanSide(q, v[i], k[i], v[j], k[j]);
    }
}

void QD_Plugin_MC::Marcher::EmitTrianglePolygon(const V3* v, const int* k)
{
    // One colour needs no extra points. Otherwise each corner's colour covers the part of the
    // polygon around it, bounded by side midpoints and an inner point.
    if (k[0] == k[1] && k[1] == k[2]) {
        EmitTriangle(k[0], v[0], v[1], v[2]);
        return;
    }
    const V3 e1(v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]);
    const V3 e2(v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]);
    // Corners lie on multiples of 0.5, so the dot product is a multiple of 0.25 and the tolerance
    // only picks out zero. Right angles at V1 or V2 are not looked for and take the centroid
    // below.
    if (std::fabs(e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2]) < 0.001f) {
        // A right angle at V0: split from the midpoint of the long side.
        const V3 m = Mid(v[1], v[2]);
        // Only the two short sides are fanned, since m already lies on the long one. With V0 in
        // one colour and V1 and V2 in others this makes four triangles.
        EmitFanSide(m, v[0], k[0], v[1], k[1]);
        EmitFanSide(m, v[2], k[2], v[0], k[0]);
        return;
    }
    const V3 centroid((v[0][0] + v[1][0] + v[2][0]) / 3.0f, (v[0][1] + v[1][1] + v[2][1]) / 3.0f,
                      (v[0][2] + v[1][2] + v[2][2]) / 3.0f);
    EmitSplitFan(centroid, v, k, 3, true);
}

// Two neighbouring corners in one colour and two in another give a straight cut between two side
// midpoints, four triangles in all. Every other mix, such as 5, 5, 5, 7 or 5, 7, 5, 7, is fanned
// around the centroid.
void QD_Plugin_MC::Marcher::EmitQuadPolygon(const V3* v, const int* k)
{
    if (k[0] == k[1] && k[1] == k[2] && k[2] == k[3]) {
        EmitQuad(k[0], v[0], v[1], v[2], v[3]);
    } else if (k[0] == k[1] && k[2] == k[3] && k[1] != k[2] && k[3] != k[0]) {
        // The cut joins the two sides on which the colour changes, and each half starts at its own
        // pair's first corner so that the winding is kept.
        const V3 m12 = Mid(v[1], v[2]), m30 = Mid(v[3], v[0]);
        EmitQuad(k[0], v[0], v[1], m12, m30);
        EmitQuad(k[2], v[2], v[3], m30, m12);
    } else if (k[1] == k[2] && k[3] == k[0] && k[0] != k[1] && k[2] != k[3]) {
        const V3 m23 = Mid(v[2], v[3]), m01 = Mid(v[0], v[1]);
        EmitQuad(k[1], v[1], v[2], m23, m01);
        EmitQuad(k[3], v[3], v[0], m01, m23);
    } else {
        const V3 centroid((v[0][0] + v[1][0] + v[2][0] + v[3][0]) / 4.0f, (v[0][1] + v[1][1] + v[2][1] + v[3][1]) / 4.0f,
                          (v[0][2] + v[1][2] + v[2][2] + v[3][2]) / 4.0f);
        EmitSplitFan(centroid, v, k, 4, true);
    }
}

// Relies on the table starting a pentagon at the vertex across from its two-sided corners: V0 with
// its neighbours V1 and V4 is cut off as a triangle, and V1 to V4 remain as a quad.
void QD_Plugin_MC::Marcher::EmitPentagon(const V3* v, const int* k)
{
    if (k[0] == k[1] && k[1] == k[2] && k[2] == k[3] && k[3] == k[4]) {
        EmitTriangle(k[0], v[0], v[1], v[4]);
        EmitQuadBestDiagonal(k[0], v[1], v[2], v[3], v[4]);
        return;
    }
    const V3 m = Mid(v[1], v[4]);
    EmitFanSide(m, v[0], k[0], v[1], k[1]);
    EmitFanSide(m, v[4], k[4], v[0], k[0]);
    // The rest of the ring around the block centre. Its closing side V4-V1
    // is split at m whatever its colours, as the two triangles above split
    // it, so that no vertex lies on another triangle's side; when m is the
    // centre itself that side has no triangle of its own.
    EmitSplitFan(kBlockCentre, v + 1, k + 1, 4, false);
    // The midpoint of V1 and V4 is the block centre exactly when their sum is (1, 1, 1).
    if (!Near(Sum(v[1], v[4]), V3(1.0f, 1.0f, 1.0f), 0.000001f)) {
        // The ring runs from V4 back to V1, so this order keeps its winding. Each half takes the
        // colour of its end, as the triangle on the other side of it does.
        EmitTriangle(k[4], kBlockCentre, v[4], m);
        EmitTriangle(k[1], kBlockCentre, m, v[1]);
    }
}

// Mixed colours are fanned around the block centre; a single colour is cut into two quads along
// one of the three long diagonals.
void QD_Plugin_MC::Marcher::EmitHexagon(const V3* v, const int* k)
{
    if (!(k[0] == k[1] && k[1] == k[2] && k[2] == k[3] && k[3] == k[4] && k[4] == k[5])) {
        EmitSplitFan(kBlockCentre, v, k, 6, true);
        return;
    }
    int first = 0; // the quads (first .. first + 3) and (first + 3 .. first + 6), indices mod 6
    // When the diagonals V0-V3 and V1-V4 cross at their midpoints, the cut is turned according to
    // which side is level in z. Start 0 stays if V1-V2 is level, 1 is taken if V2-V3 is, and 5
    // otherwise, giving the quads 5, 0, 1, 2 and 2, 3, 4, 5.
    if (Near(Sum(v[0], v[3]), Sum(v[1], v[4]), 0.001f) && std::fabs(v[2][2] - v[1][2]) >= 0.001f)
        first = std::fabs(v[3][2] - v[2][2]) < 0.001f ? 1 : 5;
    auto at = [&](int i) -> const V3& { return v[(first + i) % 6]; };
    EmitQuadBestDiagonal(k[0], at(0), at(1), at(2), at(3));
    EmitQuadBestDiagonal(k[0], at(3), at(4), at(5), at(0));
}

void QD_Plugin_MC::Marcher::PolygoniseCell(const uint8_t samples[8])
{
    // Bit c stands for corner c: samples in corners 0 and 3 alone give 1 + 8 = row 9.
    int index = 0;
    for (int c = 0; c < 8; ++c)
        if (samples[c] != 0)
            index |= 1 << c;
    const int8_t* row = McCaseTable()[index];
    V3 v[6];
    int k[6];
    for (int i = 0; i < kMcRowLength && row[i] != 0;) {
        const int n = row[i];
        // v and k have room for six corners, so a count outside 3 to 6, or a polygon that would
        // reach past the row's end, is stepped over.
        if (n < 3 || n > 6 || i + n >= kMcRowLength) {
            i += 1 + n;
            continue;
        }
        for (int j = 0; j < n; ++j) {
            const int e = row[i + 1 + j];
            const int* m = kMcEdgeMidpoints[e];
            // The table holds doubled offsets to stay in whole numbers: (1, 0, 2) stands for (0.5,
            // 0, 1).
            v[j] = V3(float(m[0]) * 0.5f, float(m[1]) * 0.5f, float(m[2]) * 0.5f);
            // An edge in the row has one occupied and one empty corner, and the empty one is 0, so
            // the sum is simply the occupied corner's colour: 0 + 37 = 37.
            k[j] = (samples[kMcEdgeCorners[e][0]] + samples[kMcEdgeCorners[e][1]]) & 255;
        }
        switch (n) {
        case 3: EmitTrianglePolygon(v, k); break;
        case 4: EmitQuadPolygon(v, k); break;
        case 5: EmitPentagon(v, k); break;
        default: EmitHexagon(v, k); break;
        }
        i += 1 + n;
    }
}

void QD_Plugin_MC::Marcher::PutAside(Run& run, LRV_ScratchFile& scratch)
{
    if (m_positions.empty() && m_triangles.empty())
        return;
    // ExportModel works out where the colours and triangles start from this order and the vertex
    // count, so both places must change together.
    const LRV_ScratchFile::Piece pieces[3] = {{m_positions.data(), m_positions.size() * sizeof(LRV_Vec3f)},
                                              {m_colours.data(), m_colours.size()},
                                              {m_triangles.data(), m_triangles.size() * sizeof(int32_t)}};
    Block block;
    // The result is not checked here; ExportModel asks scratch.Ok() once the march is over.
    block.at = scratch.Append(pieces, 3);
    block.firstVertex = m_blockFirst;
    block.vertices = int32_t(m_positions.size());
    block.triangles = int32_t(m_triangles.size() / 3);
    run.blocks.push_back(block);
    // The next block starts at the next unused run number, so the blocks of a run cover its
    // vertices without gaps.
    m_blockFirst = m_met;
    m_positions.clear();
    m_colours.clear();
    m_triangles.clear();
}

void QD_Plugin_MC::Marcher::March(const QD_Volume& grid, Run& run, LRV_ScratchFile& scratch, size_t blockBytes)
{
    // A marcher is used for run after run, so everything the last run left must go. The vectors
    // and tables keep their room.
    m_positions.clear();
    m_colours.clear();
    m_triangles.clear();
    m_top.Clear();
    m_topBelow.Clear();
    m_lowest.clear();
    m_met = m_blockFirst = 0;
    m_corners = 0;
    m_tooLarge = false;
    const LRV_Vec3i s = grid.size;
    for (int z = run.zBegin; z < run.zEnd && !m_tooLarge; ++z) {
        // The upper plane of the layer just done becomes the lower plane of this one. In a run's
        // first layer both tables are empty, so its lowest vertices all count as new and Join
        // sorts out the shared ones later.
        std::swap(m_top, m_topBelow);
        m_top.Clear();
        // The first row swaps this table into m_rowBefore, so it must not still hold the last row
        // of the layer below.
        m_row.Clear();
        m_firstLayer = z == run.zBegin;
        for (int y = 0; y + 1 < s[1]; ++y) {
            std::swap(m_row, m_rowBefore);
            m_row.Clear();
            // The four rows of the blocks' corners, in corner order.
            const uint8_t* rows[4];
            // Row r holds corners 2r and 2r + 1. Corner 5, at offset (1, 0, 1), is thus in row 2
            // at column x + 1.
            for (int r = 0; r < 4; ++r)
                rows[r] = grid.cells.data() + grid.Index(0, y + (r & 1), z + (r >> 1));
            for (int x = 0; x + 1 < s[0]; ++x) {
                // Eight empty columns in all four rows: seven empty blocks.
                if (x + 8 <= s[0]) {
                    uint64_t any = 0;
                    for (const uint8_t* row : rows) {
                        uint64_t w;
                        std::memcpy(&w, row + x, 8);
                        any |= w;
                    }
                    if (any == 0) {
                        // With ++x the march moves on by seven. If columns 10 to 17 are empty,
                        // blocks 10 to 16 are done, and block 17 comes next because it also reads
                        // column 18.
                        x += 6;
                        continue;
                    }
                }
                uint8_t samples[8];
                bool any = false, all = true;
                for (int c = 0; c < 8; ++c) {
                    samples[c] = rows[c >> 1][x + (c & 1)];
                    any = any || samples[c] != 0;
                    all = all && samples[c] != 0;
                }
                if (!any || all)
                    continue; // rows 0 and 255 hold no polygon
                // VertexIndex and its plane tests read the origin, so it must be set before any
                // polygon is emitted.
                m_cellOrigin[0] = float(x);
                m_cellOrigin[1] = float(y);
                m_cellOrigin[2] = float(z);
                PolygoniseCell(samples);
            }
            const size_t gathered =
                m_positions.size() * (sizeof(LRV_Vec3f) + 1) + m_triangles.size() * sizeof(int32_t);
            // Tested once per row of blocks, so a scratch block can exceed blockBytes by what one
            // row adds.
            if (gathered >= blockBytes)
                PutAside(run, scratch);
        }
        // The first layer met every vertex of the run's lowest plane (none
        // were found below it); the last meets those of its highest.
        if (m_firstLayer) {
            std::sort(m_lowest.begin(), m_lowest.end());
            // Copied rather than swapped, so that m_lowest keeps its room for the marcher's next
            // run.
            run.lowest.assign(m_lowest.begin(), m_lowest.end());
            // Lowest-plane vertices all have run numbers below this, which lets FileNumber skip
            // its search for the later ones.
            run.firstLayerVertices = m_met;
            m_firstLayer = false;
        }
    }
    if (!m_tooLarge)
        run.highest = m_top.Sorted();
    // What is left since the last full block, usually less than blockBytes.
    PutAside(run, scratch);
    run.vertices = m_met;
    run.corners = m_corners;
    run.tooLarge = m_tooLarge;
}

void QD_Plugin_MC::March(const QD_Volume& grid, LRV_ScratchFile& scratch)
{
    // Runs of about equal numbers of layers, more runs than threads so that
    // the layers where the mesh is dense are shared out.
    const int layers = grid.size[2] - 1;
    // Never more runs than layers, so no run is empty and its lowest and highest planes differ.
    const int runs = std::clamp(layers, 0, kMostRuns);
    m_runs.clear();
    m_runs.resize(size_t(runs));
    for (int r = 0; r < runs; ++r) {
        // Each run ends where the next begins, and the rounding spreads the remainder: 100 layers
        // in 32 runs give run 0 layers 0 to 2 and run 31 layers 96 to 99.
        m_runs[size_t(r)].zBegin = r * layers / runs;
        m_runs[size_t(r)].zEnd = (r + 1) * layers / runs;
    }
    // One marcher per worker, not per run: no two threads share one, and its tables are reused.
    std::vector<Marcher> marchers(PieceWorkers(size_t(runs)));
    ForEachPiece(size_t(runs), [&](size_t r, unsigned worker) {
        Run& run = m_runs[r];
        marchers[worker].March(grid, run, scratch, m_blockBytes);
        // A run's planes are joined to its neighbours' as soon as both are
        // marched, so that few lists of them are held at a time.
        std::lock_guard<std::mutex> lock(m_joining);
        // Set and tested under the lock, so of two neighbouring runs the one that finishes last
        // sees the other's flag, and each pair is joined exactly once.
        run.marched = true;
        if (r == 0)
            std::vector<VertexSlot>().swap(run.lowest);
        else if (m_runs[r - 1].marched)
            Join(r);
        if (r + 1 == m_runs.size())
            std::vector<VertexSlot>().swap(run.highest);
        else if (m_runs[r + 1].marched)
            Join(r + 1);
    });
}

// Needs r >= 1, both runs marched and m_joining held, since it changes two runs.
void QD_Plugin_MC::Join(size_t r)
{
    Run& run = m_runs[r];
    Run& below = m_runs[r - 1];
    for (const VertexSlot& v : run.lowest) {
        // The highest list is sorted by key, so the first entry not below v is the only one that
        // can match it.
        const auto it = std::lower_bound(below.highest.begin(), below.highest.end(), v);
        if (it != below.highest.end() && it->Matches(v))
            run.shared.emplace_back(v.index, it->index);
    }
    // FileNumber searches these pairs by their first number, and ExportModel walks them in step
    // with the vertices.
    std::sort(run.shared.begin(), run.shared.end());
    // A swap with an empty vector gives the memory back, which clear() would not do.
    std::vector<VertexSlot>().swap(run.lowest);
    std::vector<VertexSlot>().swap(below.highest);
}

bool QD_Plugin_MC::NumberVertices()
{
    long long vertices = 0, corners = 0;
    bool tooLarge = false;
    for (Run& run : m_runs) {
        // If run 0 met 100 vertices and run 1 met 80, of which 30 are shared, run 1 adds 50,
        // starts at file number 100, and the total is 150.
        run.added = run.vertices - (long long)run.shared.size();
        run.firstNumber = vertices;
        vertices += run.added;
        corners += run.corners;
        tooLarge = tooLarge || run.tooLarge;
    }
    m_vertexCount = vertices;
    m_triangleCount = corners / 3;
    // The limit on corners is the tighter one for triangles: at most INT_MAX / 3 of them pass.
    return !tooLarge && vertices <= INT_MAX && corners <= INT_MAX;
}

int32_t QD_Plugin_MC::FileNumber(size_t r, int32_t vertex) const
{
    // Every vertex is the next of its run, but for those of the lowest plane
    // that are the run below's (all met in the first layer).
    const Run& run = m_runs[r];
    // Past the first layer every shared vertex has a smaller number, so all of them are taken off.
    size_t before = run.shared.size();
    if (vertex < run.firstLayerVertices && !run.shared.empty()) {
        // INT32_MIN sorts before any second number, so the search stops at the pair for this
        // vertex if there is one. The step down to run r - 1 happens once at most: the vertex is
        // on that run's highest plane, and its own shared ones are on its lowest.
        const auto it = std::lower_bound(run.shared.begin(), run.shared.end(), std::make_pair(vertex, INT32_MIN));
        if (it != run.shared.end() && it->first == vertex)
            return FileNumber(r - 1, it->second);
        before = size_t(it - run.shared.begin());
    }
    // With firstNumber 100 and shared vertices 0 and 2, vertex 1 becomes 100 + 1 - 1 = 100 and
    // vertex 3 becomes 100 + 3 - 2 = 101.
    return int32_t(run.firstNumber + vertex - (long long)before);
}

bool QD_Plugin_MC::ExportModel(const char* path, const char* options, const QD_PaletteModel* m,
                               const QD_Transform* transform)
{
    if (!path || !m || m->model.voxels.count == 0)
        return false;
    QD_Volume grid;
    // The empty border gives voxels at the model's edge an empty neighbour, without which the
    // surface would stay open there.
    const LRV_Vec3i offset = QD_Model::ToTrimmedVolume(m->model.voxels, grid, 1);
    // Sample coordinates: a voxel's cell index is its model coordinate plus
    // the offset, and its surface lies half a cell around that.
    PrepareExport(options, *m, transform,
                  LRV_Vec3f(float(offset[0]) - 0.5f, float(offset[1]) - 0.5f, float(offset[2]) - 0.5f));

    LRV_ScratchFile scratch;
    if (!scratch.Open(path)) {
        LogError("failed to write : %s", EscapeLineBreaks(path).c_str());
        return false;
    }
    March(grid, scratch);
    const bool numbered = NumberVertices();
    // Checked before the size, so a failed scratch file is reported as a write error even if the
    // mesh is too large as well.
    if (!scratch.Ok()) {
        std::vector<Run>().swap(m_runs);
        LogError("failed to write : %s", EscapeLineBreaks(path).c_str());
        return false;
    }
    if (!numbered) {
        std::vector<Run>().swap(m_runs);
        LogError("marching cubes mesh too large : more than %d vertices or triangles", INT_MAX);
        return false;
    }

    // The blocks in the file's order: run after run.
    std::vector<std::pair<size_t, const Block*>> blocks;
    // The list points into m_runs, which must stay unchanged until the file is written.
    for (size_t r = 0; r < m_runs.size(); ++r)
        for (const Block& b : m_runs[r].blocks)
            blocks.emplace_back(r, &b);
    const QD_PlyColourTexts palette(m->palette);
    const std::string title = GetFileTitle(m->name);
    // Parts may be written on several threads, so a failed read is noted under a lock and turned
    // into the result at the end.
    bool readBack = true;
    std::mutex failing;
    auto failed = [&] {
        std::lock_guard<std::mutex> lock(failing);
        readBack = false;
    };
    const bool ok = WriteExportFile(path, [&](FILE* file) {
        QD_TextOutput out(file);
        PrintPlyHeader(out, m_vertexCount, m_triangleCount, title.c_str());
        // A part of the file for each block: the vertices it adds, then
        // (after all of them) its triangles.
        out.WriteParts(blocks.size(), [&](QD_TextOutput& text, size_t begin, size_t end) {
            std::vector<LRV_Vec3f> positions;
            std::vector<uint8_t> colours;
            for (size_t i = begin; i < end; ++i) {
                const Run& run = m_runs[blocks[i].first];
                const Block& b = *blocks[i].second;
                positions.resize(size_t(b.vertices));
                colours.resize(size_t(b.vertices));
                if (!scratch.Read(b.at, positions.data(), positions.size() * sizeof(LRV_Vec3f)) ||
                    !scratch.Read(b.at + int64_t(positions.size() * sizeof(LRV_Vec3f)), colours.data(),
                                  colours.size())) {
                    failed();
                    return;
                }
                // The first shared vertex at or after this block's first, so that a block can be
                // written without looking at those before it.
                auto shared = std::lower_bound(run.shared.begin(), run.shared.end(),
                                               std::make_pair(b.firstVertex, INT32_MIN));
                for (int32_t k = 0; k < b.vertices; ++k) {
                    // The run below prints this vertex. A block of four from 40 with 41 and 43
                    // shared prints 40 and 42, and the printed order matches FileNumber's count.
                    if (shared != run.shared.end() && shared->first == b.firstVertex + k) {
                        ++shared;
                        continue;
                    }
                    PrintVertex(text, positions[size_t(k)], palette[colours[size_t(k)]]);
                }
            }
        }, 1);
        const bool reversed = Reversed();
        out.WriteParts(blocks.size(), [&](QD_TextOutput& text, size_t begin, size_t end) {
            std::vector<int32_t> triangles;
            for (size_t i = begin; i < end; ++i) {
                const size_t r = blocks[i].first;
                const Block& b = *blocks[i].second;
                triangles.resize(3 * size_t(b.triangles));
                // Skips the positions and the one colour byte per vertex that PutAside wrote ahead
                // of the triangles.
                const int64_t at = b.at + int64_t(b.vertices) * int64_t(sizeof(LRV_Vec3f) + 1);
                if (!scratch.Read(at, triangles.data(), triangles.size() * sizeof(int32_t))) {
                    failed();
                    return;
                }
                for (size_t t = 0; t < triangles.size(); t += 3) {
                    const int32_t* v = &triangles[t];
                    // Exchanging the outer corners turns the winding round: 4, 7, 9 is written as
                    // 9, 7, 4.
                    const int32_t a = FileNumber(r, v[reversed ? 2 : 0]), mid = FileNumber(r, v[1]);
                    const int32_t c = FileNumber(r, v[reversed ? 0 : 2]);
                    text.Text("3 ").Integer(a).Char(' ').Integer(mid).Char(' ').Integer(c).Char('\n');
                }
            }
        }, 1);
        // Text that was written without trouble still counts as a failure if a scratch block could
        // not be read, since its part is then short.
        return out.Finish() && readBack;
    });
    // The mesh is not kept between exports.
    std::vector<Run>().swap(m_runs);
    return ok;
}
