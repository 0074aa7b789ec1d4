/*
 * Builds a scene around one model and saves it, and takes a saved scene apart again. Writing packs
 * the non-empty cells into a model and hands it on to be wrapped and saved; reading walks from
 * root to group to single shape and unpacks its model. The two directions share nothing but the
 * file.
 */
#include "one_model_scene.h"

#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/vox_file.h"

#include <cstdint>
#include <vector>

bool WriteOneModelScene(const std::string& path, const std::shared_ptr<QD_ShapeModel>& model)
{
    QD_Scene scene;
    std::vector<std::shared_ptr<QD_ShapeModel>> models{model};
    scene.BuildFromModels(models);
    scene.palette = std::make_shared<QD_Palette>();
    scene.palette->LoadDefault();
    return WriteVoxFile(path, scene, QD_VoxEditorState(), kVoxScene | kVoxPalette);
}

bool WriteModelFixture(const std::string& path, LRV_Vec3i size, const std::function<int(int, int, int)>& colour)
{
    // Gathered where growth doubles, then moved into a list reserved at once:
    // the model's list grows in small fixed steps, a copy each time.
    std::vector<uint32_t> voxels;
    // Empty cells get no entry: a 4-cube with colour 0 at x = 0 stores 48 voxels, not 64.
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x)
                if (int c = colour(x, y, z))
                    voxels.push_back(PackVoxel(x, y, z, c));
    auto model = std::make_shared<QD_ShapeModel>(size);
    model->voxels.Reserve(int(voxels.size()));
    for (uint32_t v : voxels)
        model->voxels.Push(v);
    return WriteOneModelScene(path, model);
}

bool ReadOneModelScene(const std::string& path, QD_Volume& cells, LRV_Vec3i& size)
{
    QD_VoxEditorState state;
    std::shared_ptr<QD_Scene> scene = ReadVoxFile(path, kVoxScene, state);
    if (!scene || !scene->root)
        return false;
    // The raw pointer stays valid because the scene still owns the node.
    const QD_GroupNode* group = AsGroupNode(scene->root->child).get();
    if (!group || group->children.size() != 1)
        return false;
    const std::shared_ptr<QD_ShapeNode> shape = AsShapeNode(group->children[0]->child);
    if (!shape || !shape->model)
        return false;
    // Both outputs are written only here, so every failed check leaves them untouched.
    shape->model->UnpackTo(cells);
    size = shape->model->size;
    return true;
}

QD_Volume ReadSavedVolume(const std::string& path)
{
    QD_Volume v;
    LRV_Vec3i size;
    // The result can be dropped: on failure v stays default-constructed.
    ReadOneModelScene(path, v, size);
    return v;
}
