#pragma once

// One bit per cell over a three-dimensional box, all clear on creation.
// Cell (x, y, z) is bit x * strideX + y * strideY + z * strideZ, bit i of the
// grid being bit (i & 7) of byte i >> 3. Cells outside the box read as clear
// and are not written.

#include <cstdint>

#include "base/array.h"

struct LRV_BitGrid {
    int sizeX = 0, sizeY = 0, sizeZ = 0;
    int strideX = 1, strideY = 0, strideZ = 0;
    LRV_Array<uint8_t> bits;

    // Negative sizes count as 0.
    LRV_BitGrid(int sx, int sy, int sz)
    {
        sizeX = sx > 0 ? sx : 0;
        sizeY = sy > 0 ? sy : 0;
        sizeZ = sz > 0 ? sz : 0;
        strideX = 1;
        strideY = sizeX;
        long long plane = static_cast<long long>(sizeX) * sizeY;
        long long cells = plane * sizeZ;
        // Larger grids are refused like a failed allocation.
        if (plane > INT32_MAX || (cells + 7) / 8 > INT32_MAX)
            throw std::bad_alloc();
        strideZ = static_cast<int>(plane);
        bits.AssignZeros(static_cast<int>((cells + 7) / 8));
    }
    explicit LRV_BitGrid(const int size[3]) : LRV_BitGrid(size[0], size[1], size[2]) {}

    bool Contains(int x, int y, int z) const
    {
        return x >= 0 && y >= 0 && z >= 0 && x < sizeX && y < sizeY && z < sizeZ;
    }

    bool Get(int x, int y, int z) const
    {
        if (!Contains(x, y, z))
            return false;
        long long i = BitIndex(x, y, z);
        return (bits.data[i >> 3] >> (i & 7)) & 1;
    }

    void Set(int x, int y, int z, bool on = true)
    {
        if (!Contains(x, y, z))
            return;
        long long i = BitIndex(x, y, z);
        uint8_t mask = static_cast<uint8_t>(1u << (i & 7));
        if (on)
            bits.data[i >> 3] |= mask;
        else
            bits.data[i >> 3] &= static_cast<uint8_t>(~mask);
    }

private:
    long long BitIndex(int x, int y, int z) const
    {
        return static_cast<long long>(x) * strideX + static_cast<long long>(y) * strideY +
               static_cast<long long>(z) * strideZ;
    }
};
