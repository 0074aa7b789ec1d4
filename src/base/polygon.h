#pragma once

// Polygon clipping against axis planes and the voxelising of a polygon into
// the unit cells it covers (used by the mesh import).

#include "base/array.h"
#include "base/vec.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>

// Vertices in order, the last joined to the first.
using LRV_Polygon = LRV_Array<LRV_Vec3f>;

// Smallest and largest coordinate along axis (0..2); false with both 0 for an
// empty polygon.
bool GetPolygonRange(const LRV_Polygon& poly, int axis, float& min, float& max);

// Splits poly by the plane coordinate[axis] = position. Vertices farther than
// epsilon above the plane are above, farther below are below, the rest on it.
// Results: 2 all below (below = poly), 1 all above (above = poly), 0 otherwise:
// an empty polygon, all on the plane (above = poly), or both sides present
// (each output gets its vertices, the on-plane ones and the crossing points).
// below and above may be the same array as poly.
int SplitPolygonByPlane(const LRV_Polygon& poly, int axis, float position, float epsilon, LRV_Polygon& below,
                        LRV_Polygon& above);

// Receives the cells of voxelised pieces a row at a time: x from xlo to xhi
// (inclusive) at y, z.
class LRV_CellRowSink {
public:
    virtual ~LRV_CellRowSink() = default;
    virtual void Row(int xlo, int xhi, int y, int z) = 0;
};

// Voxelises polygons one after another. Each polygon is split into the
// triangles of the fan from its first vertex (each one planar, whatever the
// polygon is); each triangle gives its cells with z slabs outermost, then y
// rows, then x. A piece that meets a cut plane only from below stays in the
// lower slab or row; the x range of a row is inclusive. A polygon of one or
// two vertices is taken as the point or segment it is. Only the part within
// [-kVoxelizeLimit, kVoxelizeLimit + 1] on every axis is voxelised, and a
// triangle never gives more cells than its clipped area and perimeter allow
// (about 4 per unit of area and 10 per unit of perimeter). A polygon with a
// non-finite vertex covers nothing.
//
// The work is bounded by what the polygons can cover: a triangle whose
// corners (as a set of positions) this object has voxelised before gives
// nothing again, and a triangle with two equal corners is left out of a
// polygon that has a triangle with three different ones.
class LRV_PolygonVoxelizer {
public:
    void Add(int count, const LRV_Vec3f* vertices, LRV_CellRowSink& sink);

private:
    struct Corners {
        uint32_t bits[9];
        bool operator==(const Corners& o) const;
    };
    struct CornersHash {
        size_t operator()(const Corners& c) const;
    };
    std::unordered_set<Corners, CornersHash> m_done;
};

// Appends, without clearing, the cells of one polygon as a fresh
// LRV_PolygonVoxelizer gives them.
void VoxelizePolygon(int count, const LRV_Vec3f* vertices, LRV_Array<LRV_Vec3i>& cells);

constexpr int kVoxelizeLimit = 512;  // twice the largest model axis
