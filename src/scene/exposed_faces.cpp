#include "scene/exposed_faces.h"

#include "base/parallel_pieces.h"

namespace {

// Runs of the voxel list a direction is cut into at most, and the fewest
// voxels a run holds.
constexpr size_t kMostRuns = 64;
constexpr size_t kLeastRunLength = 256;

} // namespace

QD_ExposedFaces::QD_ExposedFaces(LRV_Vec3i size, const LRV_Array<uint32_t>& voxels)
    : m_voxels(voxels), m_grid(size[0], size[1], size[2])
{
    for (uint32_t v : voxels)
        m_grid.Set(VoxelX(v), VoxelY(v), VoxelZ(v));
    const size_t count = size_t(std::max(voxels.count, 0));
    m_runLength = std::max(kLeastRunLength, (count + kMostRuns - 1) / kMostRuns);
    m_runs = std::max<size_t>((count + m_runLength - 1) / m_runLength, 1);

    // Each run counts its faces in every direction; the numbering then
    // follows direction by direction.
    std::vector<int64_t> faces(Pieces(), 0);
    ForEachPiece(m_runs, [&](size_t run, unsigned) {
        const int end = int(std::min(count, (run + 1) * m_runLength));
        int64_t counted[6] = {};
        for (int i = int(run * m_runLength); i < end; ++i)
            for (int k = 0; k < 6; ++k)
                counted[k] += Exposed(voxels[i], k) ? 1 : 0;
        for (int k = 0; k < 6; ++k)
            faces[size_t(k) * m_runs + run] = counted[k];
    });
    m_before.assign(Pieces() + 1, 0);
    for (size_t p = 0; p < Pieces(); ++p)
        m_before[p + 1] = m_before[p] + faces[p];
}
