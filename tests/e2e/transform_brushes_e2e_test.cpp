// The scale, wrap and resize brushes in the running program: the +X resize
// handle of the gizmo is dragged with SDL input (the driver's drag step) and
// ENTER commits. The handle's place on screen comes from the scene view's
// camera, printed by a first run of the same start-up. Saved files are read
// back.

#include "e2e_run.h"
#include "view_camera.h"
#include "one_model_scene.h"
#include "test_files.h"


#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A 16 x 6 x 6 model on the ground at the origin (world x -8..8, y -3..3,
// z 0..6) with a block at cells x 1..4, y and z 1..4 whose colour tells its
// column: 11 + (x - 1).
const LRV_Vec3i kSize(16, 6, 6);
int BlockColour(int x, int y, int z)
{
    return x >= 1 && x < 5 && y >= 1 && y < 5 && z >= 1 && z < 5 ? 10 + x : 0;
}

// The colours along x of the row y = 2, z = 2 (0 where empty).
std::vector<int> Row(const QD_Volume& v)
{
    std::vector<int> row;
    for (int x = 0; x < v.size[0]; ++x)
        row.push_back(v.size[1] > 2 && v.size[2] > 2 ? v.At(x, 2, 2) : -1);
    return row;
}

// The fixture written into the (fresh) folder, the case's start (the fixture
// copied in and opened, the camera orbiting as given) and the scene view's
// camera, printed by a first run of that start. False without a camera line.
bool PrepareCase(const std::string& name, const fs::path& dir, const std::string& orbit, std::string& start,
                 Camera& cam, LRV_Vec3i size = kSize, int (*colour)(int, int, int) = BlockColour)
{
    if (!WriteModelFixture((dir / "in.vox").string(), size, colour))
        return false;
    start = "setup copy " + (dir / "in.vox").string() + " vox/in.vox\n" + "args vox/in.vox\n" + "orbit scene " +
            orbit + "\n";
    return LookCamera(dir, name + "_look", start, cam);
}

