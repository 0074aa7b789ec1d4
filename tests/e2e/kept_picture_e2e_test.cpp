// The scene view's kept picture in the running program, compared with the
// scene as drawn: captures of the window right after an edit (the scene
// drawn anew) and after a frame that changed only the UI (the picture put
// back), the scene view's pixels compared one by one. Both ways of keeping
// it are taken: on one sample per pixel (llvmpipe as it is) and on four
// (QD_GL_ACCELERATED=1 gives the hardware format).

#include "capture_pixels.h"
#include "e2e_run.h"

#include "base/png.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The "e2e: frames <n> scene <m>" lines: m of each, in order.
std::vector<int> ScenesDrawn(const std::string& output)
{
    std::vector<int> out;
    for (const std::string& line : LinesAfter(output, "e2e: frames ")) {
        const size_t at = line.find(" scene ");
        if (at != std::string::npos)
            out.push_back(std::stoi(line.substr(at + 7)));
    }
    return out;
}

// Pixels of the frame (window points) that differ between two captures.
int DifferingPixels(const LRV_Image& a, const LRV_Image& b, const float frame[4])
{
    int n = 0;
    for (float y = frame[1]; y < frame[3]; ++y)
        for (float x = frame[0]; x < frame[2]; ++x) {
            const uint8_t *p = PixelAt(a, x, y), *q = PixelAt(b, x, y);
            n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
        }
    return n;
}

