// Brush strokes in the running program: a model (a floor of colour 5 with a
// column of colour 9) is opened, the camera looks straight down on it, "set"
// lines choose the brush and SDL mouse input (with modifiers and keys) is
// injected over world points. Each row's model is saved and read back; the
// changed voxels, the undo count and the command bar's hint are checked.

#include "e2e_run.h"
#include "one_model_scene.h"
#include "test_files.h"

#include "scene/model.h"
#include "scene/node.h"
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

// The fixture: 8 x 8 x 6 cells, the floor z = 0 of colour 5 for x <= 6 (the
// row x = 7 shows the bare edit box), a column of colour 9 at x = 2, y = 2
// from z = 1 to 3. The editor centres the model on
// its node at the origin, so cell (x, y, z) spans world x - 4 .. x - 3 (and
// likewise y, z - 3 .. z - 2).
const LRV_Vec3i kSize(8, 8, 6);

int Fixture(int x, int y, int z)
{
    if (z == 0)
        return x <= 6 ? 5 : 0;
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
    ASSERT_TRUE(WriteOneModelScene(path, model)) << path;
}

// The voxels of the one model of a saved scene; empty when unreadable.
Cells ReadSaved(const std::string& path)
{
    QD_Volume v;
    LRV_Vec3i size;
    Cells out;
    if (!ReadOneModelScene(path, v, size))
        return out;
    for (int z = 0; z < v.size[2]; ++z)
        for (int y = 0; y < v.size[1]; ++y)
            for (int x = 0; x < v.size[0]; ++x)
                if (int c = v.At(x, y, z))
                    out[{x, y, z}] = c;
    return out;
}

// The start of a case: the fixture copied in and opened, answers for the
// saves, the camera straight down on the model, colour index 1.
std::string CaseStart(const fs::path& dir, const std::vector<std::string>& answers)
{
    WriteFixture((dir / "in.vox").string());
    std::string out = "setup copy " + (dir / "in.vox").string() + " vox/in.vox\nargs vox/in.vox\n";
    for (const std::string& file : answers)
        out += "answer file " + file + "\n";
    // The program starts with colour index 79; the rows draw with 1.
    return out + "wait 3\ncamera-set scene _mode=orth; _angle=-90 0 0; _focus=0 0 0; _radius=60; _frustum=6\n" +
           "run index 1\n";
}

struct Row {
    const char* name;
    std::vector<std::string> steps; // "set ..." lines run on the console, the others are driver steps
    Cells changes;                  // cells whose colour differs from the fixture (0: removed)
    int undo;                       // undo steps after the strokes
    const char* hint;               // the command bar after the strokes; null: not checked
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

std::string Stroke(const std::string& from, const std::string& to, const std::string& extra = "")
{
    return "stroke scene " + from + " " + to + (extra.empty() ? "" : " " + extra);
}

std::string Click(int x, int y, int z, const std::string& extra = "")
{
    return Stroke(Top(x, y, z), Top(x, y, z), extra);
}

Cells FloorOf(int colour)
{
    Cells out;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x <= 6; ++x)
            out[{x, y, 0}] = colour;
    return out;
}

// Cells x0 - rx .. x0 + rx, y0 - ry .. y0 + ry at height z, all of one colour.
Cells Square(int x0, int y0, int z, int rx, int ry, int colour)
{
    Cells out;
    for (int y = y0 - ry; y <= y0 + ry; ++y)
        for (int x = x0 - rx; x <= x0 + rx; ++x)
            out[{x, y, z}] = colour;
    return out;
}

// A rectangle over cells 1..3 x 1..3: the floor there and the column.
Cells RectSelected()
{
    Cells c = Square(2, 2, 0, 1, 1, 0);
    for (int z = 1; z <= 3; ++z)
        c[{2, 2, z}] = 0;
    return c;
}

