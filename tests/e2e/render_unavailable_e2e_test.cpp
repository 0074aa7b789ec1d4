// Render mode on a driver of GL 3.0 and GLSL 1.30 (MESA_GL_VERSION_OVERRIDE
// and MESA_GLSL_VERSION_OVERRIDE on llvmpipe, its shader cache off so that
// the programs are compiled anew under that limit): the path tracer's
// programs, which need GLSL 3.30, do not build. The log says once what did
// not build and why, and the scene view shows, in its middle, that rendering
// is not available, instead of an empty picture.

#include "capture_pixels.h"
#include "e2e_run.h"

#include "base/png.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

namespace {

// Pixels inside the frame with every channel at least that bright.
int BrightPixels(const LRV_Image& image, const float frame[4], int least)
{
    int n = 0;
    for (float y = frame[1]; y < frame[3]; ++y)
        for (float x = frame[0]; x < frame[2]; ++x) {
            const uint8_t* p = PixelAt(image, x, y);
            n += p[0] >= least && p[1] >= least && p[2] >= least;
        }
    return n;
}

int LinesStartingWith(const std::string& output, const std::string& start)
{
    std::istringstream lines(output);
    int n = 0;
    for (std::string line; std::getline(lines, line);)
        n += line.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

} // namespace

TEST(RenderUnavailableE2E, RenderModeSaysThatThePathTracerCannotRun)
{
    const E2E_Outcome outcome = RunE2ECaseText("render_unavailable",
                                               "env MESA_GL_VERSION_OVERRIDE=3.0\n"
                                               "env MESA_GLSL_VERSION_OVERRIDE=130\n"
                                               "env MESA_SHADER_CACHE_DISABLE=true\n"
                                               "setup copy scene.vox vox/scene.vox\n"
                                               "args vox/scene.vox\n"
                                               "run set pt_image 32 24\n"
                                               "run set pt_mode 1\n"
                                               "await preview\n"
                                               "wait 5\n"
                                               "frame scene\n"
                                               "capture render.png\n"
                                               "expect exit 0\n");
    ASSERT_FALSE(testing::Test::HasFailure()) << outcome.output;
    // The vertex stage that every program shares is why: said once, not
    // per program nor per build (the options change as the scene goes up).
    EXPECT_EQ(LinesStartingWith(outcome.output, "[Error] path tracer: "), 1) << outcome.output;
    EXPECT_EQ(LinesStartingWith(outcome.output, "[Error] path tracer: its vertex stage did not build: "), 1);
    EXPECT_EQ(outcome.output.find("Shader:"), std::string::npos) << "the driver's logs are not printed as they stand";

    float frame[4];
    ASSERT_TRUE(ReadFrame(outcome.output, "scene", frame)) << outcome.output;
    LRV_Image image;
    ASSERT_TRUE(ReadPNG((outcome.folder + "render.png").c_str(), &image));
    ASSERT_GE(image.bytesPerPixel, 3);
    // The message's light text over the render mode's dark background, in
    // the middle third of the view's height.
    const float band = (frame[3] - frame[1]) / 3;
    const float middle[4] = {frame[0], frame[1] + band, frame[2], frame[3] - band};
    const float above[4] = {frame[0], frame[3] - band, frame[2], frame[3]};
    EXPECT_GT(BrightPixels(image, middle, 150), 100);
    EXPECT_EQ(BrightPixels(image, above, 150), 0);
    if (testing::Test::HasFailure())
        std::cout << outcome.output;
}
