#pragma once

// The scene of the scene-file benchmarks: 64 models of 128^3 cells, each cell
// filled with probability 1/4 with a random colour (about 524k voxels, 2 MiB
// of voxel records per model, 128 MiB per file), standing apart in a 4 x 4 x 4
// grid (grid_scenes.h), built once.

#include "grid_scenes.h"
#include "scene/model.h"
#include "scene/scene.h"

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline std::shared_ptr<QD_Scene> MakeBenchVoxScene()
{
    uint32_t state = 12345;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    for (int m = 0; m < 64; ++m) {
        auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(128, 128, 128));
        model->voxels.Reserve(128 * 128 * 128 / 4 + 4096);
        for (uint32_t z = 0; z < 128; ++z)
            for (uint32_t y = 0; y < 128; ++y)
                for (uint32_t x = 0; x < 128; ++x) {
                    uint32_t r = next();
                    if ((r & 3) == 0)
                        model->voxels.Push(x | y << 8 | z << 16 | (1 + (r >> 8) % 255) << 24);
                }
        models.push_back(std::move(model));
    }
    return GridOf(models, 4);
}

inline const std::shared_ptr<QD_Scene>& BenchVoxScene()
{
    static const std::shared_ptr<QD_Scene> scene = MakeBenchVoxScene();
    return scene;
}

// The size of a file; 0 when it cannot be read.
inline int64_t BenchFileSize(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}
