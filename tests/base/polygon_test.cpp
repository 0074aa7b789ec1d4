#include "base/polygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

LRV_Polygon Poly(std::initializer_list<LRV_Vec3f> points)
{
    LRV_Polygon p;
    for (const auto& v : points)
        p.Push(v);
    return p;
}

std::vector<LRV_Vec3f> Points(const LRV_Polygon& p) { return std::vector<LRV_Vec3f>(p.begin(), p.end()); }

std::vector<LRV_Vec3i> Voxelize(std::initializer_list<LRV_Vec3f> points)
{
    std::vector<LRV_Vec3f> v(points);
    LRV_Array<LRV_Vec3i> cells;
    VoxelizePolygon(int(v.size()), v.data(), cells);
    return std::vector<LRV_Vec3i>(cells.begin(), cells.end());
}

TEST(Polygon, Range)
{
    float lo = 5, hi = 5;
    EXPECT_FALSE(GetPolygonRange(LRV_Polygon(), 0, lo, hi));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
    LRV_Polygon tri = Poly({{1, -2, 3}, {4, 0, -1}, {-3, 7, 2}});
    ASSERT_TRUE(GetPolygonRange(tri, 1, lo, hi));
    EXPECT_EQ(lo, -2.0f);
    EXPECT_EQ(hi, 7.0f);
    ASSERT_TRUE(GetPolygonRange(tri, 2, lo, hi));
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 3.0f);
}

TEST(Polygon, SplitSquareIntoTwoQuadrilaterals)
{
    LRV_Polygon square = Poly({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    LRV_Polygon below, above;
    EXPECT_EQ(SplitPolygonByPlane(square, 0, 1.0f, 0.0f, below, above), 0);
    const std::vector<LRV_Vec3f> wantBelow = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};
    const std::vector<LRV_Vec3f> wantAbove = {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}};
    EXPECT_EQ(Points(below), wantBelow);
    EXPECT_EQ(Points(above), wantAbove);
}