std::vector<Row> Rows()
{
    const std::string attach = "set b_type attach|set b_mode vox";
    return {
        // The readout follows the pointer: over the voxel just attached.
        {"attach_click", {attach, Click(5, 5, 0)}, {{{5, 5, 1}, 1}}, 1, "x:5   y:5   z:1   i:1  "},
        {"attach_drag", {attach, Stroke(Top(4, 5, 0), Top(6, 5, 0))},
         {{{4, 5, 1}, 1}, {{5, 5, 1}, 1}, {{6, 5, 1}, 1}}, 1, nullptr},
        // A size-3 cube resting on the face; MINUS steps a size of 2 down to 1.
        {"attach_cube", {attach + "|set b_vox_size 3|set b_vox_cube 1", Click(4, 5, 0)},
         [] {
             Cells c;
             for (int z = 1; z <= 3; ++z)
                 for (const auto& [cell, colour] : Square(4, 5, z, 1, 1, 1))
                     c[cell] = colour;
             return c;
         }(),
         1, nullptr},
        {"size_key", {attach + "|set b_vox_size 2|set b_vox_cube 1", "key MINUS", Click(4, 5, 0)}, {{{4, 5, 1}, 1}}, 1,
         nullptr},
        // SHIFT turns attach into erase.
        {"attach_shift", {attach, Click(2, 2, 3, "SHIFT")}, {{{2, 2, 3}, 0}}, 1, nullptr},
        {"erase_vox", {"set b_type erase|set b_mode vox", Click(2, 2, 3)}, {{{2, 2, 3}, 0}}, 1, nullptr},
        // The bare box floor: nothing to erase, no step.
        {"erase_empty_floor", {"set b_type erase|set b_mode vox", Click(7, 4, -1)}, {}, 0, nullptr},
        {"paint_drag", {"set b_type paint|set b_mode vox", Stroke(Top(4, 1, 0), Top(5, 1, 0))},
         {{{4, 1, 0}, 1}, {{5, 1, 0}, 1}}, 1, nullptr},
        // Every voxel of the clicked colour, or the connected region.
        {"remove_colour", {"set b_type remove|set b_region 0", Click(2, 2, 3)},
         {{{2, 2, 1}, 0}, {{2, 2, 2}, 0}, {{2, 2, 3}, 0}}, 1, nullptr},
        {"remove_region", {"set b_type remove|set b_region 1|set b_rsel_col 0", Click(2, 2, 3)},
         [] {
             Cells c = FloorOf(0);
             for (int z = 1; z <= 3; ++z)
                 c[{2, 2, z}] = 0;
             return c;
         }(),
         1, nullptr},
        {"replace", {"set b_type replace|set b_region 0", Click(5, 5, 0)}, FloorOf(1), 1, nullptr},
        // The colour picked first: replacing it by itself changes nothing.
        {"replace_own_colour", {"set b_type replace|set b_region 0", Click(5, 5, 0, "ALT"), Click(5, 5, 0)}, {}, 0,
         nullptr},
        // ALT picks; the next attach uses the colour.
        {"pick_then_attach", {attach, Click(2, 2, 3, "ALT"), Click(5, 5, 0)}, {{{5, 5, 1}, 9}}, 1,
         nullptr},
        // Select strokes, made visible by "zero" (which clears the selection).
        {"select_shift", {"set b_type msel|set b_msel msel|set b_mode vox", Click(5, 5, 0), Click(4, 4, 0, "SHIFT"),
                          "run zero"},
         {{{5, 5, 0}, 0}, {{4, 4, 0}, 0}}, 3, nullptr},
        {"select_alt_shift", {"set b_type msel|set b_msel msel|set b_mode vox",
                              Stroke(Top(3, 5, 0), Top(5, 5, 0)), Click(4, 5, 0, "ALT SHIFT"), "run zero"},
         {{{3, 5, 0}, 0}, {{5, 5, 0}, 0}}, 3, nullptr},
        // CTRL drags the base layer round (x + 2, wrapping); the settings' brush is back after.
        {"loop_then_attach", {attach, Stroke(Top(3, 3, 0), Top(5, 3, 0), "CTRL"), Click(2, 5, 0)},
         [] {
             Cells c;
             for (int y = 0; y < 8; ++y)
                 c[{1, y, 0}] = 0, c[{7, y, 0}] = 5; // the floor's x 0..6 went to 2..7 and 0
             for (int z = 1; z <= 3; ++z)
                 c[{2, 2, z}] = 0, c[{4, 2, z}] = 9;
             c[{2, 5, 1}] = 1;
             return c;
         }(),
         2, nullptr},
        // The settings' brush: a key pressed mid-drag runs no hotkey ("2" would choose erase).
        {"hotkey_mid_drag", {attach, Stroke(Top(4, 6, 0), Top(5, 6, 0), "key 2"), Click(1, 1, 0)},
         {{{4, 6, 1}, 1}, {{5, 6, 1}, 1}, {{1, 1, 1}, 1}}, 2, nullptr},
        // The face region of the floor (all but under the column) pulled one layer out: two layers.
        {"face_drag_out", {"set b_type attach|set b_mode face",
                           "camera-set scene _angle=-40 20 0; _frustum=8", Stroke(Top(5, 5, 0), "1.5 1.5 -0.5")},
         [] {
             Cells c;
             for (int z = 1; z <= 2; ++z)
                 for (int y = 0; y < 8; ++y)
                     for (int x = 0; x <= 6; ++x)
                         if (x != 2 || y != 2)
                             c[{x, y, z}] = 1;
             return c;
         }(),
         1, nullptr},
        // On the bare box floor attach fills its empty cells; erase finds nothing.
        {"face_box_floor", {"set b_type attach|set b_mode face", Click(7, 4, -1)},
         [] {
             Cells c;
             for (int y = 0; y < 8; ++y)
                 c[{7, y, 0}] = 1;
             return c;
         }(),
         1,
         nullptr},
        {"face_erase_box_floor", {"set b_type erase|set b_mode face", Click(7, 4, -1)}, {}, 0, nullptr},
        // Line along the surface, and straight through space.
        {"line", {"set b_type attach|set b_mode geo|set b_geo line", Stroke(Top(1, 6, 0), Top(5, 6, 0))},
         Square(3, 6, 1, 2, 0, 1), 1, nullptr},
        {"line_straight", {"set b_type erase|set b_mode geo|set b_geo line|set b_line_proj 0",
                           Stroke(Top(1, 6, 0), Top(5, 6, 0))},
         Square(3, 6, 0, 2, 0, 0), 1, nullptr},
        // A filled circle of radius 2 on the floor ("radius:3"); the column keeps its voxel.
        {"circle", {"set b_type attach|set b_mode geo|set b_geo circle", Stroke(Top(3, 4, 0), Top(5, 4, 0))},
         [] {
             Cells c;
             for (int dy = -2; dy <= 2; ++dy)
                 for (int dx = -2; dx <= 2; ++dx)
                     if (dx * dx + dy * dy <= 6 && !(dx == -1 && dy == -2))
                         c[{3 + dx, 4 + dy, 1}] = 1;
             return c;
         }(),
         1, nullptr},
        // An unfilled square of radius 2: a hole at its centre.
        {"square_unfilled", {"set b_type attach|set b_mode geo|set b_geo square|set b_center_fill 0",
                             Stroke(Top(5, 5, 0), Top(7, 5, 0))},
         [] {
             Cells c = Square(5, 5, 1, 2, 2, 1);
             c.erase({5, 5, 1});
             return c;
         }(),
         1, nullptr},
        // The built-in pattern (a 3^3 block of colour 79) turned with "9" and
        // nudged one cell towards -x with LEFT, stamped in front of the
        // floor's top face, centred across it.
        {"pattern_keys", {"set b_type attach|set b_mode pattern", "key 9", "key LEFT", Click(5, 5, 0)},
         [] {
             Cells c;
             for (int z = 1; z <= 3; ++z) {
                 const Cells layer = Square(4, 5, z, 1, 1, 79);
                 c.insert(layer.begin(), layer.end());
             }
             return c;
         }(),
         1, nullptr},
        // Erasing, the pattern lies behind the face with the hit cell on its
        // outer layer: the column's top cell and the two below it.
        {"pattern_erase", {"set b_type erase|set b_mode pattern", Click(2, 2, 3)},
         {{{2, 2, 1}, 0}, {{2, 2, 2}, 0}, {{2, 2, 3}, 0}}, 1, nullptr},
        // Rectangle selections, made visible by "zero"; either direction selects the same.
        {"rect_select", {"set b_type msel|set b_msel msel_rect", Stroke(Top(1, 1, 0), Top(3, 3, 0)), "run zero"},
         RectSelected(), 2, nullptr},
        {"rect_select_back", {"set b_type msel|set b_msel msel_rect", Stroke(Top(3, 3, 0), Top(1, 1, 0)), "run zero"},
         RectSelected(), 2, nullptr},
        {"rect_select_shift", {"set b_type msel|set b_msel msel_rect", Stroke(Top(0, 0, 0), Top(1, 1, 0)),
                               Stroke(Top(4, 4, 0), Top(5, 5, 0), "SHIFT"), "run zero"},
         [] {
             Cells c;
             for (int y : {0, 1, 4, 5})
                 for (int x : {0, 1, 4, 5})
                     if ((x < 2) == (y < 2))
                         c[{x, y, 0}] = 0;
             return c;
         }(),
         3, nullptr},
        {"rect_select_alt_shift", {"set b_type msel|set b_msel msel_rect", Stroke(Top(1, 1, 0), Top(3, 3, 0)),
                                   Stroke(Top(2, 2, 0), Top(3, 3, 0), "ALT SHIFT"), "run zero"},
         {{{1, 1, 0}, 0}, {{2, 1, 0}, 0}, {{3, 1, 0}, 0}, {{1, 2, 0}, 0}, {{1, 3, 0}, 0}}, 3, nullptr},
        // Over nothing the status shows dashes (once the hover has been
        // looked up: a few frames on a loaded machine).
        {"status_over_nothing", {attach, Stroke("0 5.5 -3", "0 5.5 -3"), "wait 5"}, {}, 0, "x:-   y:-   z:-   i:-"},
    };
}

