// "ui reset" reloads the layout in the middle of work the views take part in:
// a running preview, photo or turntable, playback, the model and the world
// editor, an open popup. The work goes on in the new layout as it went in
// the old one, and the new views show the editor's state (mode and panels,
// title, palette) as start-up leaves them. (Brushes with pending work: the
// transform brushes' tests.)

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What a reload must never leave on the output.
void ExpectNoSanitizerReport(const E2E_Outcome& outcome)
{
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output.find("Sanitizer"), std::string::npos);
    EXPECT_EQ(outcome.output.find("runtime error"), std::string::npos);
}

// The preview keeps sampling through the new scene view, and a setting's
// restart still reaches it.
TEST(LayoutReloadE2E, PreviewKeepsSampling)
{
    const E2E_Outcome outcome = RunE2ECaseText("reload_preview", "run set pt_image 32 24\n"
                                                                 "run set pt_spp 1000\n"
                                                                 "run set pt_mode 1\n"
                                                                 "wait 8\n"
                                                                 "samples\n"
                                                                 "run ui reset 0\n"
                                                                 "wait 2\n"
                                                                 "samples\n"
                                                                 "wait 8\n"
                                                                 "samples\n"
                                                                 "run set pt_fov 30\n"
                                                                 "wait 1\n"
                                                                 "samples\n"
                                                                 "wait 6\n"
                                                                 "samples\n"
                                                                 "action\n"
                                                                 "expect line e2e: run ok: ui reset 0\n"
                                                                 "expect line e2e: action preview\n");
    ExpectNoSanitizerReport(outcome);
    const std::vector<int> s = SampleCounts(outcome.output);
    ASSERT_EQ(s.size(), 5u) << outcome.output;
    EXPECT_GT(s[2], s[1]) << "sampling after the reload";
    EXPECT_LT(s[3], s[2]) << "pt_fov restarts";
    EXPECT_GT(s[4], s[3]) << "and sampling goes on";
}

// Work that shows a panel of its own, reloaded halfway: the panel is shown
// in the new layout while the work runs, and the work ends as without a
// reload (files written, the preview back, the panel hidden).
TEST(LayoutReloadE2E, RunningTasksFinish)
{
    struct Case {
        const char* name;
        const char* setup; // the task started
        const char* expect;
    };
    const Case cases[] = {
        {"photo",
         "run set pt_spp 64\nrun set pt_photo_w 300\nrun set pt_photo_h 260\nrun set pt_mode 1\nrun task photo\n",
         "expect image out.png 300 260\n"},
        {"spin", "run set pt_spp 64\nrun set pt_spin_frames 4\nrun set pt_mode 1\nrun task spin\n",
         "expect image out (0000).png 32 24\nexpect image out (0003).png 32 24\nexpect no-file out (0004).png\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string("setup copy two_models.vox vox/two_models.vox\n"
                                             "args vox/two_models.vox\n"
                                             "answer file out.png\n"
                                             "run set pt_image 32 24\n") +
                                 c.setup +
                                 "wait 2\n"
                                 "action\n"
                                 "run ui reset 0\n"
                                 "wait 1\n"
                                 "shown v_task\n"
                                 "await preview\n"
                                 "shown v_task\n"
                                 "expect next-line e2e: action " +
                                 c.name +
                                 "\n"
                                 "expect next-line e2e: run ok: ui reset 0\n"
                                 "expect next-line e2e: shown v_task yes\n"
                                 "expect next-line e2e: await preview\n"
                                 "expect next-line e2e: shown v_task no\n" +
                                 c.expect;
        ExpectNoSanitizerReport(RunE2ECaseText(std::string("reload_") + c.name, text));
    }
}

// Playback shows the task bar and the speed slider; after a reload they are
// shown again, frames keep advancing, and stopping hides them.
TEST(LayoutReloadE2E, PlaybackPanelsComeBack)
{
    ExpectNoSanitizerReport(RunE2ECaseText("reload_play", "setup copy two_models.vox vox/two_models.vox\n"
                                                          "args vox/two_models.vox\n"
                                                          "run set a_speed 31\n"
                                                          "run task play\n"
                                                          "wait 2\n"
                                                          "run ui reset 0\n"
                                                          "wait 2\n"
                                                          "shown a_speed\n"
                                                          "action\n"
                                                          "run task end\n"
                                                          "wait 2\n"
                                                          "shown a_speed\n"
                                                          "expect next-line e2e: run ok: ui reset 0\n"
                                                          "expect next-line e2e: shown a_speed yes\n"
                                                          "expect next-line e2e: action play\n"
                                                          "expect next-line e2e: shown a_speed no\n"));
}

// The model and the world editor reloaded: the panels of the current mode
// are shown, the title names the scene, the palette grid shows the same
// colours, and moving between the editors afterwards swaps the panels the
// right way round.
TEST(LayoutReloadE2E, EditorsShowTheirStateAfterAReload)
{
    const std::string panels = "shown left_medit\nshown left_oedit\nshown right_medit\nshown top_medit\n";
    const std::string model = "e2e: shown left_medit yes\ne2e: shown left_oedit no\ne2e: shown right_medit yes\n"
                              "e2e: shown top_medit yes\n";
    const std::string world = "e2e: shown left_medit no\ne2e: shown left_oedit yes\ne2e: shown right_medit no\n"
                              "e2e: shown top_medit no\n";
    auto expectLines = [](const std::string& lines) {
        std::string out;
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);)
            out += "expect next-line " + line + "\n";
        return out;
    };
    const std::string text = "setup copy two_models.vox vox/two_models.vox\n"
                             "args vox/two_models.vox\n"
                             "wait 2\n"
                             "pixel pal 0.3 0.52\n"
                             // The model editor, reloaded.
                             "path 0\n"
                             "wait 2\n"
                             "run ui reset 0\n"
                             "wait 2\n" +
                             panels +
                             "attribute name text\n"
                             "pixel pal 0.3 0.52\n"
                             // Back to the world editor, reloaded there too.
                             "path\n"
                             "wait 2\n" +
                             panels +
                             "run ui reset 0\n"
                             "wait 2\n" +
                             panels +
                             "path 0\n"
                             "wait 2\n" +
                             panels + expectLines(model) + expectLines(world) + expectLines(world) +
                             expectLines(model) + "expect line e2e: attribute name text two_models\n";
    const E2E_Outcome outcome = RunE2ECaseText("reload_editors", text);
    ExpectNoSanitizerReport(outcome);
    const std::vector<std::string> pixels = LinesAfter(outcome.output, "e2e: pixel pal ");
    ASSERT_EQ(pixels.size(), 2u);
    EXPECT_NE(pixels[0], "0 0 0");
    EXPECT_EQ(pixels[1], pixels[0]) << "the palette grid after the reload";
}

// A popup open in the old layout is gone with it; the new layout's popup
// opens and closes as before.
TEST(LayoutReloadE2E, OpenPopup)
{
    ExpectNoSanitizerReport(RunE2ECaseText("reload_popup", "click pal_col\n"
                                                           "shown popup_pal\n"
                                                           "run ui reset 0\n"
                                                           "wait 2\n"
                                                           "shown popup_pal\n"
                                                           "click pal_col\n"
                                                           "shown popup_pal\n"
                                                           "click scene 0.5 0.5 right\n"
                                                           "shown popup_pal\n"
                                                           "expect next-line e2e: shown popup_pal yes\n"
                                                           "expect next-line e2e: shown popup_pal no\n"
                                                           "expect next-line e2e: shown popup_pal yes\n"
                                                           "expect next-line e2e: shown popup_pal no\n"));
}

} // namespace