TEST(Polygon, SplitClassifiesWholePolygons)
{
    LRV_Polygon tri = Poly({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    LRV_Polygon below = Poly({{9, 9, 9}}), above = Poly({{9, 9, 9}});
    EXPECT_EQ(SplitPolygonByPlane(tri, 0, 5.0f, 0.0f, below, above), 2);
    EXPECT_EQ(Points(below), Points(tri));
    EXPECT_EQ(above.count, 0);
    EXPECT_EQ(SplitPolygonByPlane(tri, 1, -5.0f, 0.0f, below, above), 1);
    EXPECT_EQ(below.count, 0);
    EXPECT_EQ(Points(above), Points(tri));
    EXPECT_EQ(SplitPolygonByPlane(tri, 2, 0.0f, 0.0f, below, above), 0);  // all on the plane
    EXPECT_EQ(below.count, 0);
    EXPECT_EQ(Points(above), Points(tri));
    // Within epsilon counts as on the plane: touching from below stays below.
    EXPECT_EQ(SplitPolygonByPlane(tri, 0, 1.05f, 0.1f, below, above), 2);
    EXPECT_EQ(SplitPolygonByPlane(LRV_Polygon(), 0, 0.0f, 0.0f, below, above), 0);
    EXPECT_EQ(below.count + above.count, 0);
}

TEST(Polygon, SplitThroughAVertexAndIntoItsOwnInput)
{
    // The vertex on the plane goes to both sides; one edge is cut.
    LRV_Polygon tri = Poly({{1, 0, 0}, {0, 2, 0}, {2, 2, 0}});
    LRV_Polygon below;
    EXPECT_EQ(SplitPolygonByPlane(tri, 0, 1.0f, 0.0f, below, tri), 0);  // above written over the input
    const std::vector<LRV_Vec3f> wantBelow = {{1, 0, 0}, {0, 2, 0}, {1, 2, 0}};
    const std::vector<LRV_Vec3f> wantAbove = {{1, 0, 0}, {1, 2, 0}, {2, 2, 0}};
    EXPECT_EQ(Points(below), wantBelow);
    EXPECT_EQ(Points(tri), wantAbove);
}

TEST(Polygon, VoxelizeFlatTriangleInOrder)
{
    // Lies in z = 3; the hypotenuse x + y = 3 ends rows exactly on x = 2 and x = 1.
    const std::vector<LRV_Vec3i> want = {{0, 0, 3}, {1, 0, 3}, {2, 0, 3}, {0, 1, 3},
                                         {1, 1, 3}, {2, 1, 3}, {0, 2, 3}, {1, 2, 3}};
    EXPECT_EQ(Voxelize({{0.5f, 0.5f, 3}, {2.5f, 0.5f, 3}, {0.5f, 2.5f, 3}}), want);
}

TEST(Polygon, VoxelizeEdgesOnCellBoundaries)
{
    // z from 0 to exactly 1: only the lower slab.
    for (const auto& c : Voxelize({{0.2f, 0.2f, 0}, {0.8f, 0.2f, 1}, {0.2f, 0.8f, 1}}))
        EXPECT_EQ(c[2], 0);
    // A row from x = 0.5 to exactly 2 marks the cell that starts at 2 too;
    // the quad is filled as its two triangles, each giving the row.
    const std::vector<LRV_Vec3i> row = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    EXPECT_EQ(Voxelize({{0.5f, 0.2f, 0.5f}, {2, 0.2f, 0.5f}, {2, 0.8f, 0.5f}, {0.5f, 0.8f, 0.5f}}), row);
    // A slanted triangle crossing two slabs visits z = 0 before z = 1.
    std::vector<LRV_Vec3i> cells = Voxelize({{0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 1.5f}, {0.5f, 0.6f, 0.5f}});
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front(), LRV_Vec3i(0, 0, 0));
    EXPECT_EQ(cells.back(), LRV_Vec3i(1, 0, 1));
}

TEST(Polygon, VoxelizeAppendsAndSurvivesHostileVertices)
{
    LRV_Array<LRV_Vec3i> cells;
    cells.Push(LRV_Vec3i(-9, -9, -9));
    const LRV_Vec3f point[1] = {{4.5f, 5.5f, 6.5f}};
    VoxelizePolygon(1, point, cells);
    ASSERT_EQ(cells.count, 2);
    EXPECT_EQ(cells[0], LRV_Vec3i(-9, -9, -9));
    EXPECT_EQ(cells[1], LRV_Vec3i(4, 5, 6));

    EXPECT_TRUE(Voxelize({{NAN, 0, 0}, {1, 0, 0}, {0, 1, 0}}).empty());
    EXPECT_TRUE(Voxelize({{0, 0, 0}, {INFINITY, 0, 0}, {0, 1, 0}}).empty());
    VoxelizePolygon(0, point, cells);
    VoxelizePolygon(3, nullptr, cells);
    EXPECT_EQ(cells.count, 2);

    // A sliver a billion cells long is voxelised only near the origin.
    std::vector<LRV_Vec3i> far = Voxelize({{-1e9f, 0.5f, 0.5f}, {1e9f, 0.5f, 0.5f}, {0, 0.6f, 0.5f}});
    ASSERT_FALSE(far.empty());
    EXPECT_LE(far.size(), size_t(2 * kVoxelizeLimit + 2));
    for (const auto& c : far) {
        EXPECT_GE(c[0], -kVoxelizeLimit);
        EXPECT_LE(c[0], kVoxelizeLimit + 1);
        EXPECT_EQ(c[1], 0);
        EXPECT_EQ(c[2], 0);
    }
    EXPECT_TRUE(Voxelize({{-1e9f, 0, 0}, {-1e8f, 0, 0}, {-1e8f, 1, 0}}).empty());  // wholly outside
}

// Area and perimeter of a triangle, in double.
void Measure(const LRV_Vec3f& a, const LRV_Vec3f& b, const LRV_Vec3f& c, double& area, double& perimeter)
{
    double u[3], v[3], w[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = double(b[k]) - a[k];
        v[k] = double(c[k]) - a[k];
        w[k] = double(c[k]) - b[k];
    }
    // Across two edges that share a vertex, so that a far vertex cancels nothing.
    const double x[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    area = 0.5 * std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    auto len = [](const double* d) { return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]); };
    perimeter = len(u) + len(v) + len(w);
}

TEST(Polygon, SplitMeasuresTheCutFromTheVertexNearThePlane)
{
    // The edge from (0.5, 0.5) to (1e21, 1e21) crosses x = 513 at y = 513;
    // measured from the far end the step cancels and the cut lands at y = 0.5.
    LRV_Polygon tri = Poly({{0.5f, 0.5f, 0.5f}, {1e21f, 1e21f, 0.5f}, {0.5f, 2, 0.5f}});
    LRV_Polygon below, above;
    EXPECT_EQ(SplitPolygonByPlane(tri, 0, 513.0f, 0.0f, below, above), 0);
    ASSERT_EQ(below.count, 4);
    EXPECT_EQ(below[1][0], 513.0f);
    EXPECT_NEAR(below[1][1], 513.0f, 1.0f);
    EXPECT_EQ(below[1][2], 0.5f);
}

