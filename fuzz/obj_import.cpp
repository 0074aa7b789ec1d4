// Feeds arbitrary text to the OBJ model import: the mesh is read, fitted
// into a box of a size taken from the first bytes, and voxelised. Every
// voxel must land inside the box, once.
#include "base/bit_grid.h"
#include "base/obj_mesh.h"
#include "fuzz_support.h"
#include "io/obj_plugin.h"
#include "scene/model.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QuietStdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const LRV_Vec3i box(1 + data[0] % 48, 1 + data[1] % 48, 1 + data[2] % 48);
    std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    LRV_ObjMesh mesh;
    if (!mesh.LoadFromText(text.c_str()))
        return 0;
    QD_Model model(box);
    QD_Plugin_OBJ obj;
    obj.m_axisIndex[0] = data[0] % 3; // the axis mapping is undone first
    obj.m_axisIndex[1] = (data[0] + 1) % 3;
    obj.m_axisIndex[2] = (data[0] + 2) % 3;
    obj.m_axisSign[0] = (data[1] & 1) ? -1 : 1;
    if (!obj.VoxelizeMesh(mesh, model))
        return 0;
    Check(model.voxels.count <= box[0] * box[1] * box[2]);
    LRV_BitGrid seen(box[0], box[1], box[2]);
    for (uint32_t v : model.voxels) {
        const int x = VoxelX(v), y = VoxelY(v), z = VoxelZ(v);
        Check(seen.Contains(x, y, z) && !seen.Get(x, y, z));
        seen.Set(x, y, z);
    }
    return 0;
}
