#pragma once

// The OpenGL rendering context of a window. The application creates one,
// asking for a GL version, and hands it to OS_Window::Create, which binds it.
// A request for 3.x or lower gets the driver's default context; a request for
// 4.x gets a context of that version. Both are compatibility contexts: the
// program draws with fixed-function state, client arrays and quads.

#include <cstdint>

#include "platform/render_context.h"

// One-time start-up before the first window: brings up SDL's video, makes a
// hidden 1 by 1 window with a context current, loads the GL entry points and
// tears the window down again. Where windows get the plain frame buffer (a
// software rasteriser), the context is kept for the first window that asks
// for the driver's default context. False, with an "[Error]" line, when no
// context can be had or a function the program calls is missing.
bool InitOpenGL();
// Deletes the bootstrap's context if no window took it (OS_QuitVideo and a
// bootstrap run again call it).
void ReleaseStartupContext();

class RenderContextGL : public IRenderContext {
public:
    RenderContextGL(int majorVersion, int minorVersion);
    ~RenderContextGL() override;

    bool InitForWindow(OS_Window* window) override;
    void MakeCurrent() override;
    void Present() override;
    bool EnableDpiAwareness() override { return true; }
    // On: the UI scale follows the window's display (FollowDisplay at once
    // and whenever the window reaches another display); off: the scale from
    // before comes back. False without a bound window.
    bool SetDpiAwareness(bool on) override;
    bool FollowDisplay() override;
    // The display's pixels per point: the DPI SDL reports for the window's
    // display over 96, else the drawable's pixels per window unit (the
    // high-DPI back ends), else 1.
    float DisplayScale() const;
    // Contexts share their objects only when created so; false always.
    bool ShareResources(const std::shared_ptr<IRenderContext>& other) override;
    bool ReadFramePixel(int x, int y, LRV_RGBA8& out) override;

    uint32_t m_window = 0;     // the SDL id of the bound window; 0 until bound
    void* m_context = nullptr; // the SDL GL context; null until bound
    int m_majorVersion;
    int m_minorVersion;
    bool m_dpiAware = false;
    float m_scaleBeforeDpi = 1.0f; // the scale "off" gives back
};
