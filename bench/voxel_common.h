/*
 * Fills a cube of n cells per axis with one of three patterns, giving the same cells on each call
 * with equal arguments, so runs can be compared.
 */
#pragma once

// Test volumes shared by the voxel benchmarks: 256-cubed solid, sphere shell
// and 50% noise.

#include <cstdint>
#include <random>

#include "scene/volume.h"

enum class VoxelScene { Solid, SphereShell, Noise };

inline QD_Volume MakeBenchVolume(VoxelScene kind, int n = 256)
{
    QD_Volume v(LRV_Vec3i(n, n, n));
    std::mt19937 rng(42);
    // For n = 256 the centre is 128 and the radii 127 and 124: a shell three cells thick that
    // leaves the outermost layer empty.
    const float c = float(n) * 0.5f, outer = c - 1.0f, inner = c - 4.0f;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                uint8_t value = 0;
                switch (kind) {
                case VoxelScene::Solid:
                    // Never 0, so no cell is empty: cell (40, 0, 70) gives 1 + (1 + 0 + 2) % 4 =
                    // 4.
                    value = uint8_t(1 + (x / 32 + y / 32 + z / 32) % 4);
                    break;
                case VoxelScene::SphereShell: {
                    float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c, dz = float(z) + 0.5f - c;
                    float d2 = dx * dx + dy * dy + dz * dz;
                    if (d2 <= outer * outer && d2 >= inner * inner)
                        value = uint8_t(1 + (z / 16) % 8);
                    break;
                }
                case VoxelScene::Noise:
                    // A filled cell draws twice and an empty one once, so changing the loop order
                    // changes the noise.
                    value = (rng() & 1) ? uint8_t(1 + rng() % 3) : uint8_t(0);
                    break;
                }
                v.cells[size_t(v.Index(x, y, z))] = value;
            }
    return v;
}
