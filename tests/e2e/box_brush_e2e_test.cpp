// The box brush in the running program: clicks of the scene view (SDL input
// through the driver, the camera set by the driver) with the brush chosen by
// "set". Locked axes make a stroke that hits the model span the whole edit
// volume on them. Saved files are read back; the state dumps give the
// history's undo count.

#include "e2e_run.h"
#include "one_model_scene.h"


#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSide = 6;
constexpr int kColour = 5;

// A 4^3 block of colour 5 in the middle of a 6^3 volume.
bool InBlock(int x, int y, int z) { return x >= 1 && x < 5 && y >= 1 && y < 5 && z >= 1 && z < 5; }

void WriteFixture(const std::string& path)
{
    ASSERT_TRUE(WriteModelFixture(path, LRV_Vec3i(kSide, kSide, kSide),
                                  [](int x, int y, int z) { return InBlock(x, y, z) ? kColour : 0; }))
        << path;
}

// Colour -> number of voxels.
std::map<int, int> Histogram(const QD_Volume& v)
{
    std::map<int, int> h;
    for (uint8_t c : v.cells)
        if (c)
            ++h[c];
    return h;
}

// A fresh folder with the fixture and the case file's first line.
fs::path PrepareCase(const std::string& name, std::ofstream& script)
{
    const fs::path dir = FreshTestDir(name);
    WriteFixture((dir / "in.vox").string());
    script.open(dir / "case.txt");
    script << "setup copy " << (dir / "in.vox").string() << " vox/in.vox\n";
    return dir;
}

// The x coordinates of the voxels of a colour.
std::map<int, int> ColumnsOf(const QD_Volume& v, int colour)
{
    std::map<int, int> xs;
    for (int z = 0; z < v.size[2]; ++z)
        for (int y = 0; y < v.size[1]; ++y)
            for (int x = 0; x < v.size[0]; ++x)
                if (v.At(x, y, z) == colour)
                    ++xs[x];
    return xs;
}

// The fixture opened and seen from above a corner; the paint box with every
// axis locked, so that a click on the model spans the whole edit volume.
const char* const kOpenAndPaintWholeVolume = "args vox/in.vox\n"
                                             "orbit scene -30 30 40\n"
                                             "run set b_type paint\n"
                                             "run set b_mode box\n"
                                             "run set b_axis_x 1\n"
                                             "run set b_axis_y 1\n"
                                             "run set b_axis_z 1\n";

