/*
 * Tallies colour indices from the voxel list or, when that is empty, from cells unpacked into a
 * temporary buffer. Counts add up, so one array can total several models.
 */
#include "commands/voxel/colour_usage.h"

#include "scene/model.h"

#include <vector>

void AddColourCounts(const QD_Model& model, QD_ColourCounts& counts)
{
    if (model.voxels.count > 0) {
        for (int i = 0; i < model.voxels.count; ++i)
            ++counts[VoxelColour(model.voxels.data[i]) & 255];
    } else if (const std::vector<uint8_t>& packed = model.Packed(); !packed.empty()) {
        std::vector<uint8_t> cells(size_t(model.size[0]) * size_t(model.size[1]) * size_t(model.size[2]));
        // Only the n cells reported as unpacked are counted.
        const size_t n = UnpackCells(packed.data(), packed.data() + packed.size(), cells.data(),
                                     cells.size());
        for (size_t i = 0; i < n; ++i)
            ++counts[cells[i]];
    }
    counts[0] = 0;
}
