/*
 * Checks the geometry an R_VertexBatch builds by reading its vertex array directly, without
 * drawing it. Each test makes its own batches, so the tests share no state and can run in any
 * order. The shapes are judged by vertex counts, positions, winding and the attributes they leave
 * set, and the helpers at the top reduce a batch to a distance, an area or a set of line segments
 * for that. ApplyOrthoMatrix is tested apart from the batches, on plain matrices, and the last
 * test watches how the vertex storage grows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "platform/vertex_batch.h"

namespace {

using Vec3 = LRV_Vec<3, float>;

// Measures in the xy plane only. An empty batch gives 1e30, which would pass a "further than"
// check, so callers assert the vertex count first.
float MinDistanceFrom(const R_VertexBatch& b, float cx, float cy)
{
    float d = 1e30f;
    for (const R_Vertex& v : b.vertices)
        d = std::min(d, std::hypot(v.position[0] - cx, v.position[1] - cy));
    return d;
}

// Twice the signed area of triangle i of a batch (positive counter-clockwise).
float Winding(const R_VertexBatch& b, int i)
{
    const Vec3& p = b.vertices[i * 3].position;
    const Vec3& q = b.vertices[i * 3 + 1].position;
    const Vec3& r = b.vertices[i * 3 + 2].position;
    // The points (0,0), (1,0), (0,1) give 1 * 1 - 0 * 0 = 1; with the last two swapped the result
    // is -1. Zero means the three points lie on one line.
    return (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
}

// Reads the batch as separate lines, two vertices each, and makes them comparable whatever order
// they were added in. A multiset keeps an edge drawn twice as two entries, so duplicates still
// show in a comparison.
std::multiset<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>> Segments(
    const R_VertexBatch& b)
{
    std::multiset<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>> s;
    for (int i = 0; i + 1 < b.Count(); i += 2) {
        auto a = std::make_tuple(b.vertices[i].position[0], b.vertices[i].position[1], b.vertices[i].position[2]);
        auto c = std::make_tuple(b.vertices[i + 1].position[0], b.vertices[i + 1].position[1],
                                 b.vertices[i + 1].position[2]);
        // The smaller end goes first, so a line and its reverse count as equal. minmax returns
        // references to a and c, which insert copies while both are still alive.
        s.insert(std::minmax(a, c));
    }
    return s;
}

} // namespace

TEST(VertexBatch, VerticesTakeTheCurrentAttributes)
{
    R_VertexBatch b;
    b.SetColour(0.1f, 0.2f, 0.3f, 0.4f);
    b.normal = Vec3(0, 1, 0);
    b.texCoord = LRV_Vec<2, float>(0.5f, 0.25f);
    b.AddVertex(Vec3(1, 2, 3));
    const float p[3] = {4, 5, 6};
    b.AddVertex(p);
    b.AddVertex2D(LRV_Vec<2, float>(7, 8));
    ASSERT_EQ(b.Count(), 3);
    EXPECT_EQ(b.vertices[1].position, Vec3(4, 5, 6));
    EXPECT_EQ(b.vertices[2].position, Vec3(7, 8, 0));
    EXPECT_EQ(b.vertices[0].normal, Vec3(0, 1, 0));
    EXPECT_EQ(b.vertices[0].texCoord, (LRV_Vec<2, float>(0.5f, 0.25f)));
    EXPECT_EQ(b.vertices[0].colour[3], 0.4f);

    b.vertices.granularity = 512;
    b.Clear();
    EXPECT_EQ(b.Count(), 0);
    EXPECT_GT(b.vertices.capacity, 0); // the storage stays
}

TEST(VertexBatch, RectQuadAndLines)
{
    R_VertexBatch b;
    b.AddRectQuad(LRV_Rect{1, 2, 3, 4});
    ASSERT_EQ(b.Count(), 4);
    // Each row is x, y, then the texture u, v of one corner, going round the rectangle from (x0,
    // y0).
    const float want[4][4] = {{1, 2, 0, 0}, {3, 2, 1, 0}, {3, 4, 1, 1}, {1, 4, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.vertices[i].position, Vec3(want[i][0], want[i][1], 0)) << i;
        EXPECT_EQ(b.vertices[i].texCoord, (LRV_Vec<2, float>(want[i][2], want[i][3]))) << i;
    }
    // The last corner's texture coordinate stays current, so a vertex added next would take it
    // unless it is set again.
    EXPECT_EQ(b.texCoord, (LRV_Vec<2, float>(0, 1)));

    // The batch already holds four vertices; a count of 4 afterwards shows that the quad replaces
    // them instead of being appended.
    b.SetScreenQuad(0, 0, 8, 8);
    EXPECT_EQ(b.Count(), 4);
    EXPECT_EQ(b.mode, GLenum(GL_QUADS));

    R_VertexBatch l;
    l.AddRectLines(LRV_Rect{0, 0, 2, 1});
    // Four sides of two vertices each: vertex 2 starts the second side, and vertex 7 closes the
    // outline at the starting corner.
    ASSERT_EQ(l.Count(), 8);
    EXPECT_EQ(l.vertices[2].position, Vec3(2, 0, 0));
    EXPECT_EQ(l.vertices[7].position, Vec3(0, 0, 0));
}

TEST(VertexBatch, BoxEdgesInTwoOrders)
{
    // The sides are 3, 4 and 5 long and no coordinate repeats, so a mixed-up axis or corner cannot
    // go unnoticed.
    const float box[6] = {0, 1, 2, 3, 5, 7};
    R_VertexBatch a, b;
    a.AddBoxLines(box);
    b.AddBoxLinesMinMax(Vec3(0, 1, 2), Vec3(3, 5, 7));
    ASSERT_EQ(a.Count(), 24);
    ASSERT_EQ(b.Count(), 24);
    EXPECT_EQ(Segments(a), Segments(b));
    EXPECT_EQ(Segments(a).size(), 12u);
    // Every edge is parallel to one axis; the first four run along x.
    for (int i = 0; i < 12; ++i) {
        Vec3 d = a.vertices[i * 2 + 1].position - a.vertices[i * 2].position;
        int axis = i / 4;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(d[k] != 0, k == axis) << "edge " << i;
    }
    // The second order: x edges, then z edges, then y edges.
    EXPECT_NE(b.vertices[8].position[2], b.vertices[9].position[2]);
    // Edge i owns vertices 2i and 2i + 1, so vertex 8 begins edge 4 and vertex 16 begins edge 8,
    // the first of each later group.
    EXPECT_NE(b.vertices[16].position[1], b.vertices[17].position[1]);
}

TEST(VertexBatch, BoxFacesPointOutwardCounterClockwise)
{
    R_VertexBatch b;
    // The box is centred on the origin, so a face's centre also points outward and its dot product
    // with the normal must be positive.
    const Vec3 min(-1, -2, -3), max(1, 2, 3);
    b.AddBoxFaces(min, max);
    ASSERT_EQ(b.Count(), 24);
    for (int f = 0; f < 6; ++f) {
        const Vec3 n = b.vertices[f * 4].normal;
        const Vec3 p0 = b.vertices[f * 4].position, p1 = b.vertices[f * 4 + 1].position,
                   p2 = b.vertices[f * 4 + 2].position;
        Vec3 centre;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(b.vertices[f * 4 + k].normal, n);
            centre += b.vertices[f * 4 + k].position * 0.25f;
        }
        EXPECT_GT(centre.Dot(n), 0) << "face " << f;             // outward
        EXPECT_GT((p1 - p0).Cross(p2 - p0).Dot(n), 0) << "face " << f; // counter-clockwise from outside
    }
    EXPECT_EQ(b.normal, Vec3(0, 0, 1));
}

TEST(VertexBatch, RoundedRectVertexCounts)
{
    struct Case {
        float w, h, radius;
        int flags, count;
    } cases[] = {
        {10, 10, 0, 15, 6}, {10, 10, 3, 0, 6},  {10, 10, 3, 15, 60}, {10, 10, 3, 1, 24},
        {10, 10, 3, 6, 36}, {0, 10, 3, 15, 0},  {10, -1, 3, 15, 0},  {10, 10, -2, 15, 6},
    };
    // The flags are a mask with one bit per corner. Without rounding there are two triangles, 6
    // vertices; with n rounded corners the expected count is 12 + 12n, so flags 6 (two bits) give
    // 36 and 15 gives 60. A width or height of zero or less adds nothing, while a negative radius
    // counts as none.
    for (const Case& c : cases) {
        R_VertexBatch b;
        b.AddRoundedRect(0, 0, c.w, c.h, c.flags, c.radius);
        EXPECT_EQ(b.Count(), c.count) << c.w << " " << c.h << " " << c.radius << " " << c.flags;
        for (int i = 0; i < b.Count() / 3; ++i)
            EXPECT_NE(Winding(b, i), 0.0f) << i; // no degenerate triangle
    }
}

TEST(VertexBatch, RoundedRectRadiusIsClamped)
{
    // A radius above half the smaller side: the arcs meet in the middle of the
    // short sides, and no point lies outside the rectangle.
    R_VertexBatch b;
    // Half the shorter side is 5, so that is the radius in effect: both left arcs end at (0, 5),
    // and an arc comes no closer to the rectangle's corner than 5 * (sqrt(2) - 1), about 2.07,
    // well over the 1.0 asked for below.
    b.AddRoundedRect(0, 0, 40, 10, 15, 100);
    ASSERT_EQ(b.Count(), 60);
    bool hitsMiddleOfLeftSide = false;
    for (const R_Vertex& v : b.vertices) {
        EXPECT_GE(v.position[0], -1e-4f);
        EXPECT_LE(v.position[0], 40 + 1e-4f);
        EXPECT_GE(v.position[1], -1e-4f);
        EXPECT_LE(v.position[1], 10 + 1e-4f);
        if (std::fabs(v.position[0]) < 1e-4f && std::fabs(v.position[1] - 5) < 1e-4f)
            hitsMiddleOfLeftSide = true;
    }
    EXPECT_TRUE(hitsMiddleOfLeftSide);
    // The corner points of the rectangle are cut away.
    for (float cx : {0.0f, 40.0f})
        for (float cy : {0.0f, 10.0f})
            EXPECT_GT(MinDistanceFrom(b, cx, cy), 1.0f) << cx << " " << cy;
}

TEST(VertexBatch, RoundedBorderCollapsesItsInnerArcs)
{
    R_VertexBatch b;
    // Radius 4 less width 6 would be -2, which has to act as zero. The inner corner then lies 6 in
    // from the sides, at 20 - 6 = 14.
    b.AddRoundedRectBorder(0, 0, 20, 20, 4, 6); // wider than the radius
    ASSERT_EQ(b.Count(), 120);
    // With no inner radius the inner arc points all sit on the inner corner.
    const Vec3 innerCorner(14, 14, 0);
    int atCorner = 0;
    for (const R_Vertex& v : b.vertices)
        if ((v.position - innerCorner).Length() < 1e-4f)
            ++atCorner;
    EXPECT_GE(atCorner, 8);
    R_VertexBatch none;
    none.AddRoundedRectBorder(0, 0, 0, 20, 4, 1);
    EXPECT_EQ(none.Count(), 0);
}

TEST(VertexBatch, ViewCubeHighlights)
{
    const float highlight[3] = {1.0f, 170 / 255.0f, 55 / 255.0f};
    // Returns the indices of the edges whose first vertex has exactly the highlight colour; the
    // comparison allows no rounding.
    auto highlighted = [&](const int dir[3]) {
        R_VertexBatch b;
        b.AddViewCubeEdges(dir, 1);
        EXPECT_EQ(b.Count(), 24);
        std::set<int> edges;
        for (int i = 0; i < 12; ++i) {
            const float* c = b.vertices[i * 2].colour;
            EXPECT_EQ(c[3], 1.0f);
            if (c[0] == highlight[0] && c[1] == highlight[1] && c[2] == highlight[2])
                edges.insert(i);
        }
        return edges;
    };
    const int face[3] = {1, 0, 0}, edge[3] = {1, 1, 0}, corner[3] = {1, 1, 1}, none[3] = {0, 0, 0},
              edgeX[3] = {0, -1, 1};
    EXPECT_TRUE(highlighted(face).empty());
    EXPECT_TRUE(highlighted(none).empty());
    // A zero in the direction marks the axis the edge runs along: {1, 1, 0} is the z edge at x
    // max, y max. A corner has no zero and lights the three edges that meet there, one from each
    // group of four.
    EXPECT_EQ(highlighted(edge), (std::set<int>{11}));
    EXPECT_EQ(highlighted(corner), (std::set<int>{3, 7, 11}));
    EXPECT_EQ(highlighted(edgeX), (std::set<int>{2})); // the x edge at y min, z max

    R_VertexBatch b;
    b.AddViewCubeEdges(face, 2);
    EXPECT_EQ(b.vertices[0].colour[0], 1.0f); // edge 0 red
    EXPECT_EQ(b.vertices[0].colour[1], 0.0f);
    EXPECT_EQ(b.vertices[8].colour[0], 150 / 255.0f); // edge 4 green
    EXPECT_EQ(b.vertices[16].colour[2], 210 / 255.0f); // edge 8 blue
    EXPECT_EQ(b.vertices[2].colour[0], 180 / 255.0f); // others grey
    EXPECT_EQ(b.vertices[23].position, Vec3(2, 2, 2));
    // The grey of the last edge stays the current colour for whatever is added next.
    EXPECT_EQ(b.colour[0], 180 / 255.0f);
}

TEST(OrthoMatrix, MapsTheRectangleToClipSpace)
{
    LRV_Mat4 m;
    ApplyOrthoMatrix(m, 10, 30, -5, 15);
    // Multiplies a row-major matrix by a column vector. The result's w is dropped without
    // dividing, which suits an orthographic matrix, where it stays 1.
    auto apply = [&](float x, float y, float z) {
        float in[4] = {x, y, z, 1}, out[4] = {};
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k)
                out[i] += m.m[i * 4 + k] * in[k];
        return Vec3(out[0], out[1], out[2]);
    };
    // On x the scale is 2 / (30 - 10) = 0.1 and the offset -2, so 10 maps to -1 and 30 to 1. Depth
    // only changes sign.
    EXPECT_EQ(apply(10, -5, 0), Vec3(-1, -1, 0));
    EXPECT_EQ(apply(30, 15, 0), Vec3(1, 1, 0));
    EXPECT_EQ(apply(20, 5, 0.5f), Vec3(0, 0, -0.5f));

    // Multiplied into what is there: a scale of 2 on x doubles the result.
    LRV_Mat4 s;
    s.m[0] = 2;
    // A rectangle from -1 to 1 has a scale of 1 on x and y, so the 2 already there must survive.
    ApplyOrthoMatrix(s, -1, 1, -1, 1);
    EXPECT_EQ(s.m[0], 2.0f);
    EXPECT_EQ(s.m[5], 1.0f);

    LRV_Mat4 same;
    // Equal left and right sides would make the scale 2 / (3 - 3), a division by zero; the matrix
    // has to stay the identity it started as.
    ApplyOrthoMatrix(same, 3, 3, 0, 1); // an empty rectangle changes nothing
    EXPECT_EQ(same.m[0], 1.0f);
    EXPECT_EQ(same.m[3], 0.0f);
}

TEST(VertexBatch, ManyBoxesMoveTheVerticesFewTimes)
{
    // 20,000 boxes of 24 line vertices: the storage moves each time it grows,
    // which doubling keeps to a few dozen moves (steps of the granularity
    // would move it tens of thousands of times, copying the whole batch).
    R_VertexBatch batch;
    const float box[6] = {0, 0, 0, 1, 1, 1};
    int moves = 0;
    const R_Vertex* at = batch.vertices.data;
    for (int i = 0; i < 20000; ++i) {
        batch.AddBoxLines(box);
        // A move shows as a changed data pointer, so the first allocation counts as well, but
        // growth in place does not.
        if (batch.vertices.data != at) {
            at = batch.vertices.data;
            ++moves;
        }
    }
    EXPECT_EQ(batch.Count(), 20000 * 24);
    // The batch ends with 480,000 vertices; doubling even from a single one passes that after 19
    // steps (524,288), which leaves ample room below 40.
    EXPECT_LE(moves, 40);
}