// The middle of the +X resize cube of the box in the world.
LRV_Vec3f PlusXCube(const Camera& cam, const float box[6])
{
    const LRV_Vec3f centre((box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2);
    float k = cam.h[1] * 0.5f;
    if (!cam.ortho)
        k *= std::max(-(centre - cam.p).Dot(cam.z), 1.0f);
    LRV_Vec3f handle = centre;
    handle[0] = box[3] + 0.54f * k;
    return handle;
}

// "drag scene" from the +X resize cube of the box to cells further along x.
std::string DragPlusXCube(const Camera& cam, const float box[6], float cells, const char* modifiers = "")
{
    const LRV_Vec3f handle = PlusXCube(cam, box);
    LRV_Vec3f to = handle;
    to[0] += cells;
    const LRV_Vec2f a = Project(cam, handle), b = Project(cam, to);
    std::ostringstream s;
    s << "drag scene " << a[0] << " " << a[1] << " " << b[0] << " " << b[1] << " " << modifiers << "\n";
    return s.str();
}

// A paint box locked on y and z and kept by the gizmo: a click on the top of
// the block's column x = 3 (ColumnTopClick) boxes that column through the
// whole volume (world box kColumn).
const char kKeptColumnBox[] = "run set b_type paint\n"
                              "run set b_mode box\n"
                              "run set b_axis_y 1\n"
                              "run set b_axis_z 1\n"
                              "run set b_gizmo 1\n";
const float kColumn[6] = {-5, -3, 0, -4, 3, 6};

std::string ColumnTopClick(const Camera& cam)
{
    const LRV_Vec2f top = Project(cam, LRV_Vec3f(-4.5f, 0.5f, 5));
    std::ostringstream click;
    click << "click scene " << top[0] << " " << top[1] << "\n";
    return click.str();
}

// Steps "drag scene" along the ring of radius r about c in the plane z = c.z,
// from angle a0 to a1 (degrees) in one drag.
std::string DragOnRing(const Camera& cam, const LRV_Vec3f& c, float a0, float a1, const char* modifiers)
{
    float r = cam.h[1] * 0.7f;
    if (!cam.ortho)
        r *= std::max(-(c - cam.p).Dot(cam.z), 1.0f);
    const auto at = [&](float deg) {
        const float a = deg * 3.14159265f / 180.0f;
        return Project(cam, c + LRV_Vec3f(std::cos(a), std::sin(a), 0) * r);
    };
    const LRV_Vec2f p = at(a0), q = at(a1);
    std::ostringstream s;
    s << "drag scene " << p[0] << " " << p[1] << " " << q[0] << " " << q[1] << " " << modifiers << "\n";
    return s.str();
}

// A row of three voxels along x (colours 11, 12, 13 at cells x 4..6, y 5,
// z 5) in a 10^3 model on the ground at the origin.
int RowColour(int x, int y, int z) { return y == 5 && z == 5 && x >= 4 && x <= 6 ? 7 + x : 0; }

// A quarter turn about z (the z ring dragged anticlockwise seen from above,
// SHIFT snapping to 5 degrees) stands the row along y through the same
// centre, its first voxel at the low y end; ESC in between drops a turn.
TEST(TransformBrushesE2E, RotateRowQuarterTurnAboutZ)
{
    const fs::path dir = FreshTestDir("rotate_brush_e2e");
    std::string start;
    Camera cam;
    ASSERT_TRUE(PrepareCase("rotate_brush", dir, "-80 0 60", start, cam, LRV_Vec3i(10, 10, 10), RowColour));

    // The row's bounds [4, 7) x [5, 6) x [5, 6) in the world: x and y less 5.
    const LRV_Vec3f centre(0.5f, 0.5f, 5.5f);
    std::ofstream script(dir / "case.txt");
    script << start << "answer file vox/dropped.vox\n"
           << "answer file vox/turned.vox\n"
           << "run set b_type rotate\n"
           << DragOnRing(cam, centre, 45, 137, "SHIFT") << "key ESC\n"
           << "key ENTER\n"
           << "dump\n"
           << "run saveas\n"
           << DragOnRing(cam, centre, 45, 137, "SHIFT") << "key ENTER\n"
           << "dump\n"
           << "run saveas\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("rotate_brush", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.output.find("\nundo: 0\n"), std::string::npos);
    EXPECT_NE(outcome.output.find("\nundo: 1\n"), std::string::npos);

    const QD_Volume dropped = ReadSavedVolume(outcome.folder + "vox/dropped.vox");
    ASSERT_EQ(dropped.size, LRV_Vec3i(10, 10, 10));
    EXPECT_EQ(dropped.At(4, 5, 5), 11);
    EXPECT_EQ(dropped.At(6, 5, 5), 13);

    const QD_Volume turned = ReadSavedVolume(outcome.folder + "vox/turned.vox");
    ASSERT_EQ(turned.size, LRV_Vec3i(10, 10, 10));
    std::vector<int> column, row;
    for (int i = 3; i <= 7; ++i) {
        column.push_back(turned.At(5, i, 5));
        row.push_back(turned.At(i, 5, 5));
    }
    EXPECT_EQ(column, (std::vector<int>{0, 11, 12, 13, 0}));
    EXPECT_EQ(row, (std::vector<int>{0, 0, 12, 0, 0}));
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// A box kept by the gizmo has its own undo until ENTER: a handle drag
// widens the box of one clicked column, "cmd undo_brush" gives the first box
// back, "cmd redo_brush" and "cmd undo_brush" walk the step again, and ENTER
// commits the box then shown as one step of the history. A fresh start with
// the same drag and ENTER paints the wider box.
TEST(TransformBrushesE2E, KeptBoxHandleDragAndBrushUndo)
{
    const fs::path dir = FreshTestDir("box_brush_undo_e2e");
    std::string start;
    Camera cam;
    ASSERT_TRUE(PrepareCase("box_brush_undo", dir, "-30 30 60", start, cam));

    const std::string boxColumn = std::string(kKeptColumnBox) + ColumnTopClick(cam);
    std::ofstream script(dir / "case.txt");
    script << start << "answer file vox/undone.vox\n"
           << boxColumn << "wait 2\n"
           << "hint\n"
           << DragPlusXCube(cam, kColumn, 3.5f) << "dump\n"
           << "run cmd undo_brush\n"
           << "hint\n"
           << "run cmd redo_brush\n"
           << "hint\n"
           << "run cmd undo_brush\n"
           << "hint\n"
           << "key ENTER\n"
           << "dump\n"
           << "run saveas\n"
           << "restart\n"
           << "args vox/in.vox\n"
           << "answer file vox/dragged.vox\n"
           << "orbit scene -30 30 60\n"
           << boxColumn << "wait 2\n"
           << DragPlusXCube(cam, kColumn, 3.5f) << "dump\n"
           << "key ENTER\n"
           << "dump\n"
           << "run saveas\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("box_brush_undo", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(DumpCounts(outcome.output, "undo"), (std::vector<int>{0, 1, 0, 1}));

    // The cursor status after the click, then the box sizes: one column,
    // four after the redo, one again.
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: hint "), (std::vector<std::string>{"x:3   y:3   z:4   i:13 ", "x.1   y.6   z.6  ",
                                                                "x.4   y.6   z.6  ", "x.1   y.6   z.6  "}));

    // Undone: only column 3 painted, in one new colour.
    const QD_Volume undone = ReadSavedVolume(outcome.folder + "vox/undone.vox");
    ASSERT_EQ(undone.size, kSize);
    const std::vector<int> undoneRow = Row(undone);
    const int paint = undoneRow[3];
    EXPECT_NE(paint, 0);
    EXPECT_NE(paint, 13);
    EXPECT_EQ(undoneRow, (std::vector<int>{0, 11, 12, paint, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Dragged: columns 3 and 4 painted.
    const QD_Volume dragged = ReadSavedVolume(outcome.folder + "vox/dragged.vox");
    ASSERT_EQ(dragged.size, kSize);
    EXPECT_EQ(Row(dragged), (std::vector<int>{0, 11, 12, paint, paint, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// The tool bar's brush undo and redo buttons offer the kept box's own steps:
// enabled while there is a step to walk, and a click on each walks it.
TEST(TransformBrushesE2E, BrushUndoButtonsWalkTheKeptBox)
{
    const fs::path dir = FreshTestDir("box_brush_buttons_e2e");
    std::string start;
    Camera cam;
    ASSERT_TRUE(PrepareCase("box_brush_buttons", dir, "-30 30 60", start, cam));
    std::ofstream script(dir / "case.txt");
    script << start << kKeptColumnBox << ColumnTopClick(cam) << "wait 2\n"
           << DragPlusXCube(cam, kColumn, 3.5f) << "wait 1\n"
           << "attribute undo_brush disabled\n"
           << "attribute redo_brush disabled\n"
           << "click undo_brush\nwait 1\n"
           << "hint\n"
           << "attribute undo_brush disabled\n"
           << "attribute redo_brush disabled\n"
           << "click redo_brush\nwait 1\n"
           << "hint\n"
           << "attribute redo_brush disabled\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("box_brush_buttons", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: attribute "),
              (std::vector<std::string>{"undo_brush disabled 0", "redo_brush disabled 1", "undo_brush disabled 1",
                                        "redo_brush disabled 0", "redo_brush disabled 1"}));
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: hint "),
              (std::vector<std::string>{"x.1   y.6   z.6  ", "x.4   y.6   z.6  "}));
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

TEST(TransformBrushesE2E, HandleDragThenEnter)
{
    const fs::path dir = FreshTestDir("transform_brushes_e2e");
    std::string start;
    Camera cam;
    ASSERT_TRUE(PrepareCase("transform_brushes", dir, "-30 30 60", start, cam));

    // World boxes: the block (the wrap and scale source) and the volume.
    const float block[6] = {-7, -2, 1, -3, 2, 5};
    const float volume[6] = {-8, -3, 0, 8, 3, 6};
    std::ofstream script(dir / "case.txt");
    script << start << "answer file vox/scaled.vox\n"
           << "answer file vox/wrapped.vox\n"
           << "answer file vox/mirrored.vox\n"
           << "answer file vox/resized.vox\n"
           // Twice the width.
           << "run set b_type scale\n"
           << DragPlusXCube(cam, block, 4.5f) << "key ENTER\n"
           << "dump\n"
           << "run saveas\n"
           << "undo\n"
           // Two repeats with two empty columns between them.
           << "run set b_type wrap\n"
           << "run set b_wrap_space_x 2\n"
           << DragPlusXCube(cam, block, 8.5f) << "key ENTER\n"
           << "run saveas\n"
           << "undo\n"
           << "run set b_mirror_x 1\n"
           << DragPlusXCube(cam, block, 8.5f) << "key ENTER\n"
           << "run saveas\n"
           << "undo\n"
           << "run set b_mirror_x 0\n"
           // The edit volume four cells wider.
           << "run set b_type resize\n"
           << DragPlusXCube(cam, volume, 4.5f) << "key ENTER\n"
           << "run saveas\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("transform_brushes", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.output.find("\nundo: 1\n"), std::string::npos);

    std::vector<int> want(16, 0);
    for (int x = 1; x <= 8; ++x)
        want[size_t(x)] = 11 + (x - 1) / 2;
    EXPECT_EQ(Row(ReadSavedVolume(outcome.folder + "vox/scaled.vox")), want);

    // Repeats every 6 cells from x 1: the row, two empty columns, the row.
    want.assign(16, 0);
    for (int x = 1; x <= 4; ++x)
        want[size_t(x)] = want[size_t(x + 6)] = 10 + x;
    EXPECT_EQ(Row(ReadSavedVolume(outcome.folder + "vox/wrapped.vox")), want);
    // Mirrored: the second repeat runs backwards, still in cells 7..10.
    want.assign(16, 0);
    for (int x = 1; x <= 4; ++x) {
        want[size_t(x)] = 10 + x;
        want[size_t(11 - x)] = 10 + x;
    }
    EXPECT_EQ(Row(ReadSavedVolume(outcome.folder + "vox/mirrored.vox")), want);

    // Resized: 20 cells wide, the voxels where they were.
    const QD_Volume resized = ReadSavedVolume(outcome.folder + "vox/resized.vox");
    ASSERT_EQ(resized.size, LRV_Vec3i(20, 6, 6));
    want.assign(20, 0);
    for (int x = 1; x <= 4; ++x)
        want[size_t(x)] = 10 + x;
    EXPECT_EQ(Row(resized), want);
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// "cmd undo" after a box, wrap, scale, rotate or resize edit gives the model
// back exactly: the file saved after the undo holds the bytes of the one
// saved before the edit. First each edit is committed with ENTER (and saved,
// so a row whose drag missed its handle fails). Then, after a painted cell
// that stays in the history, each is left pending: the undo commits it first
// and takes back only that step, not the paint. One run, one row after the
// other.
TEST(TransformBrushesE2E, ConsoleUndoOfAnEditSavesTheSameBytes)
{
    const fs::path dir = FreshTestDir("transform_undo_e2e");
    std::string start;
    Camera cam;
    ASSERT_TRUE(PrepareCase("transform_undo", dir, "-80 0 60", start, cam));

    const float block[6] = {-7, -2, 1, -3, 2, 5};
    const float volume[6] = {-8, -3, 0, 8, 3, 6};
    const auto clickTop = [&](float x) {
        const LRV_Vec2f top = Project(cam, LRV_Vec3f(x, 0.5f, 5));
        std::ostringstream click;
        click << "click scene " << top[0] << " " << top[1] << "\n";
        return click.str();
    };
    struct Edit {
        const char* name;
        std::string steps;
    };
    const std::vector<Edit> edits = {
        {"box", "run set b_type paint\nrun set b_mode box\nrun set b_gizmo 1\n" + clickTop(-4.5f)},
        {"wrap", "run set b_type wrap\n" + DragPlusXCube(cam, block, 8.5f)},
        {"scale", "run set b_type scale\n" + DragPlusXCube(cam, block, 4.5f)},
        {"rotate", "run set b_type rotate\n" + DragOnRing(cam, LRV_Vec3f(-5, 0, 3), 45, 137, "SHIFT")},
        {"resize", "run set b_type resize\n" + DragPlusXCube(cam, volume, 4.5f)},
    };
    std::ofstream script(dir / "case.txt");
    script << start;
    for (const Edit& e : edits)
        script << "answer file vox/" << e.name << "_before.vox\n"
               << "answer file vox/" << e.name << "_edited.vox\n"
               << "answer file vox/" << e.name << "_undone.vox\n";
    for (const Edit& e : edits)
        script << "answer file vox/" << e.name << "_pending_before.vox\n"
               << "answer file vox/" << e.name << "_pending_undone.vox\n";
    for (const Edit& e : edits)
        script << "run saveas\n" << e.steps << "key ENTER\ndump\nrun saveas\nrun cmd undo\ndump\nrun saveas\n";
    script << "run set b_type paint\nrun set b_mode box\nrun set b_gizmo 0\n" << clickTop(-6.5f);
    for (const Edit& e : edits)
        script << "run saveas\n" << e.steps << "dump\nrun cmd undo\ndump\nrun saveas\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("transform_undo", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    std::vector<int> undo, redo;
    for (size_t i = 0; i < edits.size(); ++i) {
        undo.insert(undo.end(), {1, 0});
        redo.insert(redo.end(), {0, 1});
    }
    for (size_t i = 0; i < edits.size(); ++i) {
        undo.insert(undo.end(), {1, 1});
        redo.insert(redo.end(), {i == 0 ? 0 : 1, 1});
    }
    EXPECT_EQ(DumpCounts(outcome.output, "undo"), undo);
    EXPECT_EQ(DumpCounts(outcome.output, "redo"), redo);
    const std::string painted = ReadFileBytes<>(outcome.folder + "vox/box_pending_before.vox");
    EXPECT_NE(painted, ReadFileBytes<>(outcome.folder + "vox/box_before.vox"));
    for (const Edit& e : edits) {
        const std::string prefix = outcome.folder + "vox/" + e.name;
        const std::string before = ReadFileBytes<>(prefix + "_before.vox");
        EXPECT_FALSE(before.empty()) << e.name;
        EXPECT_NE(ReadFileBytes<>(prefix + "_edited.vox"), before) << e.name;
        EXPECT_TRUE(ReadFileBytes<>(prefix + "_undone.vox") == before) << e.name;
        EXPECT_TRUE(ReadFileBytes<>(prefix + "_pending_undone.vox") == painted) << e.name;
    }
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// With voxels in the selection layer the wrap and scale brushes work on
// the selection alone: the selected column x = 4 (colour 14) of the block is
// stretched three cells further along x while the unselected columns 1..3
// stay where they were.
TEST(TransformBrushesE2E, WrapAndScaleTurnOnlyTheSelection)
{
    const fs::path dir = FreshTestDir("transform_selection_e2e");
    std::string start;
    Camera cam;
    ASSERT_TRUE(PrepareCase("transform_selection", dir, "-30 30 60", start, cam));

    const float column[6] = {-4, -2, 1, -3, 2, 5};
    std::ofstream script(dir / "case.txt");
    script << start << "answer file vox/wrapped.vox\n"
           << "answer file vox/scaled.vox\n"
           << "run index 14\n"
           << "run sel_col\n"
           << "run set b_type wrap\n"
           << DragPlusXCube(cam, column, 3.5f) << "key ENTER\n"
           << "run saveas\n"
           << "undo\n"
           << "run set b_type scale\n"
           << DragPlusXCube(cam, column, 3.5f) << "key ENTER\n"
           << "run saveas\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("transform_selection", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    std::vector<int> want(16, 0);
    for (int x = 1; x <= 7; ++x)
        want[size_t(x)] = x < 4 ? 10 + x : 14;
    for (const char* file : {"vox/wrapped.vox", "vox/scaled.vox"}) {
        const QD_Volume v = ReadSavedVolume(outcome.folder + file);
        ASSERT_EQ(v.size, kSize) << file;
        EXPECT_EQ(Row(v), want) << file;
        // The other rows of the block kept their unselected voxels too.
        EXPECT_EQ(v.At(1, 4, 4), 11) << file;
        EXPECT_EQ(v.At(3, 1, 1), 13) << file;
    }
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// A save (as the idle backup, an export and other whole-scene readers do)
// first puts the model editor's last edit into its node; that leaves the
// edit volume and both layers as they are, and so leaves a box the user is
// still changing as it is: ENTER after the save commits the box dragged
// before it. Each box follows a change of the model editor's layers not yet
// put into the node (a selection made, dropped, a column painted): the wrap
// of the selected column x = 4, the kept paint box of column 3 (colour 14),
// then the edit volume four cells wider.
TEST(TransformBrushesE2E, ASaveLeavesThePendingBoxAsItIs)
{
    const fs::path dir = FreshTestDir("box_kept_over_save_e2e");
    std::string start;
    Camera cam;
    ASSERT_TRUE(PrepareCase("box_kept_over_save", dir, "-30 30 60", start, cam));

    const float column[6] = {-4, -2, 1, -3, 2, 5};
    const float volume[6] = {-8, -3, 0, 8, 3, 6};
    std::ofstream script(dir / "case.txt");
    // The saves between go to vox/work.vox once the wrap is kept apart.
    script << start << "answer file vox/wrapped.vox\n"
           << "answer file vox/work.vox\n"
           << "answer file vox/resized.vox\n"
           << "run index 14\n"
           << "run sel_col\n"
           << "run set b_type wrap\n"
           << DragPlusXCube(cam, column, 3.5f) << "run save\n"
           << "key ENTER\n"
           << "run saveas\n"
           << "run saveas\n"
           << "run sel_none\n"
           << kKeptColumnBox << ColumnTopClick(cam) << "wait 2\n"
           << "run save\n"
           << "key ENTER\n"
           << "run set b_axis_y 0\n"
           << "run set b_axis_z 0\n"
           << "run set b_type resize\n"
           << DragPlusXCube(cam, volume, 4.5f) << "run save\n"
           << "key ENTER\n"
           << "run saveas\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("box_kept_over_save", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    const std::vector<int> wrapped = {0, 11, 12, 13, 14, 14, 14, 14, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Row(ReadSavedVolume(outcome.folder + "vox/wrapped.vox")), wrapped);
    std::vector<int> painted = wrapped;
    painted[3] = 14;
    const QD_Volume resized = ReadSavedVolume(outcome.folder + "vox/resized.vox");
    EXPECT_EQ(resized.size, LRV_Vec3i(20, 6, 6));
    painted.resize(20, 0);
    EXPECT_EQ(Row(resized), painted);
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// Wrap and scale boxes may reach past the edit volume; what falls outside is
// cut at its faces. The block (x 1..4, colours 11..14) stretched to 20 cells
// keeps x 1..15 (five cells per source column); wrapped to 20 cells it
// repeats from x 1 every four cells; a SHIFT drag wraps it over x -1..6,
// the repeats counted from x 1 both ways, so cell 0 takes the last column.
TEST(TransformBrushesE2E, WrapAndScaleCutAtTheVolumeFaces)
{
    const fs::path dir = FreshTestDir("transform_cut_e2e");
    std::string start;
    Camera cam;
    ASSERT_TRUE(PrepareCase("transform_cut", dir, "-30 30 60", start, cam));

    const float block[6] = {-7, -2, 1, -3, 2, 5};
    struct Case {
        const char* brush;
        float cells;
        const char* modifiers;
        std::vector<int> row;
    };
    const std::vector<Case> cases = {
        {"scale", 16.5f, "", {0, 11, 11, 11, 11, 11, 12, 12, 12, 12, 12, 13, 13, 13, 13, 13}},
        {"wrap", 16.5f, "", {0, 11, 12, 13, 14, 11, 12, 13, 14, 11, 12, 13, 14, 11, 12, 13}},
        {"wrap", 2.5f, "SHIFT", {14, 11, 12, 13, 14, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    std::ofstream script(dir / "case.txt");
    script << start;
    for (size_t i = 0; i < cases.size(); ++i)
        script << "answer file vox/cut" << i << ".vox\n";
    for (const Case& c : cases)
        script << "run set b_type " << c.brush << "\n"
               << DragPlusXCube(cam, block, c.cells, c.modifiers) << "key ENTER\n"
               << "run saveas\n"
               << "undo\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("transform_cut", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        const QD_Volume v = ReadSavedVolume(outcome.folder + "vox/cut" + std::to_string(i) + ".vox");
        ASSERT_EQ(v.size, kSize) << i;
        EXPECT_EQ(Row(v), cases[i].row) << cases[i].brush << " " << cases[i].cells << " " << cases[i].modifiers;
    }
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// Keys pressed while a handle is dragged are swallowed: ENTER halfway
// through a scale or wrap drag commits nothing, the released box stays
// pending until the next ENTER, which commits the whole drag.
TEST(TransformBrushesE2E, EnterDuringAHandleDragWaits)
{
    const fs::path dir = FreshTestDir("transform_key_mid_drag_e2e");
    std::string start;
    Camera cam;
    ASSERT_TRUE(PrepareCase("transform_key_mid_drag", dir, "-30 30 60", start, cam));

    const float block[6] = {-7, -2, 1, -3, 2, 5};
    const LRV_Vec3f handle = PlusXCube(cam, block);
    std::ostringstream stroke;
    stroke << "stroke scene " << handle[0] << " " << handle[1] << " " << handle[2] << " " << handle[0] + 4.5f << " "
           << handle[1] << " " << handle[2] << " key ENTER\n";
    std::ofstream script(dir / "case.txt");
    script << start << "answer file vox/scaled.vox\n"
           << "answer file vox/wrapped.vox\n";
    for (const char* brush : {"scale", "wrap"})
        script << "run set b_type " << brush << "\n" << stroke.str() << "dump\nkey ENTER\ndump\nrun saveas\nundo\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("transform_key_mid_drag", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(DumpCounts(outcome.output, "undo"), (std::vector<int>{0, 1, 0, 1}));
    std::vector<int> want(16, 0);
    for (int x = 1; x <= 8; ++x)
        want[size_t(x)] = 11 + (x - 1) / 2;
    EXPECT_EQ(Row(ReadSavedVolume(outcome.folder + "vox/scaled.vox")), want);
    for (int x = 1; x <= 8; ++x)
        want[size_t(x)] = 11 + (x - 1) % 4;
    EXPECT_EQ(Row(ReadSavedVolume(outcome.folder + "vox/wrapped.vox")), want);
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// An empty model gives the wrap, scale and rotate brushes nothing to turn:
// no gizmo, drags where it would be and ENTER record nothing and end well.
int Nothing(int, int, int) { return 0; }

TEST(TransformBrushesE2E, EmptyModelGivesNothingToTransform)
{
    const fs::path dir = FreshTestDir("transform_empty_e2e");
    std::string start;
    Camera cam;
    ASSERT_TRUE(PrepareCase("transform_empty", dir, "-80 0 60", start, cam, kSize, Nothing));

    const float volume[6] = {-8, -3, 0, 8, 3, 6};
    std::ofstream script(dir / "case.txt");
    script << start;
    for (const char* brush : {"wrap", "scale"})
        script << "run set b_type " << brush << "\n" << DragPlusXCube(cam, volume, 4.5f) << "key ENTER\n";
    script << "run set b_type rotate\n"
           << DragOnRing(cam, LRV_Vec3f(0, 0, 3), 45, 137, "SHIFT") << "key ENTER\n"
           << "run set b_type attach\n"
           << "dump\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("transform_empty", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.output.find("\nediting: model\n"), std::string::npos);
    EXPECT_EQ(DumpCounts(outcome.output, "undo"), (std::vector<int>{0}));
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// Two rows along x in a 10^3 model: the upper one (colour 12, z = 5) is
// selected, the lower one (colour 20, z = 2) is not. A quarter turn about z
// stands the selected row along y; the lower row stays along x.
int TwoRows(int x, int y, int z)
{
    if (y != 5 || x < 4 || x > 6)
        return 0;
    return z == 5 ? 12 : z == 2 ? 20 : 0;
}

// A row of nine voxels along x (colours 1..9 at x 0..8, y 2, z 5) in a model
// only four cells deep in y: turned a quarter about z it would be nine cells
// long in y, so only its middle four remain.
int LongRow(int x, int y, int z) { return y == 2 && z == 5 && x <= 8 ? x + 1 : 0; }

TEST(TransformBrushesE2E, RotateTurnsTheSelectionAndCutsAtTheWalls)
{
    struct Case {
        const char* name;
        LRV_Vec3i size;
        int (*colour)(int, int, int);
        const char* before; // console lines before the turn
        LRV_Vec3f centre;   // the turned content's centre in the world
    };
    const Case cases[] = {
        {"rotate_selection", LRV_Vec3i(10, 10, 10), TwoRows, "run index 12\nrun sel_col\n", LRV_Vec3f(0.5f, 0.5f, 5.5f)},
        {"rotate_cut", LRV_Vec3i(10, 4, 10), LongRow, "", LRV_Vec3f(-0.5f, 0.5f, 5.5f)},
    };
    std::vector<QD_Volume> turned;
    for (const Case& c : cases) {
        const fs::path dir = FreshTestDir(std::string(c.name) + "_e2e");
        std::string start;
        Camera cam;
        ASSERT_TRUE(PrepareCase(c.name, dir, "-80 0 60", start, cam, c.size, c.colour)) << c.name;
        std::ofstream script(dir / "case.txt");
        script << start << "answer file vox/turned.vox\n"
               << c.before << "run set b_type rotate\n"
               << DragOnRing(cam, c.centre, 45, 137, "SHIFT") << "key ENTER\n"
               << "dump\n"
               << "run saveas\n";
        script.close();
        const E2E_Outcome outcome = RunE2ECase(c.name, (dir / "case.txt").string());
        EXPECT_EQ(outcome.status, 0) << c.name;
        turned.push_back(ReadSavedVolume(outcome.folder + "vox/turned.vox"));
        EXPECT_EQ(turned.back().size, c.size) << c.name;
        if (HasFailure())
            std::cout << "---- output of " << c.name << " ----\n" << outcome.output;
    }
    ASSERT_EQ(turned[0].size, cases[0].size);
    ASSERT_EQ(turned[1].size, cases[1].size);

    std::vector<int> selected, below;
    for (int i = 3; i <= 7; ++i) {
        selected.push_back(turned[0].At(5, i, 5));
        below.push_back(turned[0].At(i, 5, 2));
    }
    EXPECT_EQ(selected, (std::vector<int>{0, 12, 12, 12, 0}));
    EXPECT_EQ(turned[0].At(4, 5, 5) + turned[0].At(6, 5, 5), 0);
    EXPECT_EQ(below, (std::vector<int>{0, 20, 20, 20, 0}));
    EXPECT_EQ(turned[0].At(5, 4, 2) + turned[0].At(5, 6, 2), 0);

    // Cut: cells x 2..5 of the row, now at x 4, y 0..3; nothing else.
    std::map<std::tuple<int, int, int>, int> cells;
    const QD_Volume& cut = turned[1];
    for (int z = 0; z < cut.size[2]; ++z)
        for (int y = 0; y < cut.size[1]; ++y)
            for (int x = 0; x < cut.size[0]; ++x)
                if (int k = cut.At(x, y, z))
                    cells[{x, y, z}] = k;
    EXPECT_EQ(cells, (std::map<std::tuple<int, int, int>, int>{
                         {{4, 0, 5}, 3}, {{4, 1, 5}, 4}, {{4, 2, 5}, 5}, {{4, 3, 5}, 6}}));
}

// A SHIFT handle drag moves both opposite faces: the kept paint box of one
// column grows by one column on either side, and the resize brush widens the
// edit volume by two cells on either side (the voxels keep their place in
// the world, so they sit two cells further along x in the model).
TEST(TransformBrushesE2E, ShiftHandleDragGrowsBothSides)
{
    const fs::path dir = FreshTestDir("symmetric_drag_e2e");
    std::string start;
    Camera cam;
    ASSERT_TRUE(PrepareCase("symmetric_drag", dir, "-30 30 60", start, cam));

    const float volume[6] = {-8, -3, 0, 8, 3, 6};
    std::ofstream script(dir / "case.txt");
    script << start << "answer file vox/painted.vox\n"
           << "answer file vox/resized.vox\n"
           << kKeptColumnBox << ColumnTopClick(cam) << "wait 2\n"
           << DragPlusXCube(cam, kColumn, 1.5f, "SHIFT")
           << "key ENTER\n"
           << "run saveas\n"
           << "run set b_axis_y 0\n"
           << "run set b_axis_z 0\n"
           << "run set b_type resize\n"
           << DragPlusXCube(cam, volume, 2.5f, "SHIFT") << "key ENTER\n"
           << "run saveas\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("symmetric_drag", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);

    const QD_Volume painted = ReadSavedVolume(outcome.folder + "vox/painted.vox");
    ASSERT_EQ(painted.size, kSize);
    std::vector<int> row = Row(painted);
    const int paint = row[3];
    EXPECT_NE(paint, 0);
    EXPECT_NE(paint, 13);
    EXPECT_EQ(row, (std::vector<int>{0, 11, paint, paint, paint, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    const QD_Volume resized = ReadSavedVolume(outcome.folder + "vox/resized.vox");
    ASSERT_EQ(resized.size, LRV_Vec3i(20, 6, 6));
    std::vector<int> want(20, 0);
    want[3] = 11;
    want[4] = want[5] = want[6] = paint;
    EXPECT_EQ(Row(resized), want);
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// "ui reset" reloads the layout while a brush holds pending work (a kept box
// after a handle drag, a turn, a wider volume): the brush lets go of the old
// scene view, its pending work goes in as one step, brush undo and redo reach
// nothing freed, and the work goes on in the new layout: after "cmd undo" the
// same stroke (on the same camera, carried over), a brush undo and redo of it
// and ENTER give what the stroke gives without a reload. No sanitizer report
// anywhere.
TEST(TransformBrushesE2E, LayoutReloadWithPendingWork)
{
    struct Case {
        const char* name;
        const char* orbit;
        LRV_Vec3i size;
        int (*colour)(int, int, int);
        std::string (*settings)();
        std::string (*stroke)(const Camera&);
        void (*check)(const QD_Volume& done);
        std::vector<std::string> hints; // after the brush undo and redo; none: not checked
    };
    static const float kVolume[6] = {-8, -3, 0, 8, 3, 6};
    const Case cases[] = {
        {"box", "-30 30 60", kSize, BlockColour,
         [] { return std::string(kKeptColumnBox); },
         [](const Camera& cam) { return ColumnTopClick(cam) + "wait 2\n" + DragPlusXCube(cam, kColumn, 3.5f); },
         [](const QD_Volume& done) {
             ASSERT_EQ(done.size, kSize);
             const std::vector<int> row = Row(done);
             EXPECT_NE(row[3], 13);
             EXPECT_EQ(row, (std::vector<int>{0, 11, 12, row[3], row[3], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
         },
         {"x.1   y.6   z.6  ", "x.4   y.6   z.6  "}},
        {"rotate", "-80 0 60", LRV_Vec3i(10, 10, 10), RowColour,
         [] { return std::string("run set b_type rotate\n"); },
         [](const Camera& cam) { return DragOnRing(cam, LRV_Vec3f(0.5f, 0.5f, 5.5f), 45, 137, "SHIFT"); },
         [](const QD_Volume& done) {
             ASSERT_EQ(done.size, LRV_Vec3i(10, 10, 10));
             std::vector<int> column;
             for (int i = 3; i <= 7; ++i)
                 column.push_back(done.At(5, i, 5));
             EXPECT_EQ(column, (std::vector<int>{0, 11, 12, 13, 0}));
         },
         {}},
        {"resize", "-30 30 60", kSize, BlockColour, [] { return std::string("run set b_type resize\n"); },
         [](const Camera& cam) { return DragPlusXCube(cam, kVolume, 4.5f); },
         [](const QD_Volume& done) {
             ASSERT_EQ(done.size, LRV_Vec3i(20, 6, 6));
             std::vector<int> want(20, 0);
             for (int x = 1; x <= 4; ++x)
                 want[size_t(x)] = 10 + x;
             EXPECT_EQ(Row(done), want);
         },
         {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string name = std::string("reload_") + row.name;
        const fs::path dir = FreshTestDir(name + "_e2e");
        std::string start;
        Camera cam;
        ASSERT_TRUE(PrepareCase(name, dir, row.orbit, start, cam, row.size, row.colour));
        std::ofstream script(dir / "case.txt");
        script << start << "answer file vox/done.vox\n"
               << row.settings() << row.stroke(cam) << "run ui reset 0\n"
               << "wait 3\n"
               << "run cmd undo_brush\n"
               << "wait 2\n"
               << "run cmd redo_brush\n"
               << "wait 2\n"
               << "dump\n"
               << "run cmd undo\n"
               << "dump\n"
               << row.stroke(cam) << "run cmd undo_brush\n"
               << "wait 2\n"
               << "hint\n"
               << "run cmd redo_brush\n"
               << "wait 2\n"
               << "hint\n"
               << "key ENTER\n"
               << "dump\n"
               << "run saveas\n";
        script.close();

        const E2E_Outcome outcome = RunE2ECase(name, (dir / "case.txt").string());
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.output.find("Sanitizer"), std::string::npos);
        EXPECT_EQ(outcome.output.find("runtime error"), std::string::npos);
        EXPECT_EQ(DumpCounts(outcome.output, "undo"), (std::vector<int>{1, 0, 1}));
        row.check(ReadSavedVolume(outcome.folder + "vox/done.vox"));
        if (!row.hints.empty()) {
            EXPECT_EQ(LinesAfter(outcome.output, "e2e: hint "), row.hints);
        }
        if (HasFailure()) {
            std::cout << "---- output ----\n" << outcome.output;
            return;
        }
    }
}

} // namespace