TEST(Polygon, FacesGiveCellsInProportionToTheirArea)
{
    struct Case {
        const char* name;
        std::vector<LRV_Vec3f> vertices;
    } cases[] = {
        // A quad bent out of its plane inside the box: filled as two triangles.
        {"twisted quad", {{-100, -100, -100}, {100, -100, 100}, {100, 100, -100}, {-100, 100, 100}}},
        // One vertex far outside the box: the clipped part stays on its plane.
        {"far vertex",
         {{5.59110353e+20f, -7.80986663e+20f, -1.63215855e+21f},
          {-169.188812f, -307.960754f, 334.82605f},
          {204.781799f, 214.869324f, -499.352295f}}},
        // A plain triangle for scale.
        {"flat", {{-100, -100, 7.5f}, {100, -100, 7.5f}, {-100, 100, 7.5f}}},
    };
    for (const Case& c : cases) {
        LRV_Array<LRV_Vec3i> cells;
        VoxelizePolygon(int(c.vertices.size()), c.vertices.data(), cells);
        ASSERT_GT(cells.count, 0) << c.name;
        // What the fan's triangles may give at most, clipped or not: each
        // cell lies within sqrt(3) of its triangle.
        double bound = 0;
        for (size_t t = 1; t + 1 < c.vertices.size(); ++t) {
            double area, perimeter;
            Measure(c.vertices[0], c.vertices[t], c.vertices[t + 1], area, perimeter);
            const double side = 2 * kVoxelizeLimit + 2; // the largest clipped piece
            area = std::min(area, 0.87 * side * side);
            perimeter = std::min(perimeter, 3 * std::sqrt(2.0) * side);
            bound += 3.5 * area + 9.5 * perimeter + 22;
        }
        EXPECT_LE(double(cells.count), bound) << c.name;
        for (const LRV_Vec3i& v : cells)
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE(v[k] >= -kVoxelizeLimit && v[k] <= kVoxelizeLimit + 1) << c.name;
    }
}

}  // namespace

TEST(Polygon, RepeatedAndDegenerateTrianglesGiveNothingMore)
{
    const LRV_Vec3f a{0.5f, 0.5f, 0.5f}, b{20.5f, 0.5f, 3.5f}, c{0.5f, 15.5f, 9.5f}, d{12.5f, 12.5f, 0.5f};
    struct Case {
        const char* name;
        std::vector<LRV_Vec3f> polygon, same; // same: a polygon giving the same cells once each
    } cases[] = {
        {"vertices repeated round and round", {a, b, c, b, c, b, c, b, c}, {a, b, c}},
        {"a repeated vertex inside a quad", {a, b, b, c, d}, {a, b, c, d}},
        {"the first vertex again", {a, b, c, a, c}, {a, b, c}},
        {"only degenerate triangles: the segment", {a, b, b, b}, {a, b}},
        {"one point many times", {a, a, a, a, a}, {a}},
    };
    for (const Case& k : cases) {
        LRV_Array<LRV_Vec3i> cells, want;
        VoxelizePolygon(int(k.polygon.size()), k.polygon.data(), cells);
        VoxelizePolygon(int(k.same.size()), k.same.data(), want);
        ASSERT_GT(want.count, 0) << k.name;
        EXPECT_EQ(std::vector<LRV_Vec3i>(cells.begin(), cells.end()), std::vector<LRV_Vec3i>(want.begin(), want.end()))
            << k.name;
    }
}

TEST(Polygon, AVoxelizerGivesEachTriangleOnce)
{
    struct Count : LRV_CellRowSink {
        long long cells = 0;
        void Row(int xlo, int xhi, int, int) override { cells += xhi - xlo + 1; }
    };
    const LRV_Vec3f first[3] = {{0.5f, 0.5f, 0.5f}, {30.5f, 0.5f, 0.5f}, {0.5f, 30.5f, 4.5f}};
    const LRV_Vec3f turned[3] = {first[2], first[0], first[1]};
    const LRV_Vec3f other[3] = {first[0], first[1], {0.5f, 30.5f, 5.5f}};
    LRV_PolygonVoxelizer voxelizer;
    Count once, again, moved;
    voxelizer.Add(3, first, once);
    voxelizer.Add(3, turned, again);
    voxelizer.Add(3, other, moved);
    EXPECT_GT(once.cells, 0);
    EXPECT_EQ(again.cells, 0); // the same corners in another order
    EXPECT_GT(moved.cells, 0); // one corner elsewhere
}
