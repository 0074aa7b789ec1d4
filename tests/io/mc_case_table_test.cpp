// The marching-cubes case table, checked row by row against the rules it is
// built from, independently of how it was built.
#include "io/mc_case_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using Polygon = std::vector<int>;

std::vector<Polygon> Polygons(int row)
{
    const int8_t* r = McCaseTable()[row];
    std::vector<Polygon> out;
    for (int i = 0; i < kMcRowLength && r[i] != 0; i += 1 + r[i]) {
        EXPECT_GE(r[i], 3) << "row " << row;
        EXPECT_LE(r[i], 6) << "row " << row;
        EXPECT_LT(i + r[i], kMcRowLength) << "row " << row;
        out.emplace_back(r + i + 1, r + i + 1 + r[i]);
    }
    return out;
}

bool Occupied(int row, int corner)
{
    return ((row >> corner) & 1) != 0;
}

bool Crossed(int row, int e)
{
    return Occupied(row, kMcEdgeCorners[e][0]) != Occupied(row, kMcEdgeCorners[e][1]);
}

int OccupiedCorner(int row, int e)
{
    return Occupied(row, kMcEdgeCorners[e][0]) ? kMcEdgeCorners[e][0] : kMcEdgeCorners[e][1];
}

int EmptyCorner(int row, int e)
{
    return Occupied(row, kMcEdgeCorners[e][0]) ? kMcEdgeCorners[e][1] : kMcEdgeCorners[e][0];
}

// Block faces are numbered 2 x axis + side.
bool OnFace(int e, int face)
{
    const int axis = face / 2, side = face % 2;
    return ((kMcEdgeCorners[e][0] >> axis) & 1) == side && ((kMcEdgeCorners[e][1] >> axis) & 1) == side;
}

// The block face both edges lie on, or -1.
int SharedFace(int ea, int eb)
{
    for (int face = 0; face < 6; ++face)
        if (OnFace(ea, face) && OnFace(eb, face))
            return face;
    return -1;
}

// The corner both edges touch, or -1.
int CommonCorner(int ea, int eb)
{
    for (int a : kMcEdgeCorners[ea])
        for (int b : kMcEdgeCorners[eb])
            if (a == b)
                return a;
    return -1;
}

// Doubled midpoint coordinates.
std::vector<double> Mid(int e)
{
    return {double(kMcEdgeMidpoints[e][0]), double(kMcEdgeMidpoints[e][1]), double(kMcEdgeMidpoints[e][2])};
}

