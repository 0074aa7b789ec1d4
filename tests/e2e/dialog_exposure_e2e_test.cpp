// While a file dialog is open over the window, the window shows the editor
// whole. The picker here covers the whole screen and takes its cover away
// again, as a dialog shown over the window or dragged across it does, then
// looks whether the screen shows what it showed before while it still runs
// (tests/e2e/plugins/cover_picker.c): the window answers the exposure then,
// from the scene's kept picture (no scene drawn anew for it), and the export
// the picker answers is written.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

TEST(DialogExposureE2E, TheWindowIsDrawnAgainWhileADialogIsOpen)
{
    const std::string text = std::string("answer picker ") + QD_E2E_PLUGINS_DIR +
                             "/cover-picker\nanswer choose 3\n"
                             "setup fixture three scene.vox\nargs scene.vox\nwait 3\nframes\nframe scene\n"
                             "run o ply\nframes\nframe scene\n"
                             "expect exit 0\nexpect file export/scene-0-a.ply\n"
                             "expect output-count 1 \": cover-picker: repainted\n"
                             "expect no-output not repainted\n";
    const E2E_Outcome outcome = RunE2ECaseText("dialog_exposure", text);
    // Frames drawn while the dialog was open (and the export's notice after
    // it), none of them the scene anew: the scene is drawn anew only when the
    // notice changed the view's size (it names the run's folder, which may
    // take two lines).
    const std::vector<std::string> frames = LinesAfter(outcome.output, "e2e: frames ");
    const std::vector<std::string> views = LinesAfter(outcome.output, "e2e: frame scene ");
    ASSERT_EQ(frames.size(), 2u) << outcome.output;
    ASSERT_EQ(views.size(), 2u);
    long long before = 0, scenesBefore = 0, after = 0, scenesAfter = 0;
    ASSERT_EQ(std::sscanf(frames[0].c_str(), "%lld scene %lld", &before, &scenesBefore), 2);
    ASSERT_EQ(std::sscanf(frames[1].c_str(), "%lld scene %lld", &after, &scenesAfter), 2);
    EXPECT_GE(after, before + 2);
    EXPECT_EQ(scenesAfter, scenesBefore + (views[1] != views[0])) << views[0] << " then " << views[1];
    if (HasFailure())
        std::cout << outcome.output;
}

// In render mode the photo's dialog (Ctrl+R over the scene view) comes while
// no render action runs: the one before has stopped, the photo starts once
// its file is chosen. The scene view shows the last picture meanwhile (it
// used to be left empty, dark and without the picture). The preview has
// reached its samples first, so that the picture stands still; the photo is
// then taken and written.
TEST(DialogExposureE2E, RenderModeKeepsItsPictureUnderThePhotosDialog)
{
    const std::string text = std::string("answer picker ") + QD_E2E_PLUGINS_DIR +
                             "/cover-picker\n"
                             "setup fixture three scene.vox\nargs scene.vox\n"
                             "run set pt_image 64 48\nrun set pt_spp 64\nrun set pt_photo_w 40\nrun set pt_photo_h 30\n"
                             "run set pt_mode 1\nawait-samples 64\nwait 3\n"
                             "move scene 0.5 0.5\nkey R CTRL\nawait preview\nnotice\n"
                             "expect exit 0\n"
                             "expect output-count 1 \": cover-picker: repainted\n"
                             "expect no-output not repainted\n"
                             "expect output e2e: notice result Photo written to snap\n";
    const E2E_Outcome outcome = RunE2ECaseText("dialog_exposure_photo", text);
    if (HasFailure())
        std::cout << outcome.output;
}

} // namespace
