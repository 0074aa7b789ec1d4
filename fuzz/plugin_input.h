#pragma once

// For the file plug-in targets: the plug-ins read files by path, so each input
// goes to a temporary file first, removed again once the input is done; and
// the checks every imported model must pass.

#include "base/image.h"
#include "editor/plugin.h"
#include "fuzz_support.h"
#include "scene/palette_model.h"

#include <cstdio>
#include <string>
#include <unistd.h>

// The input in this process's temporary file while the object lives; path is
// empty when the file cannot be written.
struct FuzzInputFile {
    FuzzInputFile(const uint8_t* data, size_t size)
    {
        const std::string name = "/tmp/qd_fuzz_plugin_" + std::to_string(getpid());
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f)
            return;
        const bool ok = size == 0 || std::fwrite(data, size, 1, f) == 1;
        if (std::fclose(f) == 0 && ok)
            path = name;
        else
            std::remove(name.c_str());
    }
    ~FuzzInputFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    std::string path;
};

// Sizes within 1..256 and every voxel inside with a colour.
inline void CheckModel(const QD_Model& m)
{
    for (int a = 0; a < 3; ++a)
        Check(m.size[a] >= 1 && m.size[a] <= 256);
    for (uint32_t v : m.voxels)
        Check(VoxelX(v) < m.size[0] && VoxelY(v) < m.size[1] && VoxelZ(v) < m.size[2] && VoxelColour(v) != 0);
}

// The model and palette imports of one volume plug-in over the input: an
// accepted model must pass CheckModel, a palette picture be 256 by 1 RGBA.
inline void FuzzVolumePlugin(QD_Plugin& plugin, const uint8_t* data, size_t size)
{
    const FuzzInputFile file(data, size);
    if (file.path.empty())
        return;
    QD_PaletteModel record;
    if (plugin.ImportModel(file.path.c_str(), "", &record))
        CheckModel(record.model);
    LRV_Image image;
    if (plugin.ImportImage(file.path.c_str(), "", &image))
        Check(image.width == 256 && image.height == 1 && image.format == LRV_IMAGE_RGBA8);
}
