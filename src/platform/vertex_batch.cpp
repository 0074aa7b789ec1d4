/*
 * Collects the vertices of quads, lines, boxes and rounded rectangles in memory and draws them
 * from client-side arrays. AddVertex stamps each position with the batch's current normal, texture
 * coordinate and colour, so these are set before a shape is added. SetBox and SetScreenQuad choose
 * the primitive mode and start afresh; the Add methods append and leave mode alone, so the
 * caller's mode must fit what they emit: pairs for lines, fours for quads, threes for rounded
 * shapes.
 */
#include "platform/vertex_batch.h"

#include <algorithm>
#include <cstdlib>

// Pairs of corner numbers as BoxCorner counts them: four edges along x, four along y, four along
// z. AddViewCubeEdges computes indices into this order, so it must not change.
const int R_BoxEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {4, 6},
                               {1, 3}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

namespace {

using Vec3 = LRV_Vec<3, float>;
using Vec2 = LRV_Vec<2, float>;

Vec3 BoxCorner(const Vec3& min, const Vec3& max, int k)
{
    // Bits 0, 1 and 2 of k choose max over min for x, y and z: corner 5 (binary 101) is max x, min
    // y, max z.
    return Vec3((k & 1) ? max[0] : min[0], (k & 2) ? max[1] : min[1], (k & 4) ? max[2] : min[2]);
}

// cos and sin of 0, 22.5, 45, 67.5 and 90 degrees.
const float kArcCos[5] = {1.0f, 0.9238795f, 0.70710677f, 0.38268343f, 0.0f};
const float kArcSin[5] = {0.0f, 0.38268343f, 0.70710677f, 0.9238795f, 1.0f};

struct Corner {
    int bit;
    float sx, sy;
};

void AddTriangle(R_VertexBatch& b, const Vec2& p0, const Vec2& p1, const Vec2& p2)
{
    b.AddVertex2D(p0);
    b.AddVertex2D(p1);
    b.AddVertex2D(p2);
}

} // namespace

void R_VertexBatch::Draw() const
{
    if (vertices.count <= 0)
        return;
    // The pointers lead into the batch's own memory, so no buffer may be bound to GL_ARRAY_BUFFER
    // here: GL would take them as offsets into it.
    const R_Vertex* v = vertices.data;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(R_Vertex), &v->position);
    glNormalPointer(GL_FLOAT, sizeof(R_Vertex), &v->normal);
    glColorPointer(4, GL_FLOAT, sizeof(R_Vertex), v->colour);
    glTexCoordPointer(2, GL_FLOAT, sizeof(R_Vertex), &v->texCoord);
    glDrawArrays(mode, 0, vertices.count);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void R_VertexBatch::AddVertex(const LRV_Vec<3, float>& position)
{
    R_Vertex v;
    v.position = position;
    v.normal = normal;
    v.texCoord = texCoord;
    std::copy(colour, colour + 4, v.colour);
    // Grown by doubling: a frame of many boxes adds its vertices one by one,
    // and steps of the granularity would copy the batch once per step.
    ReserveMore(vertices, 1);
    vertices.Push(v);
}

void R_VertexBatch::AddRectQuad(const LRV_Rect& r)
{
    // Overwrites the batch's texCoord, which stays at (0, 1) after the last corner.
    texCoord = Vec2(0, 0);
    AddVertex(Vec3(r.x0, r.y0, 0));
    texCoord = Vec2(1, 0);
    AddVertex(Vec3(r.x1, r.y0, 0));
    texCoord = Vec2(1, 1);
    AddVertex(Vec3(r.x1, r.y1, 0));
    texCoord = Vec2(0, 1);
    AddVertex(Vec3(r.x0, r.y1, 0));
}

void R_VertexBatch::AddRectLines(const LRV_Rect& r)
{
    const Vec2 p[8] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y0}, {r.x1, r.y1},
                       {r.x1, r.y1}, {r.x0, r.y1}, {r.x0, r.y1}, {r.x0, r.y0}};
    for (const Vec2& q : p)
        AddVertex2D(q);
}

void R_VertexBatch::AddBoxLines(const float box[6])
{
    const Vec3 min(box[0], box[1], box[2]), max(box[3], box[4], box[5]);
    for (const auto& e : R_BoxEdges) {
        AddVertex(BoxCorner(min, max, e[0]));
        AddVertex(BoxCorner(min, max, e[1]));
    }
}

void R_VertexBatch::AddBoxLinesMinMax(const LRV_Vec<3, float>& min, const LRV_Vec<3, float>& max)
{
    // The same twelve edges as R_BoxEdges, but along x, then z, then y.
    static const int order[24] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 4, 1, 5, 2, 6, 3, 7, 0, 2, 1, 3, 4, 6, 5, 7};
    for (int k : order)
        AddVertex(BoxCorner(min, max, k));
}