// Newell normal of a polygon . the sum over its vertices of the direction
// from the occupied to the empty corner: positive when it faces away from
// the occupied corners.
double FacingSign(int row, const Polygon& p)
{
    double n[3] = {0, 0, 0};
    for (size_t i = 0; i < p.size(); ++i) {
        const auto a = Mid(p[i]), b = Mid(p[(i + 1) % p.size()]);
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    double outward = 0;
    for (int e : p)
        for (int c = 0; c < 3; ++c)
            outward += n[c] * (((EmptyCorner(row, e) >> c) & 1) - ((OccupiedCorner(row, e) >> c) & 1));
    return outward;
}

// Connected groups of occupied corners (joined by block edges).
std::vector<int> OccupiedGroups(int row)
{
    std::vector<int> groups;
    int left = row;
    while (left) {
        int group = left & -left, grown = 0;
        while (grown != group) {
            grown = group;
            for (int k = 0; k < 8; ++k)
                if ((group >> k) & 1)
                    for (int d : {1, 2, 4})
                        if ((row >> (k ^ d)) & 1)
                            group |= 1 << (k ^ d);
        }
        groups.push_back(group);
        left &= ~group;
    }
    return groups;
}

// A polygon turned to start at its lowest edge, for comparison up to rotation.
Polygon Canonical(Polygon p)
{
    std::rotate(p.begin(), std::min_element(p.begin(), p.end()), p.end());
    return p;
}

std::multiset<Polygon> CanonicalSet(const std::vector<Polygon>& ps)
{
    std::multiset<Polygon> out;
    for (const Polygon& p : ps)
        out.insert(Canonical(p));
    return out;
}

TEST(McCaseTable, EveryRowUsesExactlyTheCrossedEdgesInClosedLoops)
{
    int splitRows = 0, fanRows = 0;
    for (int row = 0; row < 256; ++row) {
        SCOPED_TRACE(row);
        const std::vector<Polygon> polygons = Polygons(row);

        std::set<int> used;
        for (const Polygon& p : polygons)
            used.insert(p.begin(), p.end());
        for (int e = 0; e < 12; ++e)
            EXPECT_EQ(used.count(e) != 0, Crossed(row, e)) << "edge " << e;

        // Sides used both ways are cuts inside a loop; the rest must be the
        // loop's sides on the block faces, each once.
        std::map<std::pair<int, int>, int> sides;
        for (const Polygon& p : polygons)
            for (size_t i = 0; i < p.size(); ++i)
                ++sides[{p[i], p[(i + 1) % p.size()]}];
        int cuts = 0;
        std::map<int, std::vector<std::pair<int, int>>> faceSegments;
        for (const auto& [side, count] : sides) {
            const int back = sides.count({side.second, side.first}) ? sides.at({side.second, side.first}) : 0;
            if (back != 0) {
                EXPECT_EQ(count, back);
                ++cuts;
                continue;
            }
            EXPECT_EQ(count, 1);
            const int face = SharedFace(side.first, side.second);
            ASSERT_GE(face, 0) << "side " << side.first << "-" << side.second << " crosses the block";
            faceSegments[face].push_back(side);
        }
        cuts /= 2;

        // Face by face: every crossed edge of the face ends exactly one of its
        // segments (each edge lies on two faces); diagonal occupied corners
        // stay apart in every row, so that blocks sharing a face cut it alike.
        for (int face = 0; face < 6; ++face) {
            std::multiset<int> touched, crossed;
            for (int e = 0; e < 12; ++e)
                if (Crossed(row, e) && OnFace(e, face))
                    crossed.insert(e);
            for (const auto& [a, b] : faceSegments[face]) {
                touched.insert(a);
                touched.insert(b);
                if (crossed.size() == 4) {
                    const int corner = CommonCorner(a, b);
                    ASSERT_GE(corner, 0);
                    EXPECT_TRUE(Occupied(row, corner)) << "face " << face;
                }
                // Seen from outside, the occupied corner lies on the right.
                const auto pa = Mid(a), pb = Mid(b);
                const int o = OccupiedCorner(row, a);
                const double d[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
                const double r[3] = {2.0 * (o & 1) - pa[0], 2.0 * ((o >> 1) & 1) - pa[1], 2.0 * ((o >> 2) & 1) - pa[2]};
                const double cross[3] = {d[1] * r[2] - d[2] * r[1], d[2] * r[0] - d[0] * r[2], d[0] * r[1] - d[1] * r[0]};
                const double outward = (face % 2) ? 1.0 : -1.0;
                EXPECT_LT(cross[face / 2] * outward, 0.0) << "face " << face << " segment " << a << "-" << b;
            }
            EXPECT_EQ(touched, crossed) << "face " << face;
        }

        for (const Polygon& p : polygons)
            EXPECT_GT(FacingSign(row, p), 0.0);

        // A loop cut once (pentagon and triangle) or fanned (five triangles).
        if (cuts == 1) {
            ++splitRows;
            ASSERT_EQ(polygons.size(), 2u);
            EXPECT_EQ(polygons[0].size() + polygons[1].size(), 8u);
            EXPECT_EQ(used.size(), 6u);
        } else if (cuts > 1) {
            ++fanRows;
            EXPECT_EQ(cuts, 4);
            ASSERT_EQ(polygons.size(), 5u);
            std::set<int> shared(polygons[0].begin(), polygons[0].end());
            for (const Polygon& p : polygons) {
                EXPECT_EQ(p.size(), 3u);
                std::set<int> here(p.begin(), p.end()), both;
                std::set_intersection(shared.begin(), shared.end(), here.begin(), here.end(),
                                      std::inserter(both, both.begin()));
                shared = both;
            }
            EXPECT_EQ(shared.size(), 1u) << "one fan vertex";
            EXPECT_EQ(used.size(), 7u);
        }
    }
    EXPECT_EQ(splitRows, 24);
    EXPECT_EQ(fanRows, 24);
}

TEST(McCaseTable, SingleCornersAreTrianglesAndEmptyRowsHoldNothing)
{
    EXPECT_TRUE(Polygons(0).empty());
    EXPECT_TRUE(Polygons(255).empty());
    for (int k = 0; k < 8; ++k) {
        for (int row : {1 << k, 255 ^ (1 << k)}) {
            const auto polygons = Polygons(row);
            ASSERT_EQ(polygons.size(), 1u) << row;
            EXPECT_EQ(polygons[0].size(), 3u) << row;
        }
    }
}

TEST(McCaseTable, SeparateGroupsHoldTheirOwnRowsPolygons)
{
    int checked = 0;
    for (int row = 1; row < 255; ++row) {
        const std::vector<int> groups = OccupiedGroups(row);
        if (groups.size() < 2)
            continue;
        std::vector<Polygon> expected;
        for (int g : groups) {
            const auto own = Polygons(g);
            expected.insert(expected.end(), own.begin(), own.end());
        }
        EXPECT_EQ(CanonicalSet(Polygons(row)), CanonicalSet(expected)) << row;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST(McCaseTable, ListedRowsAsGiven)
{
    const std::map<int, std::vector<Polygon>> listed = {
        {1, {{0, 4, 8}}},
        {2, {{6, 0, 9}}},
        {3, {{4, 8, 9, 6}}},
        {6, {{1, 10, 4}, {0, 9, 6}}},
        {7, {{8, 9, 6, 1, 10}}},
        {12, {{10, 4, 6, 11}}},
        {15, {{8, 9, 11, 10}}},
        {16, {{2, 8, 5}}},
        {23, {{1, 10, 5, 2, 9, 6}}},
        {27, {{9, 11, 1, 4, 2}, {5, 2, 4}}},
        {48, {{8, 5, 7, 9}}},
        {60, {{8, 5, 7, 9}, {10, 4, 6, 11}}},
        {61, {{9, 0, 7}, {7, 0, 5}, {5, 0, 10}, {10, 0, 11}, {0, 6, 11}}},
        // Four corners touching only diagonally: a triangle around each,
        // as their neighbours cut the faces they share.
        {105, {{0, 4, 8}, {1, 6, 11}, {2, 7, 9}, {3, 5, 10}}},
        {126, {{0, 8, 4}, {3, 7, 11}}},
        {128, {{7, 3, 11}}},
        {150, {{0, 9, 6}, {1, 10, 4}, {2, 8, 5}, {3, 11, 7}}},
        {254, {{0, 8, 4}}},
    };
    for (const auto& [row, polygons] : listed)
        EXPECT_EQ(Polygons(row), polygons) << row;
}

} // namespace
