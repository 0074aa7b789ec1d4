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
// The walk is listed in pieces, one slice of one direction each, directions
// in turn; each piece has its vertices (numbered from 1 in walk order, after
// those of the pieces before it) and its faces. The faces are gathered on creation
// in runs of layers of the grid and, merged, every slice is swept, on
// several threads; pieces can then be listed on several threads at once.

#include "base/vec.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct QD_Volume;

// A polygon of 3 or 4 vertex numbers (1-based, in the order to write) of one
// colour, facing direction a.
struct QD_ObjFace {
    uint8_t direction = 0, colour = 0, count = 0;
    long long vertices[4] = {0, 0, 0, 0};
};

class QD_ObjFaces {
public:
    // The faces of grid; reversed flips the winding of every face.
    QD_ObjFaces(const QD_Volume& grid, bool merge, bool reversed);
    ~QD_ObjFaces();
    QD_ObjFaces(const QD_ObjFaces&) = delete;
    QD_ObjFaces& operator=(const QD_ObjFaces&) = delete;

    size_t Pieces() const;
    // The vertices of piece, lattice points of the grid, in order (what out
    // held is replaced).
    void Vertices(size_t piece, std::vector<LRV_Vec3i>& out) const;
    // The faces of piece, in order (what out held is replaced).
    void Faces(size_t piece, std::vector<QD_ObjFace>& out) const;

private:
    struct Walk;
    std::unique_ptr<Walk> m_walk;
};

// The colour of the triangle (a, b, c) of a merged slice, given as lattice
// points (column, row) of the face grid f (width columns): -1 when a, b, c
// are not strictly counter-clockwise or the cells beside the triangle are not
// all of the colour of the cell at the edge's lower corner, else that colour
// (0 for no face). runEnd holds, for each cell of a face, the column where
// the run of its colour along its row ends (the first column past it of
// another colour); cells without a face are not read there.
int ObjTriangleColour(const std::vector<uint8_t>& f, const std::vector<int32_t>& runEnd, int width,
                      const LRV_Vec2i& c, const LRV_Vec2i& a, const LRV_Vec2i& b);