TEST(KeptPictureE2E, TheKeptPictureIsTheSceneAsDrawn)
{
    const struct {
        const char* name;
        const char* env;
        int samples;
    } cases[] = {
        {"kept_picture_one_sample", "", 0},
        {"kept_picture_four_samples", "env QD_GL_ACCELERATED=1\n", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Random colours: an edge at every voxel for a copy to get wrong.
        // The picture kept at camera A is captured after a frame that only
        // shows a refusal; the scene drawn anew at A after a turn away and
        // back is the other.
        const char* const cameraA = "orbit scene -30 40 60\n";
        const std::string text = std::string(c.env) + "pixel-format\nframe scene\nrun rand 1 255\nwait 3\n" +
                                 cameraA + "wait 3\nframes\nrun zz\ncapture kept.png\nframes\n" +
                                 "orbit scene -30 55 60\nwait 3\n" + cameraA +
                                 "capture drawn.png\nframes\nexpect exit 0\n"
                                 "expect line e2e: pixel-format samples " +
                                 std::to_string(c.samples) + "\n";
        const E2E_Outcome outcome = RunE2ECaseText(c.name, text);
        const std::vector<int> scenes = ScenesDrawn(outcome.output);
        ASSERT_EQ(scenes.size(), 3u) << outcome.output;
        EXPECT_EQ(scenes[1], scenes[0]) << "the refusal's frame drew the scene anew";
        EXPECT_GT(scenes[2], scenes[1]) << "the scene was not drawn anew at A";
        float frame[4];
        ASSERT_TRUE(ReadFrame(outcome.output, "scene", frame)) << outcome.output;
        LRV_Image drawn, kept;
        ASSERT_TRUE(ReadPNG((outcome.folder + "drawn.png").c_str(), &drawn));
        ASSERT_TRUE(ReadPNG((outcome.folder + "kept.png").c_str(), &kept));
        ASSERT_EQ(drawn.width, kept.width);
        ASSERT_EQ(drawn.height, kept.height);
        ASSERT_GE(drawn.bytesPerPixel, 3);
        EXPECT_EQ(DifferingPixels(drawn, kept, frame), 0);
        // The captures show the random model: many colours in the view.
        std::set<uint32_t> colours;
        for (float y = frame[1]; y < frame[3]; ++y)
            for (float x = frame[0]; x < frame[2]; ++x) {
                const uint8_t* p = PixelAt(drawn, x, y);
                colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
        EXPECT_GT(colours.size(), 100u);
        if (HasFailure())
            std::cout << outcome.output;
    }
}

// Whatever changes what the scene view shows shows at once: after each kind
// of change, the window (kept picture or scene drawn anew, as the view
// decides) and the scene drawn anew at the same camera (after a turn away
// and back) are the same, pixel for pixel. The changes come one after
// another in one run over a scene of one animated child with wire frames on
// (the child's box in its layer's colour): a layer colour set as the panel
// sets it, undone and redone, a layer colour typed, a palette colour, a
// material, a render setting, the frame, the selection, the visibility.
TEST(KeptPictureE2E, EveryChangeShowsAtOnce)
{
    const struct {
        const char* kind;
        const char* lines;
    } rows[] = {
        {"layer colour set", "run set lay_col 255 0 0\n"},
        {"layer colour undone", "undo\n"},
        {"layer colour redone", "redo\n"},
        {"layer colour typed", "run lay_col 0 0 0 255\n"},
        {"palette colour", "run index 5\nrun rgb 255 255 0\n"},
        {"palette colour undone", "undo\n"},
        {"material", "run set pt_rough 0.5\n"},
        {"render setting", "run set rm_b_edge ^\n"},
        {"frame", "run astep set 10\n"},
        {"selection", "select 0\n"},
        {"visibility", "run ohide 1\n"},
        {"visibility given back", "run ohide -1\n"},
    };
    const char* const cameraA = "orbit scene -30 40 45 12 2 2\n";
    std::string text = "setup fixture animated scene.vox\nargs scene.vox\npath\nselect\nrun set rm_b_wire 1\nframe scene\n";
    text += std::string(cameraA) + "wait 3\n";
    for (size_t i = 0; i < std::size(rows); ++i)
        text += std::string(rows[i].lines) + "wait 3\ncapture shown" + std::to_string(i) +
                ".png\norbit scene -30 55 45 12 2 2\nwait 3\n" + cameraA + "wait 3\ncapture drawn" +
                std::to_string(i) + ".png\n";
    text += "expect exit 0\n";
    const E2E_Outcome outcome = RunE2ECaseText("kept_picture_every_change", text);
    float frame[4];
    ASSERT_TRUE(ReadFrame(outcome.output, "scene", frame)) << outcome.output;
    std::vector<LRV_Image> drawn(std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].kind);
        LRV_Image shown;
        const std::string n = std::to_string(i);
        ASSERT_TRUE(ReadPNG((outcome.folder + "shown" + n + ".png").c_str(), &shown));
        ASSERT_TRUE(ReadPNG((outcome.folder + "drawn" + n + ".png").c_str(), &drawn[i]));
        ASSERT_EQ(shown.width, drawn[i].width);
        ASSERT_EQ(shown.height, drawn[i].height);
        EXPECT_EQ(DifferingPixels(shown, drawn[i], frame), 0);
        // The change shows in the scene (or, for the material, not in this
        // mode): the test sees what it is for.
        if (i > 0 && std::string(rows[i].kind) != "material") {
            EXPECT_GT(DifferingPixels(drawn[i], drawn[i - 1], frame), 0) << "the change showed nothing";
        }
    }
    if (HasFailure())
        std::cout << outcome.output;
}

