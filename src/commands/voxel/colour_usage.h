#pragma once

// How many voxels of each colour index a model holds, whichever form its
// voxels are kept in (the voxel list, else the packed cells).

#include <array>
#include <cstdint>

class QD_Model;

using QD_ColourCounts = std::array<int64_t, 256>;

// Adds the model's voxels per colour index to counts (index 0, empty, is
// never counted).
void AddColourCounts(const QD_Model& model, QD_ColourCounts& counts);
