#pragma once

// The exposed cube faces of a model: the faces of its voxels whose neighbour
// lies outside its size or is empty, for the directions -X, +X, -Y, +Y, -Z,
// +Z in turn and, within a direction, in the order of the voxel list; each
// face is four corners, counter-clockwise seen from outside.
//
// They are counted on creation, in pieces of the voxel list on several
// threads, and then listed piece by piece, so that a writer can turn pieces
// into text on several threads without holding every corner: piece p covers
// one direction (Direction(p)) and one run of the voxel list, and its faces
// are numbered from Before(p).

#include "base/array.h"
#include "base/bit_grid.h"
#include "base/vec.h"
#include "scene/model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// One corner of an exposed face; four consecutive corners form one quad.
struct QD_FaceCorner {
    int32_t x = 0, y = 0, z = 0, colour = 0;
};

class QD_ExposedFaces {
public:
    // voxels is read until the faces are no longer used.
    QD_ExposedFaces(LRV_Vec3i size, const LRV_Array<uint32_t>& voxels);

    size_t Pieces() const { return 6 * m_runs; }
    int Direction(size_t piece) const { return int(piece / m_runs); }
    // The faces of the pieces before piece (of all of them for Pieces()).
    int64_t Before(size_t piece) const { return m_before[piece]; }
    int64_t Total() const { return m_before.back(); }

    // Calls corner(c) for the four corners of every face of piece, in order.
    template <typename Corner>
    void Corners(size_t piece, Corner corner) const
    {
        const int k = Direction(piece);
        const size_t run = piece % m_runs;
        const int end = int(std::min(size_t(m_voxels.count), (run + 1) * m_runLength));
        for (int i = int(run * m_runLength); i < end; ++i) {
            const uint32_t v = m_voxels[i];
            if (!Exposed(v, k))
                continue;
            for (const auto& offset : kCorners[k]) {
                QD_FaceCorner c;
                c.x = VoxelX(v) + offset[0];
                c.y = VoxelY(v) + offset[1];
                c.z = VoxelZ(v) + offset[2];
                c.colour = VoxelColour(v);
                corner(c);
            }
        }
    }

private:
    // Whether the voxel's face towards direction k is exposed (cells outside
    // the size read as clear).
    bool Exposed(uint32_t v, int k) const
    {
        int n[3] = {VoxelX(v), VoxelY(v), VoxelZ(v)};
        n[k / 2] += (k & 1) ? 1 : -1;
        return !m_grid.Get(n[0], n[1], n[2]);
    }

    // Corner offsets per direction, counter-clockwise seen from outside.
    static constexpr int kCorners[6][4][3] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, // -X
        {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}, // +X
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, // -Y
        {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}, // +Y
        {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, // -Z
        {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, // +Z
    };

    const LRV_Array<uint32_t>& m_voxels;
    LRV_BitGrid m_grid;
    size_t m_runLength = 1, m_runs = 1; // voxels per run of the list, runs
    std::vector<int64_t> m_before;      // Pieces() + 1 entries
};