// A frame costs only what it shows. On a software rasteriser (llvmpipe here)
// the window has one sample per pixel. Start-up draws one frame: the
// window's exposure, its activation, the pointer's hover (taken when the
// window is shown), the file lists' rescan and the layouts ask for none of
// their own, and left idle the window draws none. Each step below draws the
// frames it shows and no more (the hover's hint and mark, a refusal's
// notice, an export's notice, a tab: one each; a right click released where
// it was pressed: none; the "pixel" step draws one of its own). Such a frame
// shows the scene view's kept picture, and the picture is the scene as
// drawn, unless the view changed size: a notice that needs more lines (an
// export's names the real folder, as long as the path of the run's folder
// makes it) takes them from the view, and the scene is drawn anew at the
// new size, once; so it is again when the notice goes. An edit draws the
// scene anew. Run in a folder of a short name and in one whose name makes
// the export's notice wrap.
TEST(KeptPictureE2E, FramesCostOnlyWhatTheyShow)
{
    const std::string steps[] = {
        "",
        "pixel scene 0.5 0.5\nwait 10\n",
        "move scene 0.5 0.5\nwait 3\n",
        "click scene 0.5 0.5 right\nwait 3\n",
        "run zz\nwait 3\n",
        "answer file export/a.ply\nrun o ply\nwait 3\n",
        "click right_otab 0.6 0.5\nwait 3\n",
        "pixel scene 0.5 0.5\nrun rand 1 255\nwait 3\n",
    };
    const int framesAfter[] = {1, 2, 3, 3, 4, 5, 6, 8};
    for (const std::string& name : {std::string("frames_cost"), "frames_cost_" + std::string(150, 'w')}) {
        SCOPED_TRACE(name);
        std::string text = "pixel-format\n";
        for (const std::string& step : steps)
            text += step + "frames\nframe scene\n";
        text += "expect exit 0\nexpect line e2e: pixel-format samples 0\n";
        const E2E_Outcome outcome = RunE2ECaseText(name, text);
        const std::vector<std::string> frames = LinesAfter(outcome.output, "e2e: frames ");
        const std::vector<std::string> views = LinesAfter(outcome.output, "e2e: frame scene ");
        const std::vector<int> scenes = ScenesDrawn(outcome.output);
        ASSERT_EQ(frames.size(), std::size(steps)) << outcome.output;
        ASSERT_EQ(views.size(), std::size(steps));
        ASSERT_EQ(scenes.size(), std::size(steps));
        EXPECT_EQ(scenes[0], 1);
        for (size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE(steps[i]);
            EXPECT_EQ(std::stoi(frames[i]), framesAfter[i]) << frames[i];
            if (i == 0)
                continue;
            // The scene anew where the view changed size, and for the edit.
            const int anew = (views[i] != views[i - 1]) + (i + 1 == std::size(steps));
            EXPECT_EQ(scenes[i], scenes[i - 1] + anew) << views[i - 1] << " then " << views[i];
        }
        // The kept picture shown by the frames since is the scene as drawn.
        const std::vector<std::string> pixels = LinesAfter(outcome.output, "e2e: pixel scene ");
        ASSERT_EQ(pixels.size(), 2u);
        EXPECT_EQ(pixels[0], "143 189 255");
        EXPECT_EQ(pixels[1], pixels[0]);
        if (name.size() > 100) { // the branch this run is for
            EXPECT_NE(views[5], views[4]) << "the export's notice did not need more lines";
        }
        if (HasFailure())
            std::cout << outcome.output;
    }
}

// An overlay hidden behind the models (the object wrap brush's grid tests
// against the scene's depth) is drawn over the scene's passes run anew:
// while its box is shown a frame that changes only the UI (a refusal's
// notice) draws the scene again, and with the box gone the kept picture
// serves again.
TEST(KeptPictureE2E, AnOverlayBehindTheModelsHasTheSceneDrawnAnew)
{
    const std::string text = "setup fixture three scene.vox\nargs scene.vox\n"
                             "run set b_obj wrap\nselect 1\nwait 3\nframes\n"
                             "run zz\nwait 3\nframes\n"
                             "select\nrun set b_obj move\nwait 3\nframes\n"
                             "run zz\nwait 3\nframes\n"
                             "expect exit 0\n";
    const E2E_Outcome outcome = RunE2ECaseText("kept_picture_depth_overlay", text);
    const std::vector<int> scenes = ScenesDrawn(outcome.output);
    ASSERT_EQ(scenes.size(), 4u) << outcome.output;
    EXPECT_GT(scenes[1], scenes[0]) << "the wrap box's grid would show through the models";
    EXPECT_EQ(scenes[3], scenes[2]) << "without the box the kept picture serves";
    if (HasFailure())
        std::cout << outcome.output;
}

} // namespace
