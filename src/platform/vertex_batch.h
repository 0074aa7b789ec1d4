#pragma once

// The one drawing primitive shared by the UI, the renderers, the 3D view and
// the brushes: a growable array of vertices carrying every attribute, filled
// through current attributes like immediate-mode GL and drawn in one
// glDrawArrays from client-side arrays. No GL object belongs to a batch.

#include "base/array.h"
#include "base/vec.h"
#include "platform/gl_entry.h"

// Interleaved as handed to GL: stride 48, position at byte 0, normal at 12,
// texCoord at 24, colour at 32.
struct R_Vertex {
    LRV_Vec<3, float> position;
    LRV_Vec<3, float> normal;
    LRV_Vec<2, float> texCoord;
    float colour[4];
};
static_assert(sizeof(R_Vertex) == 48, "R_Vertex is handed to GL with a stride of 48 bytes");

// Box corners: corner k of {min, max} takes x from max when bit 0 of k is set,
// y by bit 1 and z by bit 2. The twelve edges as corner pairs: four along x,
// four along y, four along z.
extern const int R_BoxEdges[12][2];

struct R_VertexBatch {
    LRV_Array<R_Vertex> vertices; // the owner sets the granularity
    GLenum mode = GL_TRIANGLES;
    float colour[4] = {1, 1, 1, 1};
    LRV_Vec<3, float> normal{0, 0, 1};
    LRV_Vec<2, float> texCoord;

    int Count() const { return vertices.count; }
    // Empties the batch; the storage stays for the next fill.
    void Clear() { vertices.Resize(0); }
    void SetColour(float r, float g, float b, float a)
    {
        colour[0] = r, colour[1] = g, colour[2] = b, colour[3] = a;
    }

    // Draws every vertex in `mode`; an empty batch makes no GL call. Shaders,
    // textures, blending and matrices are the caller's state.
    void Draw() const;

    void AddVertex(const LRV_Vec<3, float>& position);
    void AddVertex(const float position[3]) { AddVertex(LRV_Vec<3, float>(position[0], position[1], position[2])); }
    void AddVertex2D(const LRV_Vec<2, float>& position) { AddVertex(LRV_Vec<3, float>(position[0], position[1], 0)); }

    // Quads: four corners with texture coordinates (0,0) (1,0) (1,1) (0,1);
    // texCoord is left at (0,1).
    void AddRectQuad(const LRV_Rect& r);
    // Line pairs: the sides along y0, x1, y1 and x0.
    void AddRectLines(const LRV_Rect& r);
    // Line pairs: the twelve edges of box {min x, y, z, max x, y, z} in edge
    // table order.
    void AddBoxLines(const float box[6]);
    // Line pairs: the same twelve edges, the x edges first, then z, then y.
    void AddBoxLinesMinMax(const LRV_Vec<3, float>& min, const LRV_Vec<3, float>& max);
    // Quads: the six faces with outward normals, counter-clockwise seen from
    // outside; normal is left at (0,0,1).
    void AddBoxFaces(const LRV_Vec<3, float>& min, const LRV_Vec<3, float>& max);
    // Replaces the contents with AddBoxFaces of the box, mode quads.
    void SetBox(const LRV_Vec<3, float>& min, const LRV_Vec<3, float>& max);
    // Replaces the contents with one quad over the rectangle, mode quads.
    void SetScreenQuad(float x0, float y0, float x1, float y1);
    // Triangles filling the rectangle, with the corners whose bit is set in
    // cornerFlags (1 min x min y, 2 max x min y, 4 min x max y, 8 max x max y)
    // rounded to radius (at most half the smaller side).
    void AddRoundedRect(float x, float y, float w, float h, int cornerFlags, float radius);
    // Triangles of a band borderWidth wide inside the outline of a rectangle
    // with all four corners rounded.
    void AddRoundedRectBorder(float x, float y, float w, float h, float radius, float borderWidth);
    // Line pairs: the edges of the cube [-halfSize, halfSize]^3, coloured by
    // axis, with the corner or edge that dir points at highlighted; colour is
    // left at the last edge's colour.
    void AddViewCubeEdges(const int dir[3], float halfSize);
};

// m := m * O, O the orthographic projection of the rectangle with depth -1..1
// (row-major, translation in the last column). An empty rectangle leaves m.
LRV_Mat4& ApplyOrthoMatrix(LRV_Mat4& m, float left, float right, float bottom, float top);
