#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <utility>

#include "gl_window.h"
#include "platform/vertex_batch.h"

TEST(RenderContext, PlaceholderDoesNothing)
{
    IRenderContext c;
    EXPECT_FALSE(c.InitForWindow(nullptr));
    c.MakeCurrent();
    c.Present();
    EXPECT_FALSE(c.EnableDpiAwareness());
    EXPECT_FALSE(c.SetDpiAwareness(true));
    EXPECT_FALSE(c.ShareResources(std::make_shared<IRenderContext>()));
    c.SetScale(2);
    EXPECT_EQ(c.GetScale(), 2.0f);
    EXPECT_EQ(c.GetDefaultScale(), 1.0f);
    LRV_RGBA8 px;
    EXPECT_FALSE(c.ReadFramePixel(0, 0, px));

    RenderContextGL gl(3, 0); // never bound: releases nothing
    EXPECT_FALSE(gl.SetDpiAwareness(true));
    EXPECT_FALSE(gl.ShareResources(std::make_shared<IRenderContext>()));
    EXPECT_FALSE(gl.ReadFramePixel(0, 0, px));
}

// The GL library stays loaded while windows come and go: the start-up
// bootstrap's window, gone before the main window comes, does not take the
// driver with it (SDL would otherwise unload it with its last GL window and
// load and set it up again for the next).
TEST(RenderContext, TheGLLibraryOutlivesTheWindows)
{
    ASSERT_TRUE(InitOpenGL());
    {
        RecordingWindow window;
        testing::internal::CaptureStdout();
        const bool created = window.Create("test", 15, 15, "short-lived", std::make_shared<RenderContextGL>(3, 0));
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(created);
    }
    EXPECT_NE(SDL_GL_GetProcAddress("glGetString"), nullptr) << SDL_GetError();
}

// On a software rasteriser (as here) the first window takes the bootstrap's
// context, which was made with the bootstrap's 1 by 1 window: it draws over
// the whole of its own window all the same, from the first frame.
TEST(RenderContext, TheFirstWindowDrawsAtItsOwnSize)
{
    ASSERT_TRUE(InitOpenGL());
    RecordingWindow window;
    auto context = std::make_shared<RenderContextGL>(3, 0);
    testing::internal::CaptureStdout();
    const bool created = window.Create("test", 47, 31, "first window", context);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(created);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window.window, &width, &height);
    ASSERT_GT(width, 1);
    ASSERT_GT(height, 1);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], width);
    EXPECT_EQ(viewport[3], height);

    // A quad over the whole viewport, drawn as the views draw.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    R_VertexBatch quad;
    quad.SetColour(0, 1, 0, 1);
    quad.SetScreenQuad(-1, -1, 1, 1);
    quad.Draw();
    glFinish();
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{width - 1, height - 1}}) {
        unsigned char px[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(px[1], 255) << "at " << x << ", " << y;
        EXPECT_EQ(px[0], 0) << "at " << x << ", " << y;
    }
}

// A bound context follows its display while DPI-aware (the display's scale
// as SDL gives it; it does not change while the window stays where it is)
// and gives the scale it had before back when that ends.
TEST_F(GLWindow, DpiAwarenessTakesTheDisplayScaleAndGivesTheFormerBack)
{
    context->SetScale(2.5f);
    EXPECT_TRUE(context->SetDpiAwareness(true));
    const float display = context->DisplayScale();
    EXPECT_GT(display, 0.0f);
    EXPECT_EQ(context->GetScale(), display);
    EXPECT_FALSE(context->FollowDisplay());
    context->SetScale(4);
    EXPECT_TRUE(context->FollowDisplay());
    EXPECT_EQ(context->GetScale(), display);
    EXPECT_TRUE(context->SetDpiAwareness(false));
    EXPECT_EQ(context->GetScale(), 2.5f);
    EXPECT_FALSE(context->FollowDisplay());
    EXPECT_EQ(context->GetScale(), 2.5f);
    context->SetScale(1);
}

TEST_F(GLWindow, StartUpStateAndVersionLine)
{
    EXPECT_NE(startupOutput.find("] opengl version: 3 0\n"), std::string::npos) << startupOutput;
    EXPECT_EQ(startupOutput.find("[Error]"), std::string::npos) << startupOutput;
    EXPECT_EQ(window.context, context);
    EXPECT_TRUE(CheckGLEntryPoints());

    // A compatibility context: fixed-function state is there.
    GLint v = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &v);
    EXPECT_EQ(v, 1);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &v);
    EXPECT_EQ(v, 1);
    // SetUp changed the clear colour: a second context shows the state a
    // context starts with.
    auto fresh = std::make_shared<RenderContextGL>(3, 0);
    RecordingWindow other;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(other.Create("test", 15, 15, "second", fresh));
    testing::internal::GetCapturedStdout();
    GLfloat clear[4] = {1, 1, 1, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
    GLfloat depth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_EQ(depth, 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_MULTISAMPLE));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_SMOOTH));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_TRUE(glIsEnabled(GL_POINT_SMOOTH));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLWindow, VersionFourContextIsCompatibility)
{
    auto ctx = std::make_shared<RenderContextGL>(4, 5);
    RecordingWindow w;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(w.Create("test", 15, 15, "gl 4.5", ctx));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("] opengl version: 4 5\n"), std::string::npos) << out;
    GLint mask = 0, major = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    EXPECT_EQ(major, 4);
    EXPECT_TRUE(mask & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) << mask;
}

TEST_F(GLWindow, AContextThatCannotBeCreatedStopsTheWindow)
{
    auto ctx = std::make_shared<RenderContextGL>(9, 9);
    RecordingWindow w;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(w.Create("test", 15, 15, "gl 9.9", ctx));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] no m_hrc\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("opengl version"), std::string::npos) << out;
    EXPECT_EQ(w.window, nullptr);
    EXPECT_NE(w.context, ctx);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(RenderContextGL(3, 0).InitForWindow(nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] no m_hdc\n");
}

TEST_F(GLWindow, ScreenPixelInsideTheWindowOnly)
{
    glColor3ub(200, 40, 10);
    glRectf(0, 0, kSize, kSize);
    context->Present();
    LRV_RGBA8 px;
    window.GetScreenPixel(px, LRV_Vec<2, float>(10, 20));
    EXPECT_EQ(px, LRV_RGBA8(200, 40, 10, 255));

    testing::internal::CaptureStdout();
    window.GetScreenPixel(px, LRV_Vec<2, float>(-3, 20));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(px, LRV_RGBA8(0, 0, 0, 0));
    EXPECT_EQ(out.rfind("CLR_INVALID : ", 0), 0u) << out;

    // Without a context that can read, every pixel is invalid.
    RecordingWindow plain;
    ASSERT_TRUE(plain.Create("test", 15, 15, "plain", nullptr));
    testing::internal::CaptureStdout();
    plain.GetScreenPixel(px, LRV_Vec<2, float>(2, 2));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("CLR_INVALID"), std::string::npos);
}
