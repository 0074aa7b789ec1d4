#pragma once

// A block stamped into a copy of a model, as an edit's commit makes it, and
// where the block's planes lie in the model's voxel list (z outermost), as a
// commit reports them: shared by the benchmarks of edits.

#include <cstdint>
#include <memory>

#include "scene/int_box.h"
#include "scene/model.h"
#include "scene/volume.h"

// A copy of the model with every cell of box (within the model) set to colour.
inline std::shared_ptr<QD_ShapeModel> StampedCopy(const QD_ShapeModel& model, const QD_IntBox& box, uint8_t colour)
{
    QD_Volume v(model.size);
    ScatterVoxels(model.size, model.voxels, v);
    for (int z = box.min[2]; z < box.max[2]; ++z)
        for (int y = box.min[1]; y < box.max[1]; ++y)
            for (int x = box.min[0]; x < box.max[0]; ++x)
                v.cells[size_t(v.Index(x, y, z))] = colour;
    auto stamped = std::make_shared<QD_ShapeModel>(model.size);
    v.ToVoxelList(stamped->voxels);
    return stamped;
}

// The list range [first, last) of the model's voxels in box's planes.
inline void StampPlanes(const QD_Model& m, const QD_IntBox& box, int32_t& first, int32_t& last)
{
    first = last = 0;
    for (const uint32_t v : m.voxels) {
        first += VoxelZ(v) < box.min[2];
        last += VoxelZ(v) < box.max[2];
    }
}
