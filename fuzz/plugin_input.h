#pragma once

// For the file plug-in targets: the plug-ins read files by path, so each input
// goes to a per-process temporary file first; and the checks every imported
// model must pass.

#include "base/image.h"
#include "editor/plugin.h"
#include "fuzz_support.h"
#include "scene/palette_model.h"

#include <cstdio>
#include <string>
#include <unistd.h>

// Writes the input to this process's temporary file; its path, or the empty
// text when it cannot be written.
inline std::string WriteInputFile(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/qd_fuzz_plugin_" + std::to_string(getpid());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    const bool ok = size == 0 || std::fwrite(data, size, 1, f) == 1;
    return std::fclose(f) == 0 && ok ? path : std::string();
}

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
    const std::string path = WriteInputFile(data, size);
    if (path.empty())
        return;
    QD_PaletteModel record;
    if (plugin.ImportModel(path.c_str(), "", &record))
        CheckModel(record.model);
    LRV_Image image;
    if (plugin.ImportImage(path.c_str(), "", &image))
        Check(image.width == 256 && image.height == 1 && image.format == LRV_IMAGE_RGBA8);
}