void R_VertexBatch::AddBoxFaces(const LRV_Vec<3, float>& min, const LRV_Vec<3, float>& max)
{
    // Corners run counter-clockwise seen from outside, to agree with the normal: on the +x face, 1
    // to 3 goes along y and 3 to 7 along z, and y cross z is x. The batch's normal is left at +z.
    static const struct {
        float n[3];
        int corners[4];
    } faces[6] = {
        {{-1, 0, 0}, {0, 4, 6, 2}}, {{1, 0, 0}, {1, 3, 7, 5}},  {{0, -1, 0}, {0, 1, 5, 4}},
        {{0, 1, 0}, {2, 6, 7, 3}},  {{0, 0, -1}, {0, 2, 3, 1}}, {{0, 0, 1}, {4, 5, 7, 6}},
    };
    for (const auto& f : faces) {
        normal = Vec3(f.n[0], f.n[1], f.n[2]);
        for (int k : f.corners)
            AddVertex(BoxCorner(min, max, k));
    }
}

void R_VertexBatch::SetBox(const LRV_Vec<3, float>& min, const LRV_Vec<3, float>& max)
{
    mode = GL_QUADS;
    vertices.Resize(0);
    AddBoxFaces(min, max);
}

void R_VertexBatch::SetScreenQuad(float x0, float y0, float x1, float y1)
{
    mode = GL_QUADS;
    vertices.Resize(0);
    AddRectQuad(LRV_Rect{x0, y0, x1, y1});
}

void R_VertexBatch::AddRoundedRect(float x, float y, float w, float h, int cornerFlags, float radius)
{
    if (!(w > 0) || !(h > 0))
        return;
    const float x1 = x + w, y1 = y + h;
    if (!(radius > 0) || (cornerFlags & 15) == 0) {
        AddTriangle(*this, Vec2(x, y), Vec2(x1, y), Vec2(x1, y1));
        AddTriangle(*this, Vec2(x, y), Vec2(x1, y1), Vec2(x, y1));
        return;
    }
    const Vec2 c(x + w / 2, y + h / 2);
    // Held to half the shorter side so that neighbouring arcs cannot overlap: w 100, h 40 and
    // radius 30 give R 20.
    const float R = std::min(radius, std::min(w / 2, h / 2));
    static const Corner corners[4] = {{8, 1, 1}, {1, -1, -1}, {2, 1, -1}, {4, -1, 1}};
    // A fan around the centre: each flagged corner gets four triangles, one per 22.5 degree step
    // of its arc, and the four side triangles below close the gaps.
    for (int k = 0; k < 4; ++k) {
        for (const Corner& cn : corners) {
            if (!(cornerFlags & cn.bit))
                continue;
            const Vec2 centre(c[0] + cn.sx * (w / 2 - R), c[1] + cn.sy * (h / 2 - R));
            const Vec2 p0(centre[0] + cn.sx * R * kArcCos[k], centre[1] + cn.sy * R * kArcSin[k]);
            const Vec2 p1(centre[0] + cn.sx * R * kArcCos[k + 1], centre[1] + cn.sy * R * kArcSin[k + 1]);
            AddTriangle(*this, c, p0, p1);
        }
    }
    // A side ends where the arc starts at a rounded corner, and at the corner itself otherwise:
    // with bits 2 and 8 set, the right side runs from y + R to y1 - R.
    auto in = [&](int bit, float rounded, float plain) { return (cornerFlags & bit) ? rounded : plain; };
    AddTriangle(*this, c, Vec2(x1, in(2, y + R, y)), Vec2(x1, in(8, y1 - R, y1)));   // right side
    AddTriangle(*this, c, Vec2(x, in(1, y + R, y)), Vec2(x, in(4, y1 - R, y1)));     // left side
    AddTriangle(*this, c, Vec2(in(1, x + R, x), y), Vec2(in(2, x1 - R, x1), y));     // bottom side
    AddTriangle(*this, c, Vec2(in(4, x + R, x), y1), Vec2(in(8, x1 - R, x1), y1));   // top side
}

