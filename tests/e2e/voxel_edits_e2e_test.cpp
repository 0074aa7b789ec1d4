// Whole-model voxel edits in the running program: each model is opened (the
// first by argument, the others with "open"), console lines change it, and
// "saveas", answered by the script, writes it; the saved files are read back
// and their sizes and voxels checked. The same case runs with the GPU map
// programs (the shipped config.txt) and on the CPU.

#include "e2e_run.h"
#include "one_model_scene.h"

#include "scene/model.h"
#include "scene/volume.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Cell {
    int x, y, z, colour;
    friend bool operator==(const Cell&, const Cell&) = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& c)
{
    return out << "(" << c.x << " " << c.y << " " << c.z << ": " << c.colour << ")";
}

using CellRule = std::function<int(int x, int y, int z)>;

std::vector<Cell> CellsWhere(LRV_Vec3i size, const CellRule& rule)
{
    std::vector<Cell> out;
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x)
                if (int c = rule(x, y, z))
                    out.push_back({x, y, z, c});
    return out;
}

// The shell of a 5^3 cube, optionally with a hole in one wall.
int HollowBox(int x, int y, int z, bool hole)
{
    if (hole && x == 0 && y == 2 && z == 2)
        return 0;
    return x == 0 || y == 0 || z == 0 || x == 4 || y == 4 || z == 4 ? 6 : 0;
}

struct Row {
    const char* name;
    LRV_Vec3i size;
    std::vector<Cell> cells;
    std::vector<std::string> lines;
    bool changes;         // every line runs ok (else every line fails)
    LRV_Vec3i savedSize;  // SIZE of the saved model
    std::vector<Cell> saved; // its voxels, x fastest
};

std::vector<Row> Rows()
{
    const LRV_Vec3i cube(5, 5, 5);
    const std::vector<Cell> row3 = {{0, 0, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 3}};
    const std::vector<Cell> shearFixture = {{0, 1, 0, 2}, {2, 1, 0, 3}, {4, 1, 0, 4}, {4, 6, 0, 5}};
    return {
        // (x, y, z) -> (x, 29 - z, y)
        {"rot90", {10, 20, 30}, {{1, 2, 3, 5}, {9, 19, 29, 7}}, {"rot90 x"}, true, {10, 30, 20},
         {{1, 26, 2, 5}, {9, 0, 19, 7}}},
        {"hollow", cube, CellsWhere(cube, [](int, int, int) { return 6; }), {"flood 0"}, true, cube,
         CellsWhere(cube, [](int x, int y, int z) { return HollowBox(x, y, z, false); })},
        {"closed_box", cube, CellsWhere(cube, [](int x, int y, int z) { return HollowBox(x, y, z, false); }),
         {"flood 7"}, true, cube,
         CellsWhere(cube, [](int x, int y, int z) { return HollowBox(x, y, z, false) ? 6 : 7; })},
        {"holed_box", cube, CellsWhere(cube, [](int x, int y, int z) { return HollowBox(x, y, z, true); }),
         {"flood 7"}, false, cube, CellsWhere(cube, [](int x, int y, int z) { return HollowBox(x, y, z, true); })},
        {"repeat", {3, 1, 1}, row3, {"repeat x -2"}, true, {6, 1, 1},
         {{0, 0, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 3}, {3, 0, 0, 3}, {4, 0, 0, 2}, {5, 0, 0, 1}}},
        // Layer x moves by x / 2 along y; what leaves the volume is lost.
        {"shear", {5, 8, 1}, shearFixture, {"shear x 0.5"}, true, {5, 8, 1}, {{0, 1, 0, 2}, {2, 2, 0, 3}, {4, 3, 0, 4}}},
        // Halved, a plate one cell thick keeps one layer: a 20 x 20 block
        // centred on it.
        {"plate_half", {40, 40, 1}, CellsWhere({40, 40, 1}, [](int, int, int) { return 4; }), {"scale 0.5"}, true,
         {40, 40, 1},
         CellsWhere({40, 40, 1}, [](int x, int y, int) { return x >= 10 && x < 30 && y >= 10 && y < 30 ? 4 : 0; })},
        {"rejected", {3, 1, 1}, row3, {"prim foo", "rot 45", "rot90 x y", "flip 1", "ero 1"}, false, {3, 1, 1}, row3},
    };
}

void WriteFixture(const Row& row, const std::string& path)
{
    auto model = std::make_shared<QD_ShapeModel>(row.size);
    for (const Cell& c : row.cells)
        model->voxels.Push(PackVoxel(c.x, c.y, c.z, c.colour));
    ASSERT_TRUE(WriteOneModelScene(path, model)) << path;
}

// The one model of a saved scene: its size and voxels; size 0 when unreadable.
std::pair<LRV_Vec3i, std::vector<Cell>> ReadSavedModel(const std::string& path)
{
    QD_Volume v;
    LRV_Vec3i size;
    if (!ReadOneModelScene(path, v, size))
        return {};
    std::vector<Cell> cells = CellsWhere(v.size, [&](int x, int y, int z) { return int(v.At(x, y, z)); });
    return {size, cells};
}

class VoxelEditsE2E : public testing::TestWithParam<bool> {};

TEST_P(VoxelEditsE2E, SavedModelsHoldTheEdits)
{
    const bool gpu = GetParam();
    const std::string name = gpu ? "voxel_edits_gl" : "voxel_edits_cpu";
    const fs::path fixtures = FreshTestDir(name + "_fixtures");
    const std::vector<Row> rows = Rows();

    // One run: the first model by argument, the rest through "open"; each
    // saved under a new name as soon as its lines ran. (setup copy takes the
    // fixtures by absolute path.)
    std::ofstream script(fixtures / "case.txt");
    // Named outright: the shipped "auto" picks the CPU on a software renderer.
    script << "setup write config/config.txt model_editor : { compute : " << (gpu ? "gl" : "cpu") << " }\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string file = "in" + std::to_string(i) + ".vox";
        WriteFixture(rows[i], (fixtures / file).string());
        script << "setup copy " << (fixtures / file).string() << " vox/" << file << "\n";
        script << "answer file vox/out" << i << ".vox\n";
    }
    script << "args vox/in0.vox\n";
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            script << "run open [[vox/in" << i << ".vox]]\n";
        for (const std::string& line : rows[i].lines)
            script << "run " << line << "\n";
        script << "run saveas\n";
    }
    script.close();

    const E2E_Outcome outcome = RunE2ECase(name, (fixtures / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        for (const std::string& line : row.lines)
            EXPECT_NE(outcome.output.find((row.changes ? "e2e: run ok: " : "e2e: run failed: ") + line + "\n"),
                      std::string::npos)
                << line;
        const auto [size, cells] = ReadSavedModel(outcome.folder + "vox/out" + std::to_string(i) + ".vox");
        EXPECT_EQ(size, row.savedSize);
        EXPECT_EQ(cells, row.saved);
    }
    if (HasFailure())
        std::cout << "---- output of " << name << " ----\n" << outcome.output;
}

INSTANTIATE_TEST_SUITE_P(Compute, VoxelEditsE2E, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Gl" : "Cpu"; });

} // namespace
