// The bar sliders of the editor's layout as a user sees them: each shows a
// fill as far as its value stands on the track and writes the value over it.
// The case sets each slider's setting, opens the panel that holds it through
// its tab, and captures the window; the columns of the slider's frame that
// hold the fill colour give the filled share, bright pixels the value text.

#include "capture_pixels.h"
#include "e2e_run.h"

#include "base/png.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>

namespace {

// The fill colour and the text brightness of the "slider" style.
const LRV_RGBA8 kFill(95, 140, 210);
constexpr int kText = 180;

// Columns of the frame with a pixel of the fill colour.
int FilledColumns(const LRV_Image& image, const float frame[4])
{
    int n = 0;
    for (float x = frame[0]; x < frame[2]; ++x) {
        const float column[4] = {x, frame[1], x + 1, frame[3]};
        n += CountColour(image, column, kFill) > 0;
    }
    return n;
}

// Pixels of the frame brighter than kText in every channel.
int TextPixels(const LRV_Image& image, const float frame[4])
{
    int n = 0;
    for (float y = frame[1]; y < frame[3]; ++y)
        for (float x = frame[0]; x < frame[2]; ++x) {
            const uint8_t* p = PixelAt(image, x, y);
            n += p[0] > kText && p[1] > kText && p[2] > kText;
        }
    return n;
}

} // namespace

TEST(SliderCapture, EverySliderShowsWhereItStandsAndItsValue)
{
    // Each slider by its layout name, the setting line, the tab that shows
    // its panel (view and point), the capture, and the share of the track
    // its value fills.
    const struct {
        const char* slider;
        const char* set;
        const char* tab;
        const char* capture;
        float fill;
    } cases[] = {
        {"pt_expo", "set pt_expo 15.05", "right_otab 0.875 0.5", "world.png", 0.5f},
        {"pt_isun", "set pt_isun 5", "right_otab 0.875 0.5", "world.png", 1.0f},
        {"pt_isky", "set pt_isky 0", "right_otab 0.875 0.5", "world.png", 0.0f},
        {"pt_rough", "set pt_rough 0.25", "right_otab 0.875 0.5", "world.png", 0.25f},
        {"b_vox_size", "set b_vox_size 22", "left_mtab 0.25 0.5", "model.png", 21.0f / 63},
    };
    std::string text = "setup copy scene.vox vox/scene.vox\nargs vox/scene.vox\n";
    for (const char* capture : {"world.png", "model.png"}) {
        if (std::string(capture) == "model.png")
            text += "path 0\nwait 2\n";
        for (const auto& c : cases) {
            if (c.capture != std::string(capture))
                continue;
            text += std::string("run ") + c.set + "\nclick " + c.tab + "\nwait 2\n";
        }
        for (const auto& c : cases)
            if (c.capture == std::string(capture))
                text += std::string("shown ") + c.slider + "\nframe " + c.slider + "\n";
        text += std::string("capture ") + capture + "\n";
    }
    for (const auto& c : cases)
        text += std::string("expect line e2e: shown ") + c.slider + " yes\n";
    const std::string file = (FreshTestDir("slider_looks") / "slider_looks.txt").string();
    {
        std::ofstream out(file);
        out << text;
    }
    const E2E_Outcome outcome = RunCheckedE2ECase("slider_looks", file);
    ASSERT_FALSE(testing::Test::HasFailure()) << text << outcome.output;

    LRV_Image world, model;
    ASSERT_TRUE(ReadPNG((outcome.folder + "world.png").c_str(), &world));
    ASSERT_TRUE(ReadPNG((outcome.folder + "model.png").c_str(), &model));
    ASSERT_GE(world.bytesPerPixel, 3);
    ASSERT_GE(model.bytesPerPixel, 3);
    for (const auto& c : cases) {
        float frame[4];
        ASSERT_TRUE(ReadFrame(outcome.output, c.slider, frame)) << c.slider;
        const LRV_Image& image = std::string(c.capture) == "world.png" ? world : model;
        const float width = frame[2] - frame[0];
        EXPECT_NEAR(float(FilledColumns(image, frame)), c.fill * width, 2.0f) << c.slider;
        EXPECT_GT(TextPixels(image, frame), 5) << c.slider;
    }
    if (testing::Test::HasFailure())
        std::cout << outcome.output;
}
