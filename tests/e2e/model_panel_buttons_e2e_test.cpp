// The Model panel's buttons as a user meets them: a one-model scene opened
// for editing, the button found by its layout name and clicked (so that the
// line it runs is the one the staged layout binds it to), the scene saved.
// The saved model and the dump's voxel counts must show what the button's
// label names, worked out here from the fixture.

#include "e2e_run.h"
#include "one_model_scene.h"

#include "scene/volume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using CellRule = std::function<int(int x, int y, int z)>;

struct Fixture {
    LRV_Vec3i size;
    CellRule colour;
};

QD_Volume VolumeOf(const Fixture& f)
{
    QD_Volume v(f.size);
    for (int z = 0; z < f.size[2]; ++z)
        for (int y = 0; y < f.size[1]; ++y)
            for (int x = 0; x < f.size[0]; ++x)
                v.Set(LRV_Vec3i(x, y, z), uint8_t(f.colour(x, y, z)));
    return v;
}

// A volume of the size whose cell c takes cell(c).
QD_Volume Mapped(LRV_Vec3i size, const std::function<int(const LRV_Vec3i&)>& cell)
{
    QD_Volume v(size);
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x)
                v.Set(LRV_Vec3i(x, y, z), uint8_t(cell(LRV_Vec3i(x, y, z))));
    return v;
}

// No two cells alike under any flip or quarter turn: the cells of a 3 x 4 x 5
// box, each coloured by its place, some empty; the corners (0, 0, 0) and
// (2, 3, 4) set, so that the voxels reach every side.
const Fixture kUneven{{3, 4, 5}, [](int x, int y, int z) {
                          if ((x + 2 * y + 3 * z) % 4 == 3)
                              return 0;
                          return 1 + (x + 3 * y + 12 * z) % 60;
                      }};

// A solid 5-cube of two colours (1 where x < 2, 2 elsewhere).
const Fixture kSolid{{5, 5, 5}, [](int x, int, int) { return x < 2 ? 1 : 2; }};

// A 4-cube: colour 1 where x = 0 (16 voxels), colour 2 elsewhere (48).
const Fixture kTwoColours{{4, 4, 4}, [](int x, int, int) { return x == 0 ? 1 : 2; }};

// Voxels only in [2, 5) x [1, 3) x [3, 7) of a 10-cube.
const Fixture kCorner{{10, 10, 10}, [](int x, int y, int z) {
                          return x >= 2 && x < 5 && y >= 1 && y < 3 && z >= 3 && z < 7 ? 1 + x + y : 0;
                      }};

QD_Volume Flip(const QD_Volume& s, int axis)
{
    return Mapped(s.size, [&](LRV_Vec3i c) {
        c[axis] = s.size[axis] - 1 - c[axis];
        return s.Get(c);
    });
}

// A quarter turn about the axis: a cell at (.., p1, p2) along the two other
// axes (in the order after the axis, wrapping) goes to (.., S2 - 1 - p2, p1).
QD_Volume QuarterTurn(const QD_Volume& s, int axis)
{
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    LRV_Vec3i size = s.size;
    std::swap(size[a1], size[a2]);
    return Mapped(size, [&](const LRV_Vec3i& d) {
        LRV_Vec3i c = d;
        c[a1] = d[a2];
        c[a2] = s.size[a2] - 1 - d[a1];
        return s.Get(c);
    });
}

// Every voxel a 2 x 2 x 2 block of a volume twice the size.
QD_Volume Doubled(const QD_Volume& s)
{
    const LRV_Vec3i size(2 * s.size[0], 2 * s.size[1], 2 * s.size[2]);
    return Mapped(size, [&](const LRV_Vec3i& d) { return s.Get(LRV_Vec3i(d[0] / 2, d[1] / 2, d[2] / 2)); });
}

// Half the size, each cell the first voxel of its 2 x 2 x 2 block (x fastest).
QD_Volume Halved(const QD_Volume& s)
{
    const LRV_Vec3i size((s.size[0] + 1) / 2, (s.size[1] + 1) / 2, (s.size[2] + 1) / 2);
    return Mapped(size, [&](const LRV_Vec3i& d) {
        for (int o = 0; o < 8; ++o)
            if (int v = s.Get(LRV_Vec3i(2 * d[0] + (o & 1), 2 * d[1] + (o >> 1 & 1), 2 * d[2] + (o >> 2 & 1))))
                return v;
        return 0;
    });
}

QD_Volume Shrunk(const QD_Volume& s)
{
    const QD_IntBox b = s.GetBounds();
    const LRV_Vec3i size(b.max[0] - b.min[0], b.max[1] - b.min[1], b.max[2] - b.min[2]);
    return Mapped(size,
                  [&](const LRV_Vec3i& d) { return s.Get(LRV_Vec3i(d[0] + b.min[0], d[1] + b.min[1], d[2] + b.min[2])); });
}

// Of a solid box: its surface, the voxels inside gone.
QD_Volume Shell(const QD_Volume& s)
{
    return Mapped(s.size, [&](const LRV_Vec3i& c) {
        for (int a = 0; a < 3; ++a)
            if (c[a] == 0 || c[a] == s.size[a] - 1)
                return int(s.Get(c));
        return 0;
    });
}

int VoxelsOf(const QD_Volume& v)
{
    return int(v.cells.size()) - int(std::count(v.cells.begin(), v.cells.end(), uint8_t(0)));
}

