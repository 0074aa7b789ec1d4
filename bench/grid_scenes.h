#pragma once

// Scenes of the drawing benchmarks as users build them: n x n x n models of
// side^3 cells standing apart in a grid (gaps of a third of a side between
// them), the lowest layer standing on the ground. "noisy" models fill each
// cell with probability 1/4 in a random colour (about 4.5 exposed faces per
// voxel, none of them mergeable); "solid" models are full cubes coloured by
// noise bands (a few thousand merged rectangles each). Every model is a model
// of its own (no shared models). DotScene: many models of one voxel each.

#include <cstdint>
#include <memory>
#include <vector>

#include "render_scenes.h"
#include "scene/model.h"
#include "scene/node.h"
#include "scene/scene.h"

// A side^3 model whose cells are filled with probability 1/4, colours 1..255.
inline std::shared_ptr<QD_ShapeModel> NoisyModel(int side, uint32_t seed)
{
    uint32_t state = seed * 2654435761u + 12345u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(side, side, side));
    model->voxels.Reserve(side * side * side / 4 + 4096);
    for (int z = 0; z < side; ++z)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const uint32_t r = next();
                if ((r & 3) == 0)
                    model->voxels.Push(PackVoxel(x, y, z, int(1 + (r >> 8) % 255)));
            }
    return model;
}

// Distance between the centres of neighbouring models of a grid.
inline int GridSpacing(int side)
{
    return side + side / 3;
}

// The models placed in a grid (model i at column i % n, row i / n % n, layer
// i / n^2), centred on the origin in x and y; bounds up to date.
inline std::shared_ptr<QD_Scene> GridOf(const std::vector<std::shared_ptr<QD_ShapeModel>>& models, int n)
{
    auto scene = std::make_shared<QD_Scene>();
    scene->NewRoot();
    std::vector<std::shared_ptr<QD_XformNode>> nodes;
    for (size_t i = 0; i < models.size(); ++i) {
        const LRV_Vec3i s = models[i]->size;
        const int spacing = GridSpacing(s[0]);
        const int cell[3] = {int(i) % n, int(i) / n % n, int(i) / (n * n)};
        QD_Transform t;
        t.t[0] = (2 * cell[0] - (n - 1)) * spacing / 2;
        t.t[1] = (2 * cell[1] - (n - 1)) * spacing / 2;
        t.t[2] = s[2] / 2 + cell[2] * spacing;
        nodes.push_back(std::make_shared<QD_XformNode>(t, std::make_shared<QD_ShapeNode>(models[i]),
                                                       scene->layers.empty() ? nullptr : scene->layers[0]));
    }
    auto group = AsGroupNode(scene->root->child);
    group->SetChildren(std::move(nodes));
    group->boundsDirty = true;
    scene->root->child->UpdateBounds(false);
    return scene;
}

// n^3 models of side^3 cells in a grid; one model alone (n = 1) stands at the
// origin, on the ground.
inline std::shared_ptr<QD_Scene> GridScene(bool noisy, int n, int side)
{
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    for (int m = 0; m < n * n * n; ++m)
        models.push_back(noisy ? NoisyModel(side, uint32_t(m))
                               : NoiseColouredSolid(side, LRV_Vec3f(float(m * 37), float(m * 11), float(m * 5))));
    return GridOf(models, n);
}

// count models of one voxel each (colours 1..255 in turn), every one a model
// of its own, in the smallest grid that holds them, side by side.
inline std::shared_ptr<QD_Scene> DotScene(int count)
{
    int n = 1;
    while (n * n * n < count)
        ++n;
    std::vector<std::shared_ptr<QD_ShapeModel>> models;
    models.reserve(size_t(count));
    for (int m = 0; m < count; ++m) {
        auto model = std::make_shared<QD_ShapeModel>(LRV_Vec3i(1, 1, 1));
        model->voxels.Push(PackVoxel(0, 0, 0, 1 + m % 255));
        models.push_back(std::move(model));
    }
    return GridOf(models, n);
}
