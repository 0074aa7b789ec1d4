/*
 * Pins down exact results for clipping a 2D segment to a rectangle and for turning 2D and 3D
 * segments into lists of grid cells. The clip cases run from a table, while the line tests go
 * through two small wrappers that copy the output array into a vector, so whole paths compare in
 * one expectation. Cell order matters in these comparisons: a 2D line runs from its first
 * argument, a 3D line from the end with the smaller major coordinate.
 */
#include "scene/grid_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<LRV_Vec2i> Line2D(LRV_Vec2i a, LRV_Vec2i b)
{
    LRV_Array<LRV_Vec2i> out;
    RasterizeLine2D(a, b, out);
    return std::vector<LRV_Vec2i>(out.begin(), out.end());
}

std::vector<LRV_Vec3i> Line3D(LRV_Vec3i a, LRV_Vec3i b)
{
    LRV_Array<LRV_Vec3i> out;
    RasterizeLine3D(a, b, out);
    return std::vector<LRV_Vec3i>(out.begin(), out.end());
}

struct ClipCase {
    // The low corner comes first, then the high corner.
    float rect[4];
    LRV_Vec2i a, b;
    bool kept;
    // The ends expected after the call; for a rejected segment they equal a and b, so a failed
    // clip must leave its arguments unchanged.
    LRV_Vec2i wantA, wantB;
};

TEST(GridLine, ClipSegment2D)
{
    const ClipCase cases[] = {
        {{0, 0, 10, 10}, {-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},
        {{0, 0, 10, 10}, {-2, -2}, {12, 12}, true, {0, 0}, {10, 10}},
        {{0, 0, 10, 10}, {5, -5}, {5, 15}, true, {5, 0}, {5, 10}},
        {{0, 0, 10, 10}, {2, 3}, {7, 8}, true, {2, 3}, {7, 8}},            // inside: untouched
        {{0.5f, 0.5f, 9.5f, 9.5f}, {-4, 0}, {4, 8}, true, {0, 4}, {4, 8}},  // the edge is truncated
        {{0, 0, 10, 10}, {-5, 1}, {-1, 9}, false, {-5, 1}, {-1, 9}},       // both left
        {{0, 0, 10, 10}, {11, 1}, {15, 9}, false, {11, 1}, {15, 9}},       // both right
        {{0, 0, 10, 10}, {1, 11}, {9, 12}, false, {1, 11}, {9, 12}},       // both above
        {{0, 0, 10, 10}, {-10, 9}, {5, 20}, false, {-10, 9}, {5, 20}},     // passes the corner
    };
    for (const auto& c : cases) {
        // Copies, because the clip moves the ends in place and the failure messages still print
        // the original ones.
        LRV_Vec2i a = c.a, b = c.b;
        EXPECT_EQ(ClipSegment2D(c.rect, a, b), c.kept) << c.a[0] << "," << c.a[1] << " " << c.b[0] << "," << c.b[1];
        EXPECT_EQ(a, c.wantA) << c.a[0] << "," << c.a[1];
        EXPECT_EQ(b, c.wantB) << c.b[0] << "," << c.b[1];
    }
}

TEST(GridLine, RasterizeLine2D)
{
    EXPECT_EQ(Line2D({0, 0}, {3, 3}), (std::vector<LRV_Vec2i>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(Line2D({0, 0}, {-2, 5}), (std::vector<LRV_Vec2i>{{0, 0}, {0, 1}, {-1, 2}, {-1, 3}, {-2, 4}, {-2, 5}}));
    EXPECT_EQ(Line2D({0, 0}, {4, 1}), (std::vector<LRV_Vec2i>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}));
    // Drawn from a: halves round up in both directions.
    EXPECT_EQ(Line2D({4, 1}, {0, 0}), (std::vector<LRV_Vec2i>{{4, 1}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}));
    EXPECT_EQ(Line2D({7, -3}, {7, -3}), (std::vector<LRV_Vec2i>{{7, -3}}));

    // Long lines end exactly on b and step one cell at a time.
    std::vector<LRV_Vec2i> longLine = Line2D({-3, 2}, {250, 77});
    // The x distance is 253, and both ends count, giving 254 cells.
    ASSERT_EQ(longLine.size(), 254u);
    EXPECT_EQ(longLine.back(), LRV_Vec2i(250, 77));
    for (size_t i = 1; i < longLine.size(); ++i)
        EXPECT_LE(std::abs(longLine[i][1] - longLine[i - 1][1]), 1);
}

TEST(GridLine, RasterizeLine3D)
{
    // At x = 1, y is 0.5 and rounds up to 1 while z is 0.25 and stays 0; at x = 2, z reaches 0.5
    // and becomes 1.
    const std::vector<LRV_Vec3i> xMajor = {{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 2, 1}, {4, 2, 1}};
    EXPECT_EQ(Line3D({0, 0, 0}, {4, 2, 1}), xMajor);
    EXPECT_EQ(Line3D({4, 2, 1}, {0, 0, 0}), xMajor);  // from the smaller major end

    std::vector<LRV_Vec3i> yMajor = Line3D({0, 0, 0}, {1, 5, 2});
    ASSERT_EQ(yMajor.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(yMajor[i][1], i);
    EXPECT_EQ(yMajor.back(), LRV_Vec3i(1, 5, 2));

    // Ties: x wins over y, z wins over x (seen by which end comes first).
    EXPECT_EQ(Line3D({2, -2, 0}, {0, 0, 0}).front(), LRV_Vec3i(0, 0, 0));
    // With x as the major axis, the smaller x would put (0, 0, 0) first; z = -2 coming first shows
    // that z was chosen.
    EXPECT_EQ(Line3D({2, 0, -2}, {0, 0, 0}).front(), LRV_Vec3i(2, 0, -2));
    EXPECT_EQ(Line3D({3, 3, 3}, {3, 3, 3}), (std::vector<LRV_Vec3i>{{3, 3, 3}}));
}

}  // namespace
