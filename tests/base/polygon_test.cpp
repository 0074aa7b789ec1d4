#include "base/polygon.h"

#include <gtest/gtest.h>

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
    // A row from x = 0.5 to exactly 2 marks the cell that starts at 2 too.
    const std::vector<LRV_Vec3i> row = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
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

}  // namespace
