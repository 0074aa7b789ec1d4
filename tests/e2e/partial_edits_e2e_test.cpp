// Brush strokes, undo and redo on a model big enough for its snapshots to
// span many slabs, in the running program: the file saved after them holds
// the same bytes whether the edits took the partial paths (blend, upload and
// snapshot of the changed cells only) or the whole-volume ones.

#include "e2e_run.h"
#include "one_model_scene.h"
#include "test_files.h"

#include "scene/model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// 160 x 160 x 12: a floor of colour 5 at z 0, a block of colour 9 over
// x 60..79, y 60..79, z 1..5. The model is centred on its node at the origin.
const LRV_Vec3i kSize(160, 160, 12);

int Fixture(int x, int y, int z)
{
    if (z == 0)
        return 5;
    return x >= 60 && x < 80 && y >= 60 && y < 80 && z <= 5 ? 9 : 0;
}

// The world point at the top face centre of cell (x, y, z).
std::string Top(int x, int y, int z)
{
    std::ostringstream s;
    s << float(x) + 0.5f - 80.0f << " " << float(y) + 0.5f - 80.0f << " " << float(z) + 1.0f - 6.0f;
    return s.str();
}

std::string Click(int x, int y, int z)
{
    return "stroke scene " + Top(x, y, z) + " " + Top(x, y, z);
}

// The strokes of the first case: attach, a drag, erase, paint, undo, redo.
std::string Strokes()
{
    std::ostringstream s;
    s << "run set b_type attach\nrun set b_mode vox\nrun set b_vox_size 5\n"
      << Click(20, 20, 0) << "\n" << Click(140, 130, 0) << "\n"
      << "stroke scene " << Top(30, 100, 0) << " " << Top(120, 110, 0) << "\n"
      << "run set b_type erase\n" << Click(70, 70, 5) << "\n" << Click(21, 20, 2) << "\n"
      << "run set b_type paint\nrun index 3\n"
      << "stroke scene " << Top(62, 62, 5) << " " << Top(78, 62, 5) << "\n"
      << "undo\nundo\nredo\n" << Click(100, 40, 0) << "\n";
    return s.str();
}

// Strokes on the block and at the model's edges, undone and redone several
// at a time, with a whole-model command among them that is undone too.
std::string UndoAndRedoRuns()
{
    std::ostringstream s;
    s << "run set b_type attach\nrun set b_mode vox\nrun set b_vox_size 3\n"
      << Click(0, 0, 0) << "\n" << Click(159, 159, 0) << "\n" << Click(70, 70, 5) << "\n"
      << "run set b_type erase\n" << Click(65, 65, 5) << "\n" << Click(159, 0, 0) << "\n"
      << "undo\nundo\nundo\nredo\nredo\n"
      << "run flip x\n"
      << "run set b_type attach\nrun index 7\n" << Click(40, 120, 0) << "\n"
      << "undo\nundo\nundo\nredo\n"
      << "run set b_type paint\nrun index 2\n" << Click(150, 10, 0) << "\n"
      << "undo\nredo\nundo\nundo\nredo\nredo\n";
    return s.str();
}

// Runs the strokes (after "whole-volume-edits" when whole) and returns the
// saved file's bytes.
std::string SavedAfterStrokes(const std::string& name, const std::string& strokes, bool whole)
{
    const std::string folder = name + (whole ? "_whole" : "_partial");
    const fs::path dir = FreshTestDir(folder);
    auto model = std::make_shared<QD_ShapeModel>(kSize);
    for (int z = 0; z < kSize[2]; ++z)
        for (int y = 0; y < kSize[1]; ++y)
            for (int x = 0; x < kSize[0]; ++x)
                if (int c = Fixture(x, y, z))
                    model->voxels.Push(PackVoxel(x, y, z, c));
    EXPECT_TRUE(WriteOneModelScene((dir / "in.vox").string(), model));
    std::ofstream script(dir / "case.txt");
    script << "setup copy " << (dir / "in.vox").string() << " vox/in.vox\nargs vox/in.vox\n"
           << "answer file vox/out.vox\nwait 3\n"
           << "camera-set scene _mode=orth; _angle=-90 0 0; _focus=0 0 0; _radius=400; _frustum=100\n"
           << (whole ? "whole-volume-edits\n" : "") << "run index 1\n" << strokes << "run saveas\n";
    script.close();
    const E2E_Outcome outcome = RunE2ECase(folder, (dir / "case.txt").string());
    EXPECT_EQ(outcome.status, 0);
    const std::string in = ReadFileBytes((dir / "in.vox").string());
    const std::string out = ReadFileBytes(outcome.folder + "vox/out.vox");
    EXPECT_FALSE(out.empty());
    EXPECT_NE(out, in) << "the strokes changed nothing";
    if (testing::Test::HasFailure())
        std::cout << "---- output of " << folder << " ----\n" << outcome.output;
    return out;
}

TEST(PartialEditsE2E, SavedFileIsTheWholeVolumePathsFile)
{
    const std::string partial = SavedAfterStrokes("partial_edits", Strokes(), false);
    const std::string whole = SavedAfterStrokes("partial_edits", Strokes(), true);
    EXPECT_TRUE(partial == whole) << "sizes " << partial.size() << " and " << whole.size();
}

TEST(PartialEditsE2E, UndoAndRedoRunsSaveTheWholeVolumePathsFile)
{
    const std::string partial = SavedAfterStrokes("partial_undo", UndoAndRedoRuns(), false);
    const std::string whole = SavedAfterStrokes("partial_undo", UndoAndRedoRuns(), true);
    EXPECT_TRUE(partial == whole) << "sizes " << partial.size() << " and " << whole.size();
}

// Two strokes that click beside the model a few points apart, then one on
// its floor. However soon the second press follows the first (frames at full
// speed: about 0.25 s), the driver's strokes are no double click, which
// beside the model would leave it: the model stays open and the last click
// attaches a voxel to it.
TEST(PartialEditsE2E, StrokesInQuickSuccessionAreNoDoubleClick)
{
    const fs::path dir = FreshTestDir("strokes_no_double_click");
    ASSERT_TRUE(WriteModelFixture((dir / "in.vox").string(), kSize, Fixture));
    const E2E_Outcome outcome =
        RunE2ECaseText("strokes_no_double_click",
                       "setup copy " + (dir / "in.vox").string() +
                           " vox/in.vox\nargs vox/in.vox\nanswer file vox/out.vox\nwait 3\n"
                           "camera-set scene _mode=orth; _angle=-90 0 0; _focus=0 0 0; _radius=400; _frustum=100\n"
                           "run index 1\nrun set b_type attach\nrun set b_mode vox\nrun set b_vox_size 1\n"
                           "stroke scene 90 -20 -5 90 -20 -5\nstroke scene 92 -20 -5 92 -20 -5\n"
                           "dump\n" +
                           Click(20, 40, 0) +
                           "\ndump\nrun saveas\n"
                           "expect line-count 2 editing: model\n"
                           "expect next-line undo: 0\n"
                           "expect next-line undo: 1\n");
    EXPECT_NE(ReadFileBytes(outcome.folder + "vox/out.vox"), ReadFileBytes((dir / "in.vox").string()));
}

} // namespace
