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
