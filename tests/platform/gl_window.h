/*
 * Gives GL tests a real window with known GL state and turns what they drew into comparable
 * colours. SetUp prepares the context and projection before each test body. Frame then presents
 * and reads the pixels, and At picks one out, row 0 being the bottom.
 */
#pragma once

#include <gtest/gtest.h>

#include "platform/read_back.h"
#include "platform/render_context_gl.h"
#include "recording_window.h"

// A shown window of 64 x 64 pixels with a real GL context current and a
// projection of one unit per pixel, origin at the bottom-left.
class GLWindow : public testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body.
        ASSERT_TRUE(InitOpenGL());
        context = std::make_shared<RenderContextGL>(3, 0);
        testing::internal::CaptureStdout();
        bool created = window.Create("test", kSize - 1, kSize - 1, "gl test", context);
        startupOutput = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(created) << startupOutput;
        window.Show();
        for (int i = 0; i < 5; ++i) {
            OS_PumpMessages();
            window.DispatchQueuedMessages();
        }
        // The GL calls below act on the current context.
        context->MakeCurrent();
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kSize, 0, kSize, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Presents the frame and reads it back whole.
    LRV_Image Frame()
    {
        context->Present();
        LRV_Image img;
        ReadPixelsToImage(LRV_Rect{0, 0, float(kSize), float(kSize)}, img, GL_RGBA);
        return img;
    }
    static LRV_RGBA8 At(const LRV_Image& img, int x, int y)
    {
        // Rows have no padding: in a 64-wide RGBA frame, (3, 2) starts at byte (2 * 64 + 3) * 4 =
        // 524.
        const uint8_t* p = img.pixels + (size_t(y) * size_t(img.width) + size_t(x)) * size_t(img.bytesPerPixel);
        return LRV_RGBA8(p[0], p[1], p[2], img.channels >= 4 ? p[3] : 255);
    }

    RecordingWindow window;
    std::shared_ptr<RenderContextGL> context;
    std::string startupOutput;
};

inline std::ostream& operator<<(std::ostream& o, const LRV_RGBA8& c)
{
    // Without the casts, byte channels would print as characters in gtest's failure messages.
    return o << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