TEST(BoxBrushE2E, KeptBoxWaitsForEnterAndEscDropsIt)
{
    std::ofstream script;
    const fs::path dir = PrepareCase("box_brush_e2e", script);
    script
           << "answer file vox/dropped.vox\n"
           << "answer file vox/painted.vox\n"
           << "answer file vox/attached.vox\n"
           << kOpenAndPaintWholeVolume
           // With the gizmo the box stays after the release; ESC drops it.
           << "run set b_gizmo 1\n"
           << "click scene\n"
           << "dump\n"
           << "key ESC\n"
           << "dump\n"
           << "run saveas\n"
           // ENTER commits the kept box: one step.
           << "click scene\n"
           << "key ENTER\n"
           << "dump\n"
           << "run saveas\n"
           // Without the gizmo the release commits.
           << "run set b_type attach\n"
           << "run set b_gizmo 0\n"
           << "click scene\n"
           << "dump\n"
           << "run saveas\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("box_brush", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(DumpCounts(outcome.output, "undo"), (std::vector<int>{0, 0, 1, 2}));

    const int block = 4 * 4 * 4;
    const QD_Volume dropped = ReadSavedVolume(outcome.folder + "vox/dropped.vox");
    EXPECT_EQ(Histogram(dropped), (std::map<int, int>{{kColour, block}}));

    // Painted: the same cells, all in one new colour.
    const QD_Volume painted = ReadSavedVolume(outcome.folder + "vox/painted.vox");
    const std::map<int, int> paintedColours = Histogram(painted);
    ASSERT_EQ(paintedColours.size(), 1u);
    const int paint = paintedColours.begin()->first;
    EXPECT_NE(paint, kColour);
    EXPECT_EQ(paintedColours.begin()->second, block);

    // Attached: every empty cell of the volume filled, the block kept.
    const QD_Volume attached = ReadSavedVolume(outcome.folder + "vox/attached.vox");
    ASSERT_EQ(attached.size, LRV_Vec3i(kSide, kSide, kSide));
    int wrong = 0;
    for (int z = 0; z < kSide; ++z)
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                wrong += attached.At(x, y, z) != paint;
    EXPECT_EQ(wrong, 0);
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// Only x is free: a click paints the yz slice of the clicked cell, and with
// b_mirror_x also its mirror image. A kept box is committed by the next
// console edit before that edit acts.
TEST(BoxBrushE2E, MirrorAndConsoleEditCommitFirst)
{
    std::ofstream script;
    const fs::path dir = PrepareCase("box_brush_mirror_e2e", script);
    script << "answer file vox/slice.vox\n"
           << "answer file vox/mirrored.vox\n"
           << "answer file vox/sheared.vox\n"
           << "args vox/in.vox\n"
           << "orbit scene -30 30 40\n"
           << "run set b_type paint\n"
           << "run set b_mode box\n"
           << "run set b_axis_y 1\n"
           << "run set b_axis_z 1\n"
           << "click scene\n"
           << "dump\n"
           << "run saveas\n"
           << "undo\n"
           << "run set b_mirror_x 1\n"
           << "click scene\n"
           << "dump\n"
           << "run saveas\n"
           << "undo\n"
           << "run set b_mirror_x 0\n"
           << "run set b_gizmo 1\n"
           << "click scene\n"
           << "dump\n"
           << "run shear x 0.5\n"
           << "dump\n"
           << "run saveas\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("box_brush_mirror", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(DumpCounts(outcome.output, "undo"), (std::vector<int>{1, 1, 0, 2}));

    const QD_Volume slice = ReadSavedVolume(outcome.folder + "vox/slice.vox");
    std::map<int, int> colours = Histogram(slice);
    ASSERT_EQ(colours.size(), 2u);
    const int paint = colours.begin()->first == kColour ? colours.rbegin()->first : colours.begin()->first;
    const std::map<int, int> painted = ColumnsOf(slice, paint);
    ASSERT_EQ(painted.size(), 1u);
    const int x = painted.begin()->first;
    EXPECT_EQ(painted.begin()->second, 16);
    ASSERT_NE(x, kSide - 1 - x);

    const QD_Volume mirrored = ReadSavedVolume(outcome.folder + "vox/mirrored.vox");
    EXPECT_EQ(ColumnsOf(mirrored, paint), (std::map<int, int>{{x, 16}, {kSide - 1 - x, 16}}));
    EXPECT_EQ(ColumnsOf(mirrored, kColour).size(), 2u);

    // The box went in before the shear moved the voxels.
    const QD_Volume sheared = ReadSavedVolume(outcome.folder + "vox/sheared.vox");
    colours = Histogram(sheared);
    EXPECT_GT(colours[paint], 0);
    EXPECT_GT(colours[kColour], 0);
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// "cmd redo" while a kept box waits for its commit: committing it would
// clear the step to redo, so redo refuses with a line and leaves both; after
// ESC it redoes the undone step.
TEST(BoxBrushE2E, RedoRefusesWhileABoxIsPending)
{
    std::ofstream script;
    const fs::path dir = PrepareCase("box_brush_redo_e2e", script);
    script << "answer file vox/redone.vox\n"
           << kOpenAndPaintWholeVolume
           << "click scene\n"
           << "run cmd undo\n"
           << "dump\n"
           << "run set b_gizmo 1\n"
           << "click scene\n"
           << "run cmd redo\n"
           << "dump\n"
           << "key ESC\n"
           << "run cmd redo\n"
           << "dump\n"
           << "run saveas\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("box_brush_redo", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(DumpCounts(outcome.output, "undo"), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(DumpCounts(outcome.output, "redo"), (std::vector<int>{1, 1, 0}));
    const size_t refused = outcome.output.find("e2e: run failed: cmd redo\n");
    EXPECT_NE(refused, std::string::npos);
    EXPECT_NE(outcome.output.find("[Error] cmd : commit (ENTER) or cancel (ESC) the pending edit before redo\n"),
              std::string::npos);
    EXPECT_NE(outcome.output.find("e2e: run ok: cmd redo\n", refused), std::string::npos);

    // The redone step: the whole block painted in one new colour.
    const QD_Volume redone = ReadSavedVolume(outcome.folder + "vox/redone.vox");
    const std::map<int, int> colours = Histogram(redone);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_NE(colours.begin()->first, kColour);
    EXPECT_EQ(colours.begin()->second, 4 * 4 * 4);
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

// The "code" box runs the loaded voxel shader over the box: here colour 9 in
// the box's bottom layer only (shader positions are cell centres measured
// from the box's minimum corner), attached where the model is empty. Before
// a shader is loaded (the start-up one replaced by a missing file) the box
// previews and commits nothing. The box stays
// without the gizmo setting until ENTER.
TEST(BoxBrushE2E, CodeBoxAttachesWhatTheShaderGives)
{
    std::ofstream script;
    const fs::path dir = PrepareCase("code_brush_e2e", script);
    script << "setup write shader/bottom.txt float map( vec3 v ) { return v.z < 1.0 ? 9.0 : 0.0; }\n"
           << "answer file vox/none.vox\n"
           << "answer file vox/code.vox\n"
           << "args vox/in.vox\n"
           << "orbit scene -30 30 40\n"
           << "run xs_load [[shader/missing.txt]]\n"
           << "run set b_type attach\n"
           << "run set b_mode code\n"
           << "run set b_axis_x 1\n"
           << "run set b_axis_y 1\n"
           << "run set b_axis_z 1\n"
           << "click scene\n"
           << "key ENTER\n"
           << "dump\n"
           << "run saveas\n"
           << "run xs_load [[shader/bottom.txt]]\n"
           << "click scene\n"
           << "dump\n"
           << "key ENTER\n"
           << "dump\n"
           << "run saveas\n";
    script.close();

    const E2E_Outcome outcome = RunE2ECase("code_brush", (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_NE(outcome.output.find("e2e: run ok: xs_load"), std::string::npos);
    EXPECT_EQ(DumpCounts(outcome.output, "undo"), (std::vector<int>{0, 0, 1}));

    const QD_Volume none = ReadSavedVolume(outcome.folder + "vox/none.vox");
    EXPECT_EQ(Histogram(none), (std::map<int, int>{{kColour, 64}}));

    const QD_Volume code = ReadSavedVolume(outcome.folder + "vox/code.vox");
    ASSERT_EQ(code.size, LRV_Vec3i(kSide, kSide, kSide));
    int wrong = 0;
    for (int z = 0; z < kSide; ++z)
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                wrong += code.At(x, y, z) != (z == 0 ? 9 : InBlock(x, y, z) ? kColour : 0);
    EXPECT_EQ(wrong, 0);
    if (HasFailure())
        std::cout << "---- output ----\n" << outcome.output;
}

} // namespace
