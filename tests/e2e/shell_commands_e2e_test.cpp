// The shell commands and the command bar in the running program, on the
// fallback scene of a start without arguments (a 40^3 model of colour 79 under
// the built-in palette): the lines run from the case file or are typed into
// the command bar, and the output is checked in order.

#include "e2e_run.h"
#include "own_display.h"
#include "ordered_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

E2E_Outcome RunLines(const std::string& name, const std::string& lines)
{
    const fs::path dir = fs::path(testing::TempDir()) / name;
    fs::create_directories(dir);
    const fs::path file = dir / "case.txt";
    std::ofstream(file) << lines;
    return RunE2ECase(name, file.string());
}

void PrintOnFailure(const std::string& name, const E2E_Outcome& outcome)
{
    if (testing::Test::HasFailure())
        std::cout << "---- output of " << name << " ----\n" << outcome.output;
}

// cmd gl toggles and says so; log counts the fallback model's voxels by
// colour; cmd Undo (a capital) is not the undo word and is refused, saying
// which words are; cmd flush empties the
// history but the document stays unsaved, so quitting still asks.
TEST(ShellCommandsE2E, HistoryConsoleAndDiagnostics)
{
    const E2E_Outcome outcome = RunLines("shell_commands", R"(answer no
run cmd gl
run cmd gl
run log
run info
run index 5
run rgb 255 0 0
dump
run cmd Undo
dump
run cmd undo
dump
run rgb 0 255 0
run cmd flush
dump
close
wait 5
)");
    EXPECT_EQ(outcome.status, 0);
    ExpectLinesInOrder(outcome.output, {
                                           "enable cmd : 0",
                                           "enable cmd : 1",
                                           "[Log] model count : 1",
                                           "[Log] scene size  : 40 40 40",
                                           "[Log] scene level : 1",
                                           "[Log] color",
                                           "id  : rgb         : count",
                                           "79  : 153 204 255 : 64000",
                                           "#                 : 64000",
                                           "==== Info ====",
                                           "count models : 1",
                                           "count instances : 1",
                                           "e2e: run ok: rgb 255 0 0",
                                           "undo: 1",
                                           "[Error] cmd : word must be undo, redo, undo_brush, redo_brush, flush, "
                                           "console or gl, not 'Undo'",
                                           "e2e: run failed: cmd Undo",
                                           "undo: 1",
                                           "redo: 0",
                                           "e2e: run ok: cmd undo",
                                           "undo: 0",
                                           "redo: 1",
                                           "e2e: run ok: cmd flush",
                                           "undo: 0",
                                           "redo: 0",
                                           "modified: 1",
                                           "e2e: asked Quit: Scene unsaved. Save changes to a new file?",
                                       });
    PrintOnFailure("shell_commands", outcome);
}

// Enter in the scene view gives the command bar the key focus ("cmd console"
// is its hotkey); a line typed there runs on Enter, category-1 words too, and
// the focus goes back to the scene view; Up recalls earlier lines.
TEST(ShellCommandsE2E, CommandBarRunsTypedLines)
{
    const E2E_Outcome outcome = RunLines("command_bar", R"(key ENTER
type rgb 255 0 0
key ENTER
dump
key ENTER
type cmd undo
key ENTER
dump
run cmd console
key UP
key UP
key ENTER
dump
type cmd undo
key ENTER
dump
click cmd
type cmd gl | log x
key ENTER
)");
    EXPECT_EQ(outcome.status, 0);
    ExpectLinesInOrder(outcome.output, {
                                           "undo: 1",
                                           "redo: 0",
                                           "undo: 0",
                                           "redo: 1",
                                           "e2e: run ok: cmd console",
                                           "undo: 1",
                                           "redo: 0",
                                           // Typed while the scene view has the focus: nothing runs.
                                           "undo: 1",
                                           "redo: 0",
                                           "enable cmd : 0",
                                       });
    PrintOnFailure("command_bar", outcome);
}

// "ui dpi 1" makes the UI scale follow the display the window is on (the
// test's virtual display reports no DPI and no high-DPI drawable: one pixel
// per point) and lays the window out again in the new points; "ui dpi 0"
// gives the scale from before back. (On a display where the layout fits
// at scale 2: a scale at which it would not stops where it fits.)
TEST(ShellCommandsE2E, DpiAwarenessFollowsTheDisplay)
{
    const E2E_OwnDisplay display(2560, 1440);
    ASSERT_TRUE(display.Ok());
    const E2E_Outcome outcome = RunLines("ui_dpi", "env DISPLAY=" + display.Name() + R"(
run ui scale 2
wait 2
scale
frame scene
run ui dpi 1
wait 2
scale
frame scene
run ui dpi 0
wait 2
scale
)");
    EXPECT_EQ(outcome.status, 0);
    ExpectLinesInOrder(outcome.output, {"e2e: run ok: ui scale 2", "e2e: scale 2", "e2e: run ok: ui dpi 1",
                                        "e2e: scale 1", "e2e: run ok: ui dpi 0", "e2e: scale 2"});
    const std::vector<std::string> frames = LinesAfter(outcome.output, "e2e: frame scene ");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NE(frames[1], frames[0]) << "laid out again";
    PrintOnFailure("ui_dpi", outcome);
}

} // namespace
