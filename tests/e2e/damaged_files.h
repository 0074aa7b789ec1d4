#pragma once

// Named damaged scene files that end-to-end cases open ("setup damaged
// <name> <path>"), built byte by byte as no writer of ours would write them:
//   size_x_only     a 4-cube model whose one voxel is at (3, 3, 3), colour 1,
//                   shown by one shape node on layer 0; its SIZE chunk holds
//                   only the x size (the chunk's sizes are whole)
//   faults_200000   a root over a group that lists 200,000 children which
//                   are no nodes (ids 10 to 200009): 200,000 faults

#include <string>

// False for an unknown name or a failed write.
bool WriteDamagedFile(const std::string& name, const std::string& path);