void R_VertexBatch::AddRoundedRectBorder(float x, float y, float w, float h, float radius, float borderWidth)
{
    if (!(w > 0) || !(h > 0))
        return;
    const float x1 = x + w, y1 = y + h, bw = borderWidth;
    const float R = std::min(radius, std::min(w / 2, h / 2));
    // While the border is no wider than R, both arcs share a centre: w 100, R 10 and borderWidth 4
    // give Ri 6 and centres 40 from the middle in x. At borderWidth 15, Ri is 0 and the inner arc
    // shrinks to one point, 35 from the middle.
    const float Ri = std::max(0.0f, R - bw);
    const Vec2 c(x + w / 2, y + h / 2);
    static const Corner corners[4] = {{8, 1, 1}, {1, -1, -1}, {2, 1, -1}, {4, -1, 1}};
    for (int k = 0; k < 4; ++k) {
        for (const Corner& cn : corners) {
            const Vec2 oc(c[0] + cn.sx * (w / 2 - R), c[1] + cn.sy * (h / 2 - R));
            const Vec2 ic(c[0] + cn.sx * (w / 2 - bw - Ri), c[1] + cn.sy * (h / 2 - bw - Ri));
            auto O = [&](int i) { return Vec2(oc[0] + cn.sx * R * kArcCos[i], oc[1] + cn.sy * R * kArcSin[i]); };
            auto I = [&](int i) { return Vec2(ic[0] + cn.sx * Ri * kArcCos[i], ic[1] + cn.sy * Ri * kArcSin[i]); };
            // Two triangles fill one ring segment, split along the line from O(k) to I(k + 1).
            AddTriangle(*this, I(k), I(k + 1), O(k));
            AddTriangle(*this, O(k + 1), O(k), I(k + 1));
        }
    }
    // right
    AddTriangle(*this, Vec2(x1 - bw, y + R), Vec2(x1 - bw, y1 - R), Vec2(x1, y + R));
    AddTriangle(*this, Vec2(x1, y1 - R), Vec2(x1, y + R), Vec2(x1 - bw, y1 - R));
    // left
    AddTriangle(*this, Vec2(x + bw, y + R), Vec2(x + bw, y1 - R), Vec2(x, y + R));
    AddTriangle(*this, Vec2(x, y1 - R), Vec2(x, y + R), Vec2(x + bw, y1 - R));
    // along y
    AddTriangle(*this, Vec2(x + R, y + bw), Vec2(x1 - R, y + bw), Vec2(x + R, y));
    AddTriangle(*this, Vec2(x1 - R, y), Vec2(x + R, y), Vec2(x1 - R, y + bw));
    // along y1
    AddTriangle(*this, Vec2(x + R, y1 - bw), Vec2(x1 - R, y1 - bw), Vec2(x + R, y1));
    AddTriangle(*this, Vec2(x1 - R, y1), Vec2(x + R, y1), Vec2(x1 - R, y1 - bw));
}

void R_VertexBatch::AddViewCubeEdges(const int dir[3], float s)
{
    // Components are expected to be -1, 0 or 1, so that n tells a corner (3) from an edge (2) and
    // a face (1); a face highlights nothing.
    const int n = std::abs(dir[0]) + std::abs(dir[1]) + std::abs(dir[2]);
    int corner = -1, edge = -1;
    if (n == 3) {
        corner = (dir[2] > 0) * 4 + (dir[1] > 0) * 2 + (dir[0] > 0);
    } else if (n == 2) {
        // a is the axis whose component is 0, along which the edge runs. {1, 0, 1} gives a = 1 and
        // edge 4 + 2 + 1 = 7, between corners 5 and 7: max x and max z.
        const int a = dir[0] == 0 ? 0 : (dir[1] != 0 ? 2 : 1);
        edge = 4 * a + 2 * (dir[(a + 2) % 3] > 0) + (dir[(a + 1) % 3] > 0);
    }
    const Vec3 min(-s, -s, -s), max(s, s, s);
    for (int i = 0; i < 12; ++i) {
        const int a = R_BoxEdges[i][0], b = R_BoxEdges[i][1];
        int r = 180, g = 180, bl = 180;
        // A corner highlights the three edges that meet in it. The highlight is tested first, so
        // it wins over the axis colours of edges 0, 4 and 8, which leave corner 0 along x, y and
        // z.
        if (a == corner || b == corner || i == edge)
            r = 255, g = 170, bl = 55;
        else if (i == 0)
            r = 255, g = 0, bl = 0;
        else if (i == 4)
            r = 150, g = 210, bl = 0;
        else if (i == 8)
            r = 30, g = 130, bl = 210;
        SetColour(r / 255.0f, g / 255.0f, bl / 255.0f, 1.0f);
        AddVertex(BoxCorner(min, max, a));
        AddVertex(BoxCorner(min, max, b));
    }
}

LRV_Mat4& ApplyOrthoMatrix(LRV_Mat4& m, float l, float r, float b, float t)
{
    if (r == l || t == b)
        return m;
    // Stored row by row with the translation in the last column: l 0 and r 800 map x 0 to -1 and x
    // 800 to 1. z is only negated.
    const float o[16] = {2 / (r - l), 0, 0, -(r + l) / (r - l), 0, 2 / (t - b), 0, -(t + b) / (t - b),
                         0,           0, -1, 0,                 0, 0,           0, 1};
    float out[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The product is m times o, so o acts first on a column vector. It is gathered in out
            // because m is still being read.
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += m.m[i * 4 + k] * o[k * 4 + j];
            out[i * 4 + j] = sum;
        }
    std::copy(out, out + 16, m.m);
    return m;
}
