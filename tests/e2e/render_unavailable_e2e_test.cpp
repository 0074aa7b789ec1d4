// Drivers that offer less than llvmpipe does (MESA_GL_VERSION_OVERRIDE and
// MESA_GLSL_VERSION_OVERRIDE on llvmpipe, its shader cache off so that the
// programs are compiled anew under the limit), as users of older or limited
// drivers meet the program.
//
// On GL 3.0 with GLSL 1.30 the path tracer's programs, which need GLSL 3.30,
// do not build. The log says once what did not build and why, and the scene
// view shows, in its middle, that rendering is not available, instead of an
// empty picture. Every output of the tracer (photo, turntable, animation,
// snapshot of the render view, denoise of it) is refused at once with the
// reason in the command bar: nothing is asked, no file is written and the
// preview goes on. The views that work on such drivers draw as they do with
// everything llvmpipe offers.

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

// The environment lines of a driver that offers that GL and GLSL version.
std::string Driver(const char* gl, const char* glsl)
{
    return std::string("env MESA_GL_VERSION_OVERRIDE=") + gl + "\nenv MESA_GLSL_VERSION_OVERRIDE=" + glsl +
           "\nenv MESA_SHADER_CACHE_DISABLE=true\n";
}

} // namespace

TEST(RenderUnavailableE2E, RenderModeSaysThatThePathTracerCannotRun)
{
    // Files to write, were anything to ask for one.
    const E2E_Outcome outcome = RunE2ECaseText("render_unavailable", Driver("3.0", "130") +
                                                                         "setup copy scene.vox vox/scene.vox\n"
                                                                         "args vox/scene.vox\n"
                                                                         "answer file export/out.png\n"
                                                                         "answer file export/out.png\n"
                                                                         "run set pt_image 32 24\n"
                                                                         "run set pt_spp 64\n"
                                                                         "run set pt_mode 1\n"
                                                                         "await preview\n"
                                                                         "run snap scene\n"
                                                                         "run task photo\n"
                                                                         "run task spin\n"
                                                                         "run task anim\n"
                                                                         "run denoise exec intel_oidn\n"
                                                                         "status\n"
                                                                         "action\n"
                                                                         "wait 5\n"
                                                                         "frame scene\n"
                                                                         "capture render.png\n"
                                                                         "expect exit 0\n"
                                                                         "expect line e2e: action preview\n"
                                                                         "expect no-output e2e: asked\n"
                                                                         "expect no-output load plugin\n"
                                                                         "expect folder export README.txt\n");
    ASSERT_FALSE(testing::Test::HasFailure()) << outcome.output;
    const std::string reason = "Rendering is not available on this graphics driver: it lacks GLSL 3.30 (it offers 1.30)";
    for (const char* line : {"snap scene", "task photo", "task spin", "task anim", "denoise exec intel_oidn"}) {
        const std::string keyword = std::string(line).substr(0, std::string(line).find(' '));
        EXPECT_EQ(LinesStartingWith(outcome.output, std::string("e2e: run failed: ") + line), 1) << line;
        EXPECT_GE(LinesStartingWith(outcome.output, "[Error] " + keyword + " : " + reason), 1) << line;
    }
    EXPECT_EQ(LinesStartingWith(outcome.output, "e2e: status denoise : " + reason), 1) << outcome.output;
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

// GL 3.0 with GLSL 1.30 and GL 3.1 with GLSL 1.40 draw the world editor's
// view and the model editor's as llvmpipe unrestricted does, pixel for
// pixel. A photo asked for there before render mode (the tracer's programs
// never built yet) is refused at once, naming the version the driver offers.
TEST(RenderUnavailableE2E, ViewsOfGL30And31DrawAsUnrestrictedAndAPhotoIsRefused)
{
    const std::string views = "setup copy scene.vox vox/scene.vox\n"
                              "args vox/scene.vox\n"
                              "answer file export/out.png\n"
                              "wait 3\n"
                              "capture world.png\n"
                              "path 0\n"
                              "wait 3\n"
                              "capture model.png\n"
                              "expect exit 0\n";
    const E2E_Outcome full = RunE2ECaseText("render_unavailable_full", views);
    ASSERT_FALSE(testing::Test::HasFailure());
    const struct {
        const char *gl, *glsl, *offered;
    } drivers[] = {{"3.0", "130", "1.30"}, {"3.1", "140", "1.40"}};
    for (const auto& d : drivers) {
        SCOPED_TRACE(d.gl);
        const E2E_Outcome limited = RunE2ECaseText(
            std::string("render_unavailable_") + d.glsl,
            Driver(d.gl, d.glsl) + views +
                "run task photo\n"
                "expect line e2e: run failed: task photo\n"
                "expect line [Error] task : Rendering is not available on this graphics driver: it lacks GLSL "
                "3.30 (it offers " +
                d.offered +
                ")\n"
                "expect no-output e2e: asked\n");
        for (const char* capture : {"world.png", "model.png"})
            EXPECT_TRUE(SamePixels(full.folder + capture, limited.folder + capture)) << capture;
    }
}
