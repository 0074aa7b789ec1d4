// Every slider of the shipped layout dragged with the mouse: a drag towards
// the high end of the track raises the value the slider is bound to, a drag
// back towards the low end lowers it. The sliders bound to whole-number
// settings ("b_vox_size", "xs_iter") publish their value as "%f"
// text, which those settings must take. The colour editor's sliders are
// bound to no setting: their drags change the editor's colour.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Slider {
    const char* name;
    std::vector<std::string> show; // steps that bring the slider into view
    const char* key;               // the bound setting
    float min, max;
    bool whole; // the setting is a whole number
};

const Slider kSliders[] = {
    {"pt_expo", {"click right_otab 0.875 0.5"}, "pt_expo", 0.1f, 30.0f, false},
    {"pt_isun", {"click right_otab 0.875 0.5"}, "pt_isun", 0.0f, 5.0f, false},
    {"pt_isky", {"click right_otab 0.875 0.5"}, "pt_isky", 0.0f, 5.0f, false},
    {"pt_rough", {"click right_otab 0.875 0.5"}, "pt_rough", 0.0f, 1.0f, false},
    {"b_vox_size", {"path 0", "wait 2", "click left_mtab 0.25 0.5"}, "b_vox_size", 1.0f, 64.0f, true},
    {"xs_iter", {"path 0", "wait 2", "click right_mtab 0.375 0.5"}, "xs_iter", 1.0f, 64.0f, true},
    {"a_speed", {"run task play", "wait 5"}, "a_speed", 1.0f, 60.0f, false},
};

void PrintTo(const Slider& s, std::ostream* os)
{
    *os << s.name;
}

class SliderDrag : public testing::TestWithParam<Slider> {};

TEST_P(SliderDrag, ChangesItsBoundSetting)
{
    const Slider& s = GetParam();
    std::string text = "setup copy scene.vox vox/scene.vox\nargs vox/scene.vox\n";
    for (const std::string& step : s.show)
        text += step + "\n";
    text += std::string("wait 2\nshown ") + s.name + "\nsetting " + s.key + "\n";
    text += std::string("drag ") + s.name + " 0.3 0.5 0.9 0.5\nwait 2\nsetting " + s.key + "\n";
    text += std::string("drag ") + s.name + " 0.7 0.5 0.1 0.5\nwait 2\nsetting " + s.key + "\n";
    text += std::string("expect exit 0\nexpect line e2e: shown ") + s.name + " yes\n";
    const E2E_Outcome outcome = RunE2ECaseText(std::string("slider_drag_") + s.name, text);

    const std::vector<std::string> values = LinesAfter(outcome.output, std::string("e2e: setting ") + s.key + " ");
    ASSERT_EQ(values.size(), 3u);
    const float high = std::strtof(values[1].c_str(), nullptr);
    const float low = std::strtof(values[2].c_str(), nullptr);
    const float span = s.max - s.min;
    // The drag ends at 90 % of the frame, and back at 10 %; the track lies
    // inside the frame, so the value stands near, not exactly at, those shares.
    EXPECT_GT(high, s.min + 0.7f * span) << values[1];
    EXPECT_LE(high, s.max) << values[1];
    EXPECT_LT(low, s.min + 0.3f * span) << values[2];
    EXPECT_GE(low, s.min) << values[2];
    if (s.whole) {
        EXPECT_EQ(values[1].find('.'), std::string::npos) << values[1];
        EXPECT_EQ(values[2].find('.'), std::string::npos) << values[2];
    }
    // No text the setting refused on the way.
    EXPECT_EQ(outcome.output.find("is not a whole number"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Layout, SliderDrag, testing::ValuesIn(kSliders),
                         [](const testing::TestParamInfo<Slider>& info) { return std::string(info.param.name); });

// The colour editor of the palette's colour button: each of its sliders
// moves the colour it edits, and the current palette colour follows ("rgb").
TEST(ColourEditorSliders, EachDragChangesTheColour)
{
    std::string text = "setup copy scene.vox vox/scene.vox\nargs vox/scene.vox\nrun index 1\nrun rgb 100 100 100\n"
                       "click pal_col\nwait 2\nshown _r\n";
    // A grey has no hue: the hue slider comes after the colour has some.
    const char* const sliders[] = {"_r", "_g", "_sv", "_hsq", "_b"};
    text += "attribute rgbBox value\n";
    for (const char* slider : sliders)
        text += std::string("drag ") + slider + " 0.2 0.3 0.85 0.8\nwait 2\nattribute rgbBox value\n";
    text += "expect exit 0\nexpect line e2e: shown _r yes\n";
    const E2E_Outcome outcome = RunE2ECaseText("slider_drag_colour_editor", text);
    const std::vector<std::string> colours = LinesAfter(outcome.output, "e2e: attribute rgbBox value ");
    ASSERT_EQ(colours.size(), 6u);
    for (size_t i = 1; i < colours.size(); ++i)
        EXPECT_NE(colours[i], colours[i - 1]) << sliders[i - 1];
    // Each change went to the palette as one "rgb" line: none was refused.
    EXPECT_EQ(outcome.output.find("[Error]"), std::string::npos);
}

} // namespace
