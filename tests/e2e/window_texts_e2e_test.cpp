// The window's texts as a user sees them: every text of the shipped layout
// shows whole, in each panel, at the default and a larger UI scale, on a
// 1600 x 1000 screen that holds the whole window; captures show the texts
// that used to be cut short (a 256^3 model's size, the photo task's state
// outside render mode) and the light button's text, and ESC closes the
// colour popup.

#include "capture_pixels.h"
#include "e2e_run.h"
#include "own_display.h"

#include "base/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The panels a user goes through, in the model editor (the start-up scene
// opens its model) and then in the scene editor, each followed by "clipped";
// then the photo task's bar outside render mode and the colour popup.
const char* const kPanels[] = {
    "",                                        // model editor, Model tab
    "click right_mtab 0.375 0.5",              // Shader
    "click right_mtab 0.625 0.5",              // Files
    "click right_mtab 0.875 0.5",              // Render
    "click left_mtab 0.75 0.5",                // Notes
    "run olevel -1",                           // scene editor, Scene tab
    "click right_otab 0.375 0.5",              // Patterns
    "click right_otab 0.625 0.5",              // Files
    "click right_otab 0.875 0.5",              // Render
    "click left_otab 0.75 0.5",                // Notes
    "click left_otab 0.25 0.5\nrun task photo", // Object, the photo task's bar
    "run task stop\nclick pal_col",            // the colour popup
};

// One run of the panels at a UI scale, with the window's place and the
// frames that must lie inside it after the first and the sixth panel.
std::string PanelRun(const std::string& scale)
{
    std::string text = "answer file out.png\nrun ui scale " + scale + "\nrun size 256\n";
    for (const char* panel : kPanels) {
        text += std::string(panel) + "\nwait 3\nclipped\n";
        if (panel == kPanels[0] || panel == kPanels[5])
            text += "window\nframe root\nframe pt_mode\nframe right\n";
    }
    return text;
}

struct Window {
    int x, y, w, h, ux, uy, uw, uh;
};

std::vector<Window> ReadWindows(const std::string& output)
{
    std::vector<Window> out;
    for (const std::string& line : LinesAfter(output, "e2e: window ")) {
        std::istringstream in(line);
        Window v{};
        std::string word;
        if (in >> v.x >> v.y >> v.w >> v.h >> word >> v.ux >> v.uy >> v.uw >> v.uh)
            out.push_back(v);
    }
    return out;
}

// Every "e2e: frame <view>" line's right edge, in order.
std::vector<float> RightEdges(const std::string& output, const std::string& view)
{
    std::vector<float> out;
    for (const std::string& line : LinesAfter(output, "e2e: frame " + view + " ")) {
        std::istringstream in(line);
        float f[4];
        if (in >> f[0] >> f[1] >> f[2] >> f[3])
            out.push_back(f[2]);
    }
    return out;
}

// The columns of a frame that hold a bright (text) pixel: first and last.
bool InkColumns(const LRV_Image& image, const float frame[4], int* first, int* last)
{
    *first = -1;
    *last = -1;
    for (float x = frame[0]; x < frame[2]; ++x)
        for (float y = frame[1]; y < frame[3]; ++y) {
            const uint8_t* p = PixelAt(image, x, y);
            if (std::max({p[0], p[1], p[2]}) > 100) {
                if (*first < 0)
                    *first = int(x);
                *last = int(x);
                break;
            }
        }
    return *first >= 0;
}

// "e2e: text <view> <width> <room> <text>" of the output.
bool ReadText(const std::string& output, const std::string& view, float* width, float* room, std::string* text)
{
    const std::vector<E2E_ShownText> texts = ReadShownTexts(output, view);
    if (texts.empty())
        return false;
    *width = texts.front().width;
    *room = texts.front().room;
    *text = texts.front().text;
    return true;
}

} // namespace