class BrushStrokesE2E : public testing::TestWithParam<Row> {};

TEST_P(BrushStrokesE2E, SavedModelHoldsTheStroke)
{
    const Row& row = GetParam();
    const std::string name = std::string("brush_") + row.name;
    const fs::path dir = FreshTestDir(name);
    std::ofstream script(dir / "case.txt");
    script << CaseStart(dir, {"vox/out.vox"});
    for (const std::string& step : row.steps) {
        if (step.rfind("set ", 0) == 0) {
            std::stringstream lines(step);
            std::string line;
            while (std::getline(lines, line, '|'))
                script << "run " << line << "\n";
        } else {
            script << step << "\n";
        }
    }
    script << "hint\ndump\nrun saveas\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase(name, (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    Cells want = FixtureCells();
    for (const auto& [cell, colour] : row.changes) {
        if (colour)
            want[cell] = colour;
        else
            want.erase(cell);
    }
    const Cells saved = ReadSaved(outcome.folder + "vox/out.vox");
    EXPECT_EQ(saved, want);
    for (const auto& [cell, colour] : saved)
        if (!want.count(cell) || want.at(cell) != colour)
            ADD_FAILURE() << "saved (" << std::get<0>(cell) << " " << std::get<1>(cell) << " " << std::get<2>(cell)
                          << ") = " << colour;
    for (const auto& [cell, colour] : want)
        if (!saved.count(cell))
            ADD_FAILURE() << "missing (" << std::get<0>(cell) << " " << std::get<1>(cell) << " " << std::get<2>(cell)
                          << ") = " << colour;
    EXPECT_NE(outcome.output.find("\nundo: " + std::to_string(row.undo) + "\n"), std::string::npos);
    if (row.hint) {
        const std::string last = "e2e: hint " + std::string(row.hint) + "\ne2e: dump\n";
        EXPECT_NE(outcome.output.find(last), std::string::npos) << row.hint;
    }
    if (HasFailure())
        std::cout << "---- output of " << name << " ----\n" << outcome.output;
}

