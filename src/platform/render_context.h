#pragma once

// What a window draws with: makes its drawing context current, presents a
// finished frame and carries the UI scale (pixels per point). A plain
// IRenderContext is the placeholder a window holds until a real context is
// bound; every operation of it does nothing or reports failure.

#include <memory>

#include "base/vec.h"

class OS_Window;

class IRenderContext {
public:
    IRenderContext() = default;
    IRenderContext(const IRenderContext&) = delete;
    IRenderContext& operator=(const IRenderContext&) = delete;

    virtual void SetScale(float scale) { m_scale = scale; }
    virtual float GetDefaultScale() { return 1.0f; }
    virtual ~IRenderContext() = default;
    virtual bool InitForWindow(OS_Window* window);
    virtual void MakeCurrent() {}
    virtual void Present() {}
    virtual bool EnableDpiAwareness() { return false; }
    virtual bool SetDpiAwareness(bool on);
    // While DPI-aware, the scale becomes that of the display the window is on
    // (after the window moved to another one); true when it changed.
    virtual bool FollowDisplay() { return false; }
    virtual bool ShareResources(const std::shared_ptr<IRenderContext>& other);

    // Reads one pixel of the last presented frame, x and y in pixels from the
    // bottom-left corner of the window's client area. False when the context
    // cannot read (the placeholder) or the pixel lies outside the client area.
    virtual bool ReadFramePixel(int x, int y, LRV_RGBA8& out);

    float GetScale() const { return m_scale; }

    float m_scale = 1.0f;
};
