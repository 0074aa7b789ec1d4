// The preview as a user drives it: its sample count (printed by the driver)
// through setting changes and a cancelled photo.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(RenderPreview, SamplesRestartOnAFieldOfViewOrPaletteChangeButNotOnAnExposureChange)
{
    const std::string file = std::string(QD_E2E_CAPTURES_DIR) + "/preview_samples.txt";
    const E2E_Outcome outcome = RunCheckedE2ECase("preview_samples", file);
    const std::vector<int> s = SampleCounts(outcome.output);
    ASSERT_EQ(s.size(), 7u) << outcome.output;
    EXPECT_GT(s[0], 4) << "accumulating";
    EXPECT_LT(s[1], s[0]) << "pt_fov restarts";
    EXPECT_GT(s[2], s[1]) << "accumulating again";
    EXPECT_GT(s[3], s[2]) << "pt_expo only tone-maps again";
    EXPECT_GT(s[5], s[4]) << "the preview runs after the cancelled photo";
    EXPECT_LT(s[6], s[5]) << "a palette change restarts";
    if (HasFailure())
        std::cout << outcome.output;
}

// Clicks posted at random moments while the preview accumulates are each
// handled, and the preview goes on sampling meanwhile.
TEST(RenderPreview, ClicksAreHandledWhileThePreviewSamples)
{
    const E2E_Outcome outcome = RunE2ECaseText("preview_latency", "run set pt_image 96 80\n"
                                                                  "run set pt_spp 1000\n"
                                                                  "run set pt_mode 1\n"
                                                                  "wait 4\n"
                                                                  "samples\n"
                                                                  "latency 6 click cmd\n"
                                                                  "samples\n"
                                                                  "action\n"
                                                                  "expect line e2e: action preview\n"
                                                                  "expect output e2e: latency 6 handled 6 \n"
                                                                  "expect no-output [Error]\n");
    const std::vector<int> s = SampleCounts(outcome.output);
    ASSERT_EQ(s.size(), 2u) << outcome.output;
    EXPECT_GT(s[1], s[0]) << "sampling between the clicks";
}

// A camera drag under way and typed characters in render mode: every move
// and every character is handled and then shown by a frame, and the drag
// (there, back and there again) turns the camera.
TEST(RenderPreview, DragMovesAndTypedKeysAreShownWhileThePreviewSamples)
{
    const E2E_Outcome outcome = RunE2ECaseText("preview_drag_keys", "run set pt_image 96 80\n"
                                                                    "run set pt_spp 1000\n"
                                                                    "run set pt_mode 1\n"
                                                                    "wait 4\n"
                                                                    "camera scene\n"
                                                                    "latency 3 drag scene 0.4 0.5 0.6 0.5 right\n"
                                                                    "camera scene\n"
                                                                    "click cmd\n"
                                                                    "latency 3 type a\n"
                                                                    "expect line e2e: action preview\n"
                                                                    "expect no-output [Error]\n"
                                                                    "action\n");
    const std::vector<std::string> latency = LinesAfter(outcome.output, "e2e: latency ");
    ASSERT_EQ(latency.size(), 2u) << outcome.output;
    for (const std::string& line : latency) {
        EXPECT_EQ(line.rfind("3 handled 3 ", 0), 0u) << line;
        EXPECT_NE(line.find(" shown 3 median "), std::string::npos) << line;
    }
    const std::vector<std::string> cameras = LinesAfter(outcome.output, "e2e: camera scene");
    ASSERT_EQ(cameras.size(), 2u) << outcome.output;
    EXPECT_NE(cameras[0], cameras[1]) << "the drag turned the camera";
}

} // namespace