TEST(WindowTexts, EveryTextShowsWholeInEveryPanelAtTwoScales)
{
    const E2E_OwnDisplay display(1600, 1000);
    ASSERT_TRUE(display.Ok());
    // At scale 2 the layout is wider than the screen: the window still stays
    // on it.
    const std::string text = "env DISPLAY=" + display.Name() + "\n" + PanelRun("1") + "restart\n" + PanelRun("1.25") +
                             "restart\nrun ui scale 2\nwait 3\nwindow\nrun olevel -1\nwait 3\nwindow\n";
    const E2E_Outcome outcome = RunE2ECaseText("window_texts_panels", text);
    EXPECT_EQ(outcome.status, 0);

    const std::vector<std::string> counts = LinesAfter(outcome.output, "e2e: clipped ");
    std::vector<std::string> clipped, totals;
    for (const std::string& line : counts)
        (line.find(" of ") != std::string::npos && line.find('"') == std::string::npos ? totals : clipped)
            .push_back(line);
    EXPECT_TRUE(clipped.empty()) << "cut short:\n" << testing::PrintToString(clipped);
    ASSERT_EQ(totals.size(), 2 * std::size(kPanels));
    for (const std::string& line : totals) {
        int n = -1, m = -1;
        EXPECT_EQ(std::sscanf(line.c_str(), "%d of %d", &n, &m), 2) << line;
        EXPECT_EQ(n, 0) << line;
        EXPECT_GT(m, 20) << line; // the panel's texts were seen
    }

    const std::vector<Window> windows = ReadWindows(outcome.output);
    ASSERT_EQ(windows.size(), 6u);
    for (const Window& v : windows) {
        EXPECT_EQ(v.uw, 1600);
        EXPECT_GE(v.x, v.ux) << v.x;
        EXPECT_GE(v.y, v.uy) << v.y;
        EXPECT_LE(v.x + v.w, v.ux + v.uw) << v.x << " + " << v.w;
        EXPECT_LE(v.y + v.h, v.uy + v.uh) << v.y << " + " << v.h;
    }
    // Where the layout fits the screen, the window holds all of it: the tool
    // bar's last button and the right panel end inside the root's frame.
    const std::vector<float> root = RightEdges(outcome.output, "root"), mode = RightEdges(outcome.output, "pt_mode"),
                             right = RightEdges(outcome.output, "right");
    ASSERT_EQ(root.size(), 4u);
    ASSERT_EQ(mode.size(), 4u);
    ASSERT_EQ(right.size(), 4u);
    for (size_t i = 0; i < root.size(); ++i) {
        EXPECT_LE(mode[i], root[i]) << i;
        EXPECT_LE(right[i], root[i]) << i;
    }
    if (HasFailure())
        std::cout << outcome.output;
}

