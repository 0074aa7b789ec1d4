#pragma once

// A real window with a GL context under Xvfb for the toolkit's GL tests:
// DejaVu Sans in font slot 0, a loader that knows every toolkit widget (and
// the recording view), helpers to load a layout, tick, read the frame back
// and feed synthetic SDL input at points of the root.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixture_widgets.h"
#include "platform/read_back.h"
#include "platform/render_context_gl.h"
#include "ui/window.h"
#include "ui_fixture.h"

class UIGLWindow : public UIFonts {
protected:
    void SetUp() override
    {
        UIFonts::SetUp();
        LoadSans(0);
        ASSERT_TRUE(InitOpenGL());
        context = std::make_shared<RenderContextGL>(3, 0);
        window = std::make_unique<UI_OrvWindow>();
        ASSERT_TRUE(window->Create("ui", 511, 511, "ui test", context));
        window->Show();
        context->MakeCurrent();
        window->OnCreate();
        window->OnInitGraphics();
        WaitForDrawableSize();
        RegisterFixtureWidgets(loader, &log);
    }
    void TearDown() override
    {
        window.reset();
        context.reset();
        UIFonts::TearDown();
    }
    // Styles and layout from the test data folder, installed as the root and
    // drawn once.
    void LoadLayout(const char* styleFile, const char* layoutFile)
    {
        loader.LoadStyles(std::string(QD_TEST_DATA_DIR) + "/" + styleFile);
        auto root = loader.LoadFile(window.get(), std::string(QD_TEST_DATA_DIR) + "/" + layoutFile);
        ASSERT_TRUE(root);
        window->SetRoot(root);
        Tick();
    }
    void Pump()
    {
        for (int i = 0; i < 5; ++i) {
            OS_PumpMessages();
            window->DispatchQueuedMessages();
        }
    }
    // The X server applies the new client size after a while; the driver then
    // makes a new back buffer, losing whatever was drawn before. Wait for it.
    void WaitForDrawableSize()
    {
        const Uint32 start = SDL_GetTicks();
        for (;;) {
            Pump();
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(window->window, &w, &h);
            if ((w == 1200 && h == 600) || SDL_GetTicks() - start > 3000)
                break;
            SDL_Delay(5);
        }
        // The driver notices the new size at a swap.
        context->Present();
    }
    void Tick(double step = 0.02)
    {
        now += step;
        const double t[2] = {now, now - step};
        window->OnTick(t);
    }
    LRV_Image Frame()
    {
        LRV_Image img;
        ReadPixelsToImage(window->rootRect, img, GL_RGBA);
        return img;
    }
    static LRV_RGBA8 At(const LRV_Image& img, int x, int y)
    {
        const uint8_t* p = img.pixels + (size_t(y) * size_t(img.width) + size_t(x)) * size_t(img.bytesPerPixel);
        return LRV_RGBA8(p[0], p[1], p[2], 255);
    }
    UI_View* View(const char* name) { return UI_View::FindView(window->GetRoot(), name, &UI_View::classInfo); }
    // Points of the root (y up, scale 1) as SDL pixel positions (y down), and
    // the input events built from them, handed to the window at once.
    SDL_Event Button(Uint32 type, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window->window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(x);
        e.button.y = int(window->rootRect.y1 - y);
        return e;
    }
    void Send(const SDL_Event& e) { window->DispatchQueuedMessage(e); }
    void Click(float x, float y)
    {
        Send(Button(SDL_MOUSEBUTTONDOWN, x, y));
        Send(Button(SDL_MOUSEBUTTONUP, x, y));
    }
    SDL_Event Motion(float x, float y, Uint32 buttons)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window->window);
        e.motion.x = int(x);
        e.motion.y = int(window->rootRect.y1 - y);
        e.motion.state = buttons;
        return e;
    }
    SDL_Event Wheel(float x, float y, int notches)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(window->window);
        e.wheel.preciseY = float(notches);
        e.wheel.y = notches;
        e.wheel.mouseX = int(x);
        e.wheel.mouseY = int(window->rootRect.y1 - y);
        return e;
    }

    std::shared_ptr<RenderContextGL> context;
    std::unique_ptr<UI_OrvWindow> window;
    UI_Loader loader;
    std::vector<std::string> log;
    double now = 10;
};