// A stroke and an undo step (the history's Undo, which "cmd undo" runs): the
// file saved after the undo holds the same bytes as the one saved before the
// stroke.
TEST(BrushUndoE2E, UndoneStrokeSavesTheSameBytes)
{
    const std::string name = "brush_undo";
    const fs::path dir = FreshTestDir(name);
    std::ofstream script(dir / "case.txt");
    script << CaseStart(dir, {"vox/before.vox", "vox/after.vox"}) << "run set b_type attach\nrun set b_mode vox\nrun saveas\n"
           << Stroke(Top(4, 5, 0), Top(6, 5, 0)) << "\nundo\nrun saveas\n";
    script.close();
    const E2E_Outcome outcome = RunE2ECase(name, (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.output.find("e2e: undo 1 ok 1"), std::string::npos);
    const std::string before = ReadFileBytes(outcome.folder + "vox/before.vox");
    const std::string after = ReadFileBytes(outcome.folder + "vox/after.vox");
    EXPECT_FALSE(before.empty());
    EXPECT_TRUE(after == before) << "sizes " << before.size() << " and " << after.size();
    if (HasFailure())
        std::cout << "---- output of " << name << " ----\n" << outcome.output;
}

// The colour pick sees the scene: over model b in front of the edited model a
// it takes b's colour, not the colour of a's voxel behind. "corner": a is a
// 4-cube of colour 1 over world -2..2, b one of colour 2 over 0..4.
TEST(BrushPickE2E, AModelInFrontGivesItsColour)
{
    const std::string name = "brush_pick_in_front";
    const fs::path dir = FreshTestDir(name);
    std::ofstream script(dir / "case.txt");
    script << "setup fixture corner vox/in.vox\nargs vox/in.vox\nanswer file vox/out.vox\npath 0\nwait 3\n"
           << "camera-set scene _mode=orth; _angle=-90 0 0; _focus=0 0 0; _radius=60; _frustum=6\n"
           << "run index 5\nrun set b_type paint\nrun set b_mode vox\n"
           // ALT picks over b's top (a's voxel (3, 3, 3) lies below it), then
           // a's uncovered top voxel (0, 0, 3) is painted.
           << "stroke scene 1.5 1.5 4 1.5 1.5 4 ALT\n"
           << "stroke scene -1.5 -1.5 2 -1.5 -1.5 2\n"
           << "run saveas\n";
    script.close();
    const E2E_Outcome outcome = RunE2ECase(name, (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);

    QD_VoxEditorState state;
    const std::shared_ptr<QD_Scene> scene = ReadVoxFile(outcome.folder + "vox/out.vox", kVoxScene, state);
    const QD_GroupNode* group = scene && scene->root ? AsGroupNode(scene->root->child).get() : nullptr;
    ASSERT_TRUE(group && !group->children.empty());
    const auto* a = dynamic_cast<const QD_ShapeNode*>(group->children[0]->child.get());
    ASSERT_TRUE(a && a->model);
    int painted = -1;
    for (uint32_t v : a->model->voxels)
        if (VoxelX(v) == 0 && VoxelY(v) == 0 && VoxelZ(v) == 3)
            painted = VoxelColour(v);
    EXPECT_EQ(painted, 2);
    if (HasFailure())
        std::cout << "---- output of " << name << " ----\n" << outcome.output;
}

// The voxel brush previews its stamp while the mouse only hovers over the
// model, once the brush is bigger than one cell: a flat cube of size s in
// front of the hovered top face is s x s cells. Size 1 and a point off the
// model show no preview. The hover also shows the brush size after the
// steps that may change it: a CTRL+ALT drag from a face sets it to twice the
// distance dragged, one that starts over nothing and a key pressed during a
// stroke leave it; neither size drag records an edit.
TEST(VoxelBrushHoverE2E, StampShownAboveSizeOne)
{
    const std::string name = "voxel_brush_hover";
    const fs::path dir = FreshTestDir(name);
    struct Hover {
        std::string steps;
        const char* preview;
    };
    const Hover hovers[] = {
        {"run set b_vox_size 1\nmove scene 0.5 0.5", "0 0"},
        {"run set b_vox_size 3\nmove scene 0.51 0.5", "1 9"},
        {"run set b_vox_size 2\nmove scene 0.5 0.5", "1 4"},
        {"run set b_vox_size 4\nmove scene 0.51 0.5", "1 16"},
        {"move scene 0.02 0.02", "0 0"},
        {"run set b_vox_size 1\nmove scene 0.5 0.5", "0 0"},
        // 1.25 cells from the pressed cell's centre: size ceil(2.5).
        {Stroke(Top(4, 4, 0), "1.75 0.5 -2", "CTRL ALT") + "\nmove scene 0.51 0.5", "1 9"},
        {Stroke("0 5.5 -3", Top(7, 4, 0), "CTRL ALT") + "\nmove scene 0.5 0.5", "1 9"},
        {"dump\n" + Stroke(Top(4, 6, 0), Top(5, 6, 0), "key PLUS") + "\nmove scene 0.51 0.5", "1 9"},
    };
    std::ofstream script(dir / "case.txt");
    script << CaseStart(dir, {}) << "run set b_type attach\nrun set b_mode vox\nrun set b_vox_vol 0\nrun set b_vox_cube 1\n";
    for (const Hover& h : hovers)
        script << h.steps << "\npreview\n";
    script << "dump\n";
    script.close();
    const E2E_Outcome outcome = RunE2ECase(name, (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    std::vector<std::string> want;
    for (const Hover& h : hovers)
        want.push_back(h.preview);
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: preview "), want);
    // The size drags recorded nothing; the stroke one step.
    EXPECT_EQ(DumpCounts(outcome.output, "undo"), (std::vector<int>{0, 1}));
    if (HasFailure())
        std::cout << "---- output of " << name << " ----\n" << outcome.output;
}

INSTANTIATE_TEST_SUITE_P(Rows, BrushStrokesE2E, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
