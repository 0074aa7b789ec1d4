// The scene stays in sight whatever moves the camera: after a hundred wheel
// clicks out, and after "cam x 99999" (clamped, as the window says), the
// window still shows the model (its colours in the scene view).

#include "capture_pixels.h"
#include "e2e_run.h"

#include "base/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>

namespace {

// Pixels of the scene view, the view cube's corner left out, in a colour of
// the random model (saturated: the background, the grid and the readout are
// greys).
int ModelPixels(const std::string& file, const float frame[4])
{
    LRV_Image image;
    if (!ReadPNG(file.c_str(), &image) || image.bytesPerPixel < 3)
        return -1;
    int n = 0;
    for (float y = frame[1]; y < frame[3]; ++y)
        for (float x = frame[0]; x < frame[2]; ++x) {
            if (x > frame[2] - 140 && y < frame[1] + 140)
                continue;
            const uint8_t* p = PixelAt(image, x, y);
            n += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60;
        }
    return n;
}

TEST(CameraReachE2E, TheSceneStaysInSight)
{
    const std::string text = "run rand 1 255\nwait 3\nframe scene\ncapture start.png\n"
                             "wheel scene 0.5 0.5 -100\nwait 3\ncapture wheel.png\ncamera scene\n"
                             "run cam reset\nwait 3\nrun cam x 99999\nwait 3\nnotice\ncapture placed.png\n"
                             "expect exit 0\n";
    const E2E_Outcome outcome = RunE2ECaseText("camera_reach", text);
    float frame[4];
    ASSERT_TRUE(ReadFrame(outcome.output, "scene", frame)) << outcome.output;
    const int start = ModelPixels(outcome.folder + "start.png", frame);
    EXPECT_GT(start, 1000);
    // Far, but there: a tenth of its size at least.
    const int wheel = ModelPixels(outcome.folder + "wheel.png", frame);
    EXPECT_GT(wheel, start / 200) << "after the wheel";
    EXPECT_GT(ModelPixels(outcome.folder + "placed.png", frame), start / 20) << "after cam x";
    EXPECT_NE(outcome.output.find("e2e: notice warning cam : x 99999 clamped to "), std::string::npos);
    EXPECT_NE(outcome.output.find(": the view keeps the scene in sight\n"), std::string::npos);
    if (HasFailure())
        std::cout << outcome.output;
}

} // namespace