TEST(WindowTexts, CapturesShowTheWholeTexts)
{
    // The size of a 256^3 model, the light button of the Render tab before
    // any light is loaded, and the photo task's state outside render mode.
    const std::string text = "answer file out.png\n"
                             "run size 256\nwait 3\ntext size\nframe size\ncapture size.png\n"
                             "run olevel -1\nclick right_otab 0.875 0.5\nrun task photo\nwait 3\n"
                             "text ibl_image\nframe ibl_image\ntext task_progress\nframe task_progress\n"
                             "capture render.png\nrun task stop\n";
    const E2E_Outcome outcome = RunE2ECaseText("window_texts_captures", text);
    EXPECT_EQ(outcome.status, 0);
    const struct {
        const char* view;
        const char* capture;
        const char* starts; // the text shown starts with it
    } cases[] = {
        {"size", "size.png", "256 256 256"},
        {"ibl_image", "render.png", "Load a light image"},
        {"task_progress", "render.png", "Photo: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        float width = 0, room = 0, frame[4];
        std::string shown;
        ASSERT_TRUE(ReadText(outcome.output, c.view, &width, &room, &shown)) << outcome.output;
        ASSERT_TRUE(ReadFrame(outcome.output, c.view, frame));
        EXPECT_EQ(shown.rfind(c.starts, 0), 0u) << shown;
        EXPECT_LE(width, room + 0.01f) << shown;
        LRV_Image image;
        ASSERT_TRUE(ReadPNG((outcome.folder + c.capture).c_str(), &image));
        ASSERT_GE(image.bytesPerPixel, 3);
        // The text's pixels span its measured width: no character is left
        // out (a cut-short text stops a character or more early).
        int first = 0, last = 0;
        ASSERT_TRUE(InkColumns(image, frame, &first, &last)) << "no text drawn";
        EXPECT_GE(float(last - first + 1), width - 3.0f) << shown;
        EXPECT_LE(float(last - first + 1), width + 2.0f) << shown;
    }
    if (HasFailure())
        std::cout << outcome.output;
}

TEST(WindowTexts, EscapeClosesTheColourPopup)
{
    // The popup shows over the left panel and the scene; after ESC it is
    // hidden and the pixels under it are back as they were before it opened.
    const std::string text = "wait 3\ncapture closed.png\nclick pal_col\nwait 3\nshown popup_pal\nframe popup_pal\n"
                             "capture open.png\nkey ESC\nwait 3\nshown popup_pal\ncapture escaped.png\n"
                             "expect next-line e2e: shown popup_pal yes\nexpect next-line e2e: shown popup_pal no\n";
    const E2E_Outcome outcome = RunE2ECaseText("window_texts_escape", text);
    EXPECT_EQ(outcome.status, 0);
    float frame[4];
    ASSERT_TRUE(ReadFrame(outcome.output, "popup_pal", frame)) << outcome.output;
    LRV_Image closed, open, escaped;
    ASSERT_TRUE(ReadPNG((outcome.folder + "closed.png").c_str(), &closed));
    ASSERT_TRUE(ReadPNG((outcome.folder + "open.png").c_str(), &open));
    ASSERT_TRUE(ReadPNG((outcome.folder + "escaped.png").c_str(), &escaped));
    int changedByOpening = 0, leftAfterEscape = 0, total = 0;
    for (float y = frame[1]; y < frame[3]; ++y)
        for (float x = frame[0]; x < frame[2]; ++x) {
            const uint8_t *c = PixelAt(closed, x, y), *o = PixelAt(open, x, y), *e = PixelAt(escaped, x, y);
            ++total;
            changedByOpening += !std::equal(c, c + 3, o);
            leftAfterEscape += !std::equal(c, c + 3, e);
        }
    EXPECT_GT(changedByOpening, total / 2);
    EXPECT_EQ(leftAfterEscape, 0);
    if (HasFailure())
        std::cout << outcome.output;
}

TEST(WindowTexts, TheFileNameShowsWholeOrCutWithAnEllipsisAndTheWholeNameAsItsHint)
{
    // A name of the usual length shows whole; a long one shows its beginning
    // and an ellipsis, and the hint under the mouse shows all of it.
    const std::string longName = "a_rather_long_scene_name_for_the_label";
    const std::string text = "setup fixture shared vox/recovered.vox\nsetup fixture shared vox/" + longName +
                             ".vox\nargs vox/recovered.vox\nwait 3\ntext name\nframe name\ncapture whole.png\n"
                             "run open 'vox/" + longName + ".vox'\nwait 3\ntext name\nattribute name hint\n"
                             "move name 0.5 0.5\nwait 3\ntext hint\ncapture cut.png\n";
    const E2E_Outcome outcome = RunE2ECaseText("window_texts_file_name", text);
    EXPECT_EQ(outcome.status, 0);
    const std::vector<E2E_ShownText> shown = ReadShownTexts(outcome.output, "name");
    ASSERT_EQ(shown.size(), 2u) << outcome.output;
    EXPECT_EQ(shown[0].text, "recovered");
    const std::string ellipsis = "\xe2\x80\xa6";
    ASSERT_GT(shown[1].text.size(), ellipsis.size() + 4);
    EXPECT_EQ(shown[1].text.substr(shown[1].text.size() - ellipsis.size()), ellipsis);
    EXPECT_EQ(longName.rfind(shown[1].text.substr(0, shown[1].text.size() - ellipsis.size()), 0), 0u);
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: attribute name hint "), std::vector<std::string>{longName});
    const std::vector<E2E_ShownText> hint = ReadShownTexts(outcome.output, "hint");
    ASSERT_EQ(hint.size(), 1u);
    EXPECT_EQ(hint[0].text, longName);
    EXPECT_LE(hint[0].width, hint[0].room);

    // Each text fits its label, and the capture holds all of it: its ink
    // spans the measured width, the ellipsis included.
    float frame[4];
    ASSERT_TRUE(ReadFrame(outcome.output, "name", frame));
    const char* captures[] = {"whole.png", "cut.png"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(shown[i].text);
        EXPECT_LE(shown[i].width, shown[i].room);
        LRV_Image image;
        ASSERT_TRUE(ReadPNG((outcome.folder + captures[i]).c_str(), &image));
        int first = 0, last = 0;
        ASSERT_TRUE(InkColumns(image, frame, &first, &last));
        EXPECT_GE(float(last - first + 1), shown[i].width - 3.0f);
        EXPECT_LE(float(last - first + 1), shown[i].width + 2.0f);
    }
    if (HasFailure())
        std::cout << outcome.output;
}

TEST(WindowTexts, TheTimelineDrawsNothingUnderTheFrameFields)
{
    // The frames run on past the timeline's right edge, where the frame
    // fields and the play buttons are: neither the ticks nor a ruler number
    // show there, and no number shows cut at the edge.
    const E2E_Outcome outcome =
        RunE2ECaseText("window_texts_timeline", "wait 3\nframe anim\nframe timeline\ncapture timeline.png\n");
    EXPECT_EQ(outcome.status, 0);
    float anim[4], bar[4];
    ASSERT_TRUE(ReadFrame(outcome.output, "anim", anim)) << outcome.output;
    ASSERT_TRUE(ReadFrame(outcome.output, "timeline", bar));
    LRV_Image image;
    ASSERT_TRUE(ReadPNG((outcome.folder + "timeline.png").c_str(), &image));
    ASSERT_GE(image.bytesPerPixel, 3);

    // The ticks (grey 55) of the key area, below the 14-point ruler band.
    const float band = anim[3] - 14;
    const float keys[4] = {anim[0], anim[1], anim[2], band};
    const float beside[4] = {anim[2], anim[1], bar[2], band};
    const LRV_RGBA8 tick(55, 55, 55, 255);
    EXPECT_GT(CountColour(image, keys, tick), 100);
    EXPECT_EQ(CountColour(image, beside, tick), 0);

    // The ruler band from the last number that shows whole (frame f at
    // left + 14 + 10 f, its number 14 points either side) to the edge.
    const int last = int((anim[2] - anim[0] - 28) / 100) * 10;
    const float tail[4] = {anim[0] + 28 + 10 * float(last), band, anim[2], anim[3]};
    ASSERT_LT(tail[0], tail[2]);
    int ink = 0;
    for (float y = tail[1]; y < tail[3]; ++y)
        for (float x = tail[0]; x < tail[2]; ++x) {
            const uint8_t* p = PixelAt(image, x, y);
            ink += std::max({p[0], p[1], p[2]}) > 90;
        }
    EXPECT_EQ(ink, 0) << "a number cut at the edge, from x " << tail[0];
    if (HasFailure())
        std::cout << outcome.output;
}
