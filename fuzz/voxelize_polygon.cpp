// Polygon voxelising over arbitrary vertices, as a mesh import hands over the
// faces of an outside file. Cells outside the voxelised box, or more cells than
// the face's triangles can cover, are failures.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/polygon.h"

namespace {

// The most cells one triangle may give: its clipped piece lies in a plane
// through the voxelised box, so its area is at most that of the box's largest
// section (sqrt(2) side^2) and its perimeter at most that section's.
double MaxTriangleCells()
{
    const double side = 2.0 * kVoxelizeLimit + 2.0;
    return 4.0 * std::sqrt(2.0) * side * side + 10.0 * (2.0 + 2.0 * std::sqrt(2.0)) * side + 32.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Faces of meshes have a few vertices; a face of n vertices may give the
    // cells of n - 2 box-sized triangles, which 8 vertices keep within the
    // fuzzer's memory limit.
    const size_t count = size / sizeof(LRV_Vec3f);
    if (count > 8)
        return 0;
    std::vector<LRV_Vec3f> vertices(count);
    if (count > 0)
        std::memcpy(static_cast<void*>(vertices.data()), data, count * sizeof(LRV_Vec3f));

    LRV_Array<LRV_Vec3i> cells;
    VoxelizePolygon(int(count), vertices.data(), cells);
    const double pieces = count < 3 ? 1.0 : double(count - 2);
    if (double(cells.count) > pieces * MaxTriangleCells())
        std::abort();
    for (const LRV_Vec3i& c : cells)
        for (int k = 0; k < 3; ++k)
            if (c[k] < -kVoxelizeLimit || c[k] > kVoxelizeLimit + 1)
                std::abort();

    LRV_Polygon poly, below, above;
    for (const LRV_Vec3f& v : vertices)
        poly.Push(v);
    float lo, hi;
    for (int axis = 0; axis < 3; ++axis)
        if (GetPolygonRange(poly, axis, lo, hi))
            SplitPolygonByPlane(poly, axis, (lo + hi) / 2, 0.0f, below, above);
    return 0;
}
