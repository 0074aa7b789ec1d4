#pragma once

// The faces of the OBJ export, slice by slice over a dense grid of the model
// with one empty border cell on every side. Directions a = 0..5 stand for
// -x, +x, -y, +y, -z, +z; for direction a the slice axis is b = a / 2 and the
// in-plane axes are u = (b + 1) mod 3 (columns) and v = (b + 2) mod 3 (rows).
// A cell whose neighbour towards a is empty has a face there, in the plane
// (cell coordinate along b) + (a mod 2).
//
// Unmerged, every such face is a quad. Merged, the faces of one slice are
// cut at corner points (where the outline turns, or where the geometry next
// to it changes) into triangles of one colour, swept row by row.
//
// One walk gives the vertices and the faces: a slice's (or an unmerged
// face's) vertices come before its faces, whose vertex numbers count the
// vertices from 1 in walk order.

#include "base/vec.h"

#include <cstdint>
#include <vector>

struct QD_Volume;

class QD_ObjFaceSink {
public:
    virtual ~QD_ObjFaceSink() = default;
    // A vertex at a lattice point of the grid. False stops the walk.
    virtual bool Vertex(const LRV_Vec3i& position) = 0;
    // A polygon of 3 or 4 vertex numbers (1-based, in the order to write)
    // of one colour, facing direction a. False stops the walk.
    virtual bool Face(int direction, int colour, int count, const long long* vertices) = 0;
};

// Walks every direction and slice. reversed flips the winding of every face.
// False when the sink stopped the walk.
bool WalkObjFaces(const QD_Volume& grid, bool merge, bool reversed, QD_ObjFaceSink& sink);

// The colour of the triangle (a, b, c) of a merged slice, given as lattice
// points (column, row) of the face grid f (width columns): -1 when a, b, c
// are not strictly counter-clockwise or the cells beside the triangle are not
// all of the colour of the cell at the edge's lower corner, else that colour
// (0 for no face). runEnd holds, for each cell of a face, the column where
// the run of its colour along its row ends (the first column past it of
// another colour); cells without a face are not read there.
int ObjTriangleColour(const std::vector<uint8_t>& f, const std::vector<int32_t>& runEnd, int width,
                      const LRV_Vec2i& c, const LRV_Vec2i& a, const LRV_Vec2i& b);
