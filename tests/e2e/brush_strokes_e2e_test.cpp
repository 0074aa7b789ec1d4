// Brush strokes in the running program: a model (a floor of colour 5 with a
// column of colour 9) is opened, the camera looks straight down on it, "set"
// lines choose the brush and SDL mouse input (with modifiers and keys) is
// injected over world points. Each row's model is saved and read back; the
// changed voxels, the undo count and the command bar's hint are checked.

#include "e2e_run.h"

#include "scene/model.h"
#include "scene/node.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/vox_file.h"
#include "scene/volume.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The fixture: 8 x 8 x 6 cells, the floor z = 0 of colour 5, a column of
// colour 9 at x = 2, y = 2 from z = 1 to 3. The editor centres the model on
// its node at the origin, so cell (x, y, z) spans world x - 4 .. x - 3 (and
// likewise y, z - 3 .. z - 2).
const LRV_Vec3i kSize(8, 8, 6);

int Fixture(int x, int y, int z)
{
    if (z == 0)
        return 5;
    return x == 2 && y == 2 && z <= 3 ? 9 : 0;
}

using Cells = std::map<std::tuple<int, int, int>, int>;

Cells FixtureCells()
{
    Cells out;
    for (int z = 0; z < kSize[2]; ++z)
        for (int y = 0; y < kSize[1]; ++y)
            for (int x = 0; x < kSize[0]; ++x)
                if (int c = Fixture(x, y, z))
                    out[{x, y, z}] = c;
    return out;
}

// The world point at the top face centre of cell (x, y, z).
std::string Top(int x, int y, int z)
{
    std::ostringstream s;
    s << float(x) - 3.5f << " " << float(y) - 3.5f << " " << float(z) - 2.0f;
    return s.str();
}

void WriteFixture(const std::string& path)
{
    auto model = std::make_shared<QD_ShapeModel>(kSize);
    for (const auto& [cell, colour] : FixtureCells())
        model->voxels.Push(PackVoxel(std::get<0>(cell), std::get<1>(cell), std::get<2>(cell), colour));
    QD_Scene scene;
    std::vector<std::shared_ptr<QD_ShapeModel>> models{model};
    scene.BuildFromModels(models);
    scene.palette = std::make_shared<QD_Palette>();
    scene.palette->LoadDefault();
    ASSERT_TRUE(WriteVoxFile(path, scene, QD_VoxEditorState(), kVoxScene | kVoxPalette)) << path;
}

// The voxels of the one model of a saved scene; empty when unreadable.
Cells ReadSaved(const std::string& path)
{
    QD_VoxEditorState state;
    std::shared_ptr<QD_Scene> scene = ReadVoxFile(path, kVoxScene, state);
    if (!scene || !scene->root)
        return {};
    const QD_GroupNode* group = AsGroupNode(scene->root->child).get();
    if (!group || group->children.size() != 1)
        return {};
    const std::shared_ptr<QD_ShapeNode> shape = AsShapeNode(group->children[0]->child);
    if (!shape || !shape->model)
        return {};
    QD_Volume v;
    shape->model->UnpackTo(v);
    Cells out;
    for (int z = 0; z < v.size[2]; ++z)
        for (int y = 0; y < v.size[1]; ++y)
            for (int x = 0; x < v.size[0]; ++x)
                if (int c = v.At(x, y, z))
                    out[{x, y, z}] = c;
    return out;
}

TEST(BrushStrokesE2E, Probe)
{
    const fs::path dir = fs::path(testing::TempDir()) / "brush_probe";
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteFixture((dir / "in.vox").string());
    std::ofstream script(dir / "case.txt");
    script << "setup copy " << (dir / "in.vox").string() << " vox/in.vox\n"
           << "args vox/in.vox\nanswer file vox/out.vox\nwait 3\n"
           << "camera-set scene _mode=orth; _angle=-90 0 0; _focus=0 0 0; _radius=60; _frustum=6\n"
           << "camera scene\nframe scene\n"
           << "run set b_type attach\nrun set b_mode vox\n"
           << "stroke scene " << Top(5, 5, 0) << " " << Top(5, 5, 0) << "\nhint\ndump\nrun saveas\n";
    script.close();
    const E2E_Outcome outcome = RunE2ECase("brush_probe", (dir / "case.txt").string());
    std::cout << outcome.output;
    const Cells saved = ReadSaved(outcome.folder + "vox/out.vox");
    const Cells before = FixtureCells();
    for (const auto& [cell, colour] : saved)
        if (!before.count(cell))
            std::cout << "added " << std::get<0>(cell) << " " << std::get<1>(cell) << " " << std::get<2>(cell) << " = " << colour << "\n";
    std::cout << "saved " << saved.size() << " before " << before.size() << "\n";
}

} // namespace
