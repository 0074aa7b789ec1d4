// Polygon voxelising over arbitrary vertices, as a mesh import hands over the
// faces of an outside file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/polygon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t count = size / sizeof(LRV_Vec3f);
    if (count > 64)
        return 0;
    std::vector<LRV_Vec3f> vertices(count);
    if (count > 0)
        std::memcpy(static_cast<void*>(vertices.data()), data, count * sizeof(LRV_Vec3f));

    LRV_Array<LRV_Vec3i> cells;
    VoxelizePolygon(int(count), vertices.data(), cells);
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