struct Row {
    const char* view;  // the button's layout name
    const char* label; // the text it shows
    const Fixture* fixture;
    std::vector<std::string> before; // driver steps before the click
    // The model after the click, from the fixture's.
    std::function<QD_Volume(const QD_Volume&)> result;
    int selectedAfter; // voxels selected after the click
};

// The current colour is 9 in every row, so that a recolouring shows.
const Row kRows[] = {
    {"m_fill", "Fill", &kUneven, {}, [](const QD_Volume& s) { return Mapped(s.size, [](auto) { return 9; }); }, 0},
    {"m_clear", "Clear", &kUneven, {}, [](const QD_Volume& s) { return QD_Volume(s.size); }, 0},
    {"m_hollow", "Hollow", &kSolid, {}, Shell, 0},
    {"m_flip_x", "Flip X", &kUneven, {}, [](const QD_Volume& s) { return Flip(s, 0); }, 0},
    {"m_flip_y", "Flip Y", &kUneven, {}, [](const QD_Volume& s) { return Flip(s, 1); }, 0},
    {"m_flip_z", "Flip Z", &kUneven, {}, [](const QD_Volume& s) { return Flip(s, 2); }, 0},
    {"m_rot_x", "Rot X", &kUneven, {}, [](const QD_Volume& s) { return QuarterTurn(s, 0); }, 0},
    {"m_rot_y", "Rot Y", &kUneven, {}, [](const QD_Volume& s) { return QuarterTurn(s, 1); }, 0},
    {"m_rot_z", "Rot Z", &kUneven, {}, [](const QD_Volume& s) { return QuarterTurn(s, 2); }, 0},
    {"m_x2", "x2", &kUneven, {}, Doubled, 0},
    {"m_half", "1/2", &kUneven, {}, Halved, 0},
    {"m_shrink", "Shrink", &kCorner, {}, Shrunk, 0},
    // The selection rows start with the 16 voxels of colour 1 selected (the
    // only rows with steps before the click).
    {"m_sel_all", "Select all", &kTwoColours, {"run index 1", "run sel_col", "run index 9"},
     [](const QD_Volume& s) { return s; }, 64},
    {"m_sel_none", "None", &kTwoColours, {"run index 1", "run sel_col", "run index 9"},
     [](const QD_Volume& s) { return s; }, 0},
    {"m_sel_inv", "Invert", &kTwoColours, {"run index 1", "run sel_col", "run index 9"},
     [](const QD_Volume& s) { return s; }, 48},
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.view;
}

std::string ScriptOf(const Row& row, const std::string& fixture)
{
    std::string s = "setup copy " + fixture + " vox/in.vox\nargs vox/in.vox\nanswer file vox/out.vox\n";
    s += "run index 9\n";
    for (const std::string& step : row.before)
        s += step + "\n";
    s += "dump\n";
    s += "attribute " + std::string(row.view) + " text\n";
    s += "attribute " + std::string(row.view) + " onClick\n";
    s += "click " + std::string(row.view) + "\nwait 2\ndump\nrun saveas\n";
    s += "expect exit 0\nexpect line e2e: run ok: saveas\n";
    s += "expect line e2e: attribute " + std::string(row.view) + " text " + row.label + "\n";
    return s;
}

class ModelPanelButton : public testing::TestWithParam<Row> {};

TEST_P(ModelPanelButton, DoesWhatItsLabelSays)
{
    const Row& row = GetParam();
    const std::string name = std::string("model_button_") + row.view;
    const std::filesystem::path dir = FreshTestDir(name);
    const std::string fixture = (dir / "in.vox").string();
    ASSERT_TRUE(WriteModelFixture(fixture, row.fixture->size, row.fixture->colour));
    const E2E_Outcome outcome = RunE2ECaseText(name, ScriptOf(row, fixture));

    const QD_Volume before = VolumeOf(*row.fixture);
    const QD_Volume expected = row.result(before);
    QD_Volume saved;
    LRV_Vec3i size;
    ASSERT_TRUE(ReadOneModelScene(outcome.folder + "vox/out.vox", saved, size));
    const std::string bound = [&] {
        const auto lines = LinesAfter(outcome.output, "e2e: attribute " + std::string(row.view) + " onClick ");
        return lines.empty() ? std::string("(none)") : lines[0];
    }();
    EXPECT_EQ(size, expected.size) << row.label << " runs \"" << bound << "\"";
    // The saved cells over the model's size (a model without voxels may come
    // back as a volume without cells).
    const QD_Volume got = Mapped(size, [&](const LRV_Vec3i& c) { return saved.Get(c); });
    EXPECT_TRUE(got.size == expected.size && got.cells == expected.cells)
        << row.label << " runs \"" << bound << "\": " << VoxelsOf(got) << " voxels saved, " << VoxelsOf(expected)
        << " expected";
    // The dumps before and after the click: the voxels of the open model and
    // how many of them are selected.
    const std::vector<std::string> counts = LinesAfter(outcome.output, "voxels: ");
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0], std::to_string(VoxelsOf(before)) + " selected: " + (row.before.empty() ? "0" : "16"));
    EXPECT_EQ(counts[1], std::to_string(VoxelsOf(expected)) + " selected: " + std::to_string(row.selectedAfter))
        << row.label << " runs \"" << bound << "\"";
}

INSTANTIATE_TEST_SUITE_P(Buttons, ModelPanelButton, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.view); });

} // namespace
