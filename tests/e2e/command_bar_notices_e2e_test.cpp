// The command bar's notices read whole, as a user meets them on a screen of
// 1,600 x 1,000 and of 1,024 x 768: a refusal naming every choice of a key
// and the notice of a damaged file with a long name wrap onto the lines they
// need, the bar growing to hold them (measured by the driver, and seen in
// window captures: one band of text per line, inside the bar); a notice
// longer than the bar's lines ends with a hint, and the press on the bar
// shows the whole text.

#include "capture_pixels.h"
#include "e2e_run.h"
#include "own_display.h"

#include "base/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kLongName =
    "a_scene_saved_with_a_rather_long_descriptive_name_by_someone_who_likes_long_names_very_much";
const std::string kMarker = "\\n"; // between the lines "text" prints

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find(kMarker, start)) != std::string::npos; start = at + kMarker.size())
        lines.push_back(text.substr(start, at - start));
    lines.push_back(text.substr(start));
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l;
    return out;
}

// The rows of the bar's frame that hold bright ink, grouped into bands of
// touching rows: one band per line of text drawn.
int InkBands(const LRV_Image& image, const float frame[4])
{
    int bands = 0;
    bool inBand = false;
    for (float y = frame[3] - 1; y >= frame[1]; --y) {
        bool ink = false;
        for (float x = frame[0]; x < frame[2] && !ink; ++x) {
            const uint8_t* p = PixelAt(image, x, y);
            ink = std::max({p[0], p[1], p[2]}) > 120;
        }
        bands += ink && !inBand;
        inBand = ink;
    }
    return bands;
}

// One run on a screen: the two long notices, each measured, framed,
// counted by "clipped" and captured; then a notice too long for the bar.
E2E_Outcome RunOnScreen(const E2E_OwnDisplay& display, const std::string& name)
{
    const std::string file = "vox/" + kLongName + ".vox";
    const std::string text = "env DISPLAY=" + display.Name() + "\nsetup copy scene.vox " + file +
                             "\nsetup truncate " + file + " 1000\nwait 3\n"
                             "run set b_type foo\nwait 2\nstatus\ntext cmd\nframe cmd\nclipped\ncapture choices.png\n"
                             "run open [[" + file + "]]\nwait 2\nstatus\ntext cmd\nframe cmd\nclipped\n"
                             "capture damaged.png\n"
                             "run set b_type " + std::string(700, 'x') + "\nwait 2\ntext cmd\nclipped\n"
                             "click cmd\nwait 2\ntext cmd\nframe cmd\nwindow\n";
    return RunE2ECaseText(name, text);
}

void CheckScreen(int width, int height)
{
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const E2E_OwnDisplay display(width, height);
    ASSERT_TRUE(display.Ok());
    const E2E_Outcome outcome = RunOnScreen(display, "command_bar_" + std::to_string(width));
    EXPECT_EQ(outcome.status, 0);

    // The two notices as the bar holds them, and as drawn.
    const std::vector<std::string> notices = LinesAfter(outcome.output, "e2e: status ");
    const std::vector<E2E_ShownText> shown = ReadShownTexts(outcome.output, "cmd");
    ASSERT_EQ(notices.size(), 2u) << outcome.output;
    ASSERT_EQ(shown.size(), 4u) << outcome.output;
    EXPECT_EQ(notices[0].rfind("set : b_type must be one of attach, erase, paint", 0), 0u) << notices[0];
    EXPECT_EQ(notices[1].rfind(kLongName + ".vox was read with errors: ", 0), 0u) << notices[1];
    EXPECT_NE(notices[1].find("Recover may read more of it."), std::string::npos) << notices[1];
    const char* captures[] = {"choices.png", "damaged.png"};
    const std::vector<std::string> frames = LinesAfter(outcome.output, "e2e: frame cmd ");
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(notices[i]);
        // Whole: every line fits the bar's room, and the lines give the
        // notice back, word for word.
        const std::vector<std::string> lines = Split(shown[i].text);
        EXPECT_GE(lines.size(), 2u) << "wrapped";
        EXPECT_LE(shown[i].width, shown[i].room);
        EXPECT_GT(shown[i].width, shown[i].room * 0.6f) << "lines filled before they break";
        EXPECT_EQ(Joined(lines), notices[i]);
        // The bar is tall enough for them, and the capture shows one band
        // of text per line inside it.
        float frame[4];
        std::istringstream(frames[i]) >> frame[0] >> frame[1] >> frame[2] >> frame[3];
        EXPECT_GE(frame[3] - frame[1], 17.0f * float(lines.size()));
        LRV_Image image;
        ASSERT_TRUE(ReadPNG((outcome.folder + captures[i]).c_str(), &image));
        ASSERT_GE(image.bytesPerPixel, 3);
        EXPECT_EQ(InkBands(image, frame), int(lines.size()));
    }
    // "clipped" counts the notices and finds neither cut, then the one too
    // long for the bar. (Other texts are not this test's: at 1,024 points the
    // model editor's tool rows are narrower than their buttons.)
    std::vector<std::string> totals, bar;
    for (const std::string& line : LinesAfter(outcome.output, "e2e: clipped ")) {
        if (line.rfind("UI_TextField ", 0) == 0)
            bar.push_back(line);
        else if (line.find('"') == std::string::npos)
            totals.push_back(line);
    }
    ASSERT_EQ(totals.size(), 3u) << outcome.output;
    ASSERT_EQ(bar.size(), 1u) << outcome.output;
    EXPECT_EQ(bar[0].rfind("UI_TextField cmd \"set : b_type must be one of", 0), 0u) << bar[0];
    EXPECT_NE(bar[0].find("(cut)"), std::string::npos) << bar[0];

    // The long one: four lines, the last ending with the hint; the press on
    // the bar shows the whole text and the bar takes its one line again.
    const std::vector<std::string> cut = Split(shown[2].text);
    EXPECT_EQ(cut.size(), 4u);
    const std::string hint = "\xe2\x80\xa6 (click for the whole text)";
    ASSERT_GT(cut.back().size(), hint.size());
    EXPECT_EQ(cut.back().substr(cut.back().size() - hint.size()), hint);
    EXPECT_LE(shown[2].width, shown[2].room);
    EXPECT_EQ(shown[3].text, "");
    const std::vector<std::string> told = LinesAfter(outcome.output, "e2e: told Message: ");
    ASSERT_EQ(told.size(), 1u) << outcome.output;
    EXPECT_EQ(told[0].rfind("set : b_type must be one of", 0), 0u);
    EXPECT_NE(told[0].find(", not '" + std::string(700, 'x') + "'"), std::string::npos);
    float one[4], first[4];
    std::istringstream(frames[2]) >> one[0] >> one[1] >> one[2] >> one[3];
    std::istringstream(frames[0]) >> first[0] >> first[1] >> first[2] >> first[3];
    EXPECT_LT(one[3] - one[1], first[3] - first[1]) << "the bar shrinks back";
    if (testing::Test::HasFailure())
        std::cout << outcome.output;
}

TEST(CommandBarNotices, LongNoticesWrapWholeOnTwoScreens)
{
    CheckScreen(1600, 1000);
    CheckScreen(1024, 768);
}

} // namespace
