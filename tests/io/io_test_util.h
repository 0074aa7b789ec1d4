#pragma once

// Shared by the file plug-in tests: byte builders for hand-made files, model
// records with a distinct palette, and voxel lists compared as sets.

#include "base/scratch_dir.h"
#include "scene/palette_model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace iotest {

struct Bytes {
    std::string b;

    Bytes& U8(std::initializer_list<int> values)
    {
        for (int v : values)
            b.push_back(char(uint8_t(v)));
        return *this;
    }
    Bytes& I32(std::initializer_list<int32_t> values)
    {
        for (int32_t v : values)
            b.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& Text(const std::string& s)
    {
        b += s;
        return *this;
    }
    Bytes& Fill(size_t n, uint8_t v)
    {
        b.append(n, char(v));
        return *this;
    }
};

// Colour i is (i, 255 - i, (i * 37) & 255, 255): all 255 colours distinct,
// colour 0 the empty colour.
inline QD_Palette DistinctPalette()
{
    QD_Palette p;
    for (int i = 1; i < 256; ++i)
        p.colours[size_t(i)] = LRV_RGBA8(uint8_t(i), uint8_t(255 - i), uint8_t((i * 37) & 255), 255);
    return p;
}

inline QD_PaletteModel MakeRecord(LRV_Vec3i size, const std::vector<uint32_t>& voxels)
{
    QD_PaletteModel r;
    r.model.Reset(size);
    r.model.voxels.Resize(int(voxels.size())); // one step: pushes grow the list by a fixed step
    if (!voxels.empty())
        std::memcpy(r.model.voxels.data, voxels.data(), voxels.size() * 4);
    r.palette = DistinctPalette();
    return r;
}

inline std::vector<uint32_t> SortedVoxels(const QD_Model& m)
{
    std::vector<uint32_t> v(m.voxels.begin(), m.voxels.end());
    std::sort(v.begin(), v.end());
    return v;
}

// A model of the size whose cells are filled by a fixed pattern (about one in
// three, colours 1..255).
inline QD_PaletteModel PatternRecord(LRV_Vec3i size)
{
    std::vector<uint32_t> voxels;
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x)
                if ((x * 7 + y * 3 + z * 5) % 3 == 0)
                    voxels.push_back(PackVoxel(x, y, z, 1 + (x * 31 + y * 17 + z * 13) % 255));
    return MakeRecord(size, voxels);
}

} // namespace iotest
