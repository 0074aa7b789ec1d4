/*
 * Measures files by seeking, and fills a model's voxel list from ready words or, through a
 * temporary volume, from packed cells.
 */
#include "io/volume_io.h"

#include "scene/model.h"
#include "scene/volume.h"

#include <cstring>

int64_t FileBytesLeft(FILE* file)
{
    const int64_t here = static_cast<int64_t>(ftello(file));
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const int64_t end = static_cast<int64_t>(ftello(file));
    // A failed ftello leaves end at -1, below here, so this test catches it too.
    if (fseeko(file, static_cast<off_t>(here), SEEK_SET) != 0 || end < here)
        return -1;
    return end - here;
}

void StoreVoxels(QD_Model& model, const std::vector<uint32_t>& voxels)
{
    model.voxels.Resize(0);
    model.voxels.Resize(static_cast<int>(voxels.size()));
    // An empty vector's data() may be null, which memcpy forbids even for zero bytes.
    if (!voxels.empty())
        std::memcpy(model.voxels.data, voxels.data(), voxels.size() * sizeof(uint32_t));
}

void UnpackToVoxelList(QD_Model& model)
{
    if (model.voxels.count > 0 || model.Packed().empty())
        return;
    QD_Volume cells;
    model.UnpackTo(cells);
    cells.ToVoxelList(model.voxels);
}
