#pragma once

// A dense 3D grid whose sizes are powers of two, so that a cell index is
// x | y << shiftY | z << shiftZ. The visible-face pass and the renderers'
// brick volumes use it with 8-, 16- and 32-bit cells.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/vec.h"

template <typename T>
struct QD_Pow2Grid {
    std::vector<T> cells;
    LRV_Vec3i size;
    LRV_Vec3i log2Size;
    LRV_Vec3i stride;
    int shiftY = 0;
    int shiftZ = 0;
    int maxSize = 0;
    int log2MaxSize = 0;

    // Sizes are rounded up to powers of two. A size of 0 or less on any axis
    // empties the grid. When the rounded sizes are the current ones the cells
    // keep their contents; otherwise the cells are reallocated as zeros.
    void Resize(LRV_Vec3i request)
    {
        if (request[0] <= 0 || request[1] <= 0 || request[2] <= 0) {
            Clear();
            return;
        }
        LRV_Vec3i rounded, logs;
        for (int i = 0; i < 3; ++i) {
            int lg = 0;
            // 2^30 is far beyond any voxel volume; the cap keeps the shift defined.
            while (lg < 30 && (1 << lg) < request[i])
                ++lg;
            rounded[i] = 1 << lg;
            logs[i] = lg;
        }
        if (rounded == size)
            return;
        size = rounded;
        log2Size = logs;
        stride = LRV_Vec3i(1, size[0], size[0] * size[1]);
        shiftY = logs[0];
        shiftZ = logs[0] + logs[1];
        maxSize = std::max(size[0], std::max(size[1], size[2]));
        log2MaxSize = std::max(logs[0], std::max(logs[1], logs[2]));
        cells.assign(size_t(size[0]) * size_t(size[1]) * size_t(size[2]), T{});
    }

    // Releases the cells and zeroes every field.
    void Clear()
    {
        std::vector<T>().swap(cells);
        size = log2Size = stride = LRV_Vec3i();
        shiftY = shiftZ = maxSize = log2MaxSize = 0;
    }

    // Sets every cell to zero, keeping the sizes.
    void Zero() { std::fill(cells.begin(), cells.end(), T{}); }

    // Sets the cells of [origin, origin + extent) clipped to the grid.
    void FillBox(LRV_Vec3i origin, LRV_Vec3i extent, const T& value)
    {
        int lo[3], hi[3];
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::max(origin[i], 0);
            long long end = (long long)origin[i] + extent[i];
            hi[i] = int(std::min<long long>(size[i], end));
            if (lo[i] >= hi[i])
                return;
        }
        for (int z = lo[2]; z < hi[2]; ++z)
            for (int y = lo[1]; y < hi[1]; ++y)
                std::fill_n(cells.begin() + Index(lo[0], y, z), hi[0] - lo[0], value);
    }

    size_t Index(int x, int y, int z) const
    {
        return size_t(unsigned(x) | unsigned(y) << shiftY | unsigned(z) << shiftZ);
    }
    bool Contains(int x, int y, int z) const
    {
        return unsigned(x) < unsigned(size[0]) && unsigned(y) < unsigned(size[1]) &&
               unsigned(z) < unsigned(size[2]);
    }
    T& At(int x, int y, int z) { return cells[Index(x, y, z)]; }
    const T& At(int x, int y, int z) const { return cells[Index(x, y, z)]; }
};
