#include "platform/render_context_gl.h"

#include <SDL.h>

#include "base/log.h"
#include "platform/gl_entry.h"
#include "platform/os_window.h"
#include "platform/sdl_video.h"
#include "platform/read_back.h"

namespace {

// The bootstrap's context, kept for the first window when that window gets
// the same frame buffer (the plain one of a software rasteriser): a software
// driver's context costs a good part of a start to make, and it serves any
// window of its visual. Null once taken or given back.
SDL_GLContext g_startupContext = nullptr;

// The attributes of the driver's default context, which the bootstrap and a
// window asking for 3.x or lower both get.
void SetDefaultContextAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
}

} // namespace

bool InitOpenGL()
{
    if (!OS_InitVideo())
        return false;
    ReleaseStartupContext();
    OS_SetFrameBufferAttributes(false);
    SetDefaultContextAttributes();
    SDL_Window* w = SDL_CreateWindow("init opengl", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w) {
        LogError("no OpenGL window: %s", SDL_GetError());
        return false;
    }
    bool ok = false;
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx || SDL_GL_MakeCurrent(w, ctx) != 0) {
        LogError("no OpenGL context: %s", SDL_GetError());
    } else {
        LoadGLEntryPoints();
        ok = CheckGLEntryPoints();
        // The windows' pixel format follows what kind of driver this is.
        OS_SetGLAccelerated(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    }
    if (ctx) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        if (ok && !OS_GLAccelerated())
            g_startupContext = ctx;
        else
            SDL_GL_DeleteContext(ctx);
    }
    SDL_DestroyWindow(w);
    return ok;
}

void ReleaseStartupContext()
{
    if (!g_startupContext)
        return;
    if (SDL_GL_GetCurrentContext() == g_startupContext)
        SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(g_startupContext);
    g_startupContext = nullptr;
}

RenderContextGL::RenderContextGL(int majorVersion, int minorVersion)
    : m_majorVersion(majorVersion), m_minorVersion(minorVersion)
{
}

RenderContextGL::~RenderContextGL()
{
    if (m_context) {
        if (SDL_GL_GetCurrentContext() == m_context)
            SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }
    m_window = 0;
}

bool RenderContextGL::InitForWindow(OS_Window* window)
{
    SDL_Window* w = window ? window->window : nullptr;
    if (!w) {
        LogError("no m_hdc");
        return false;
    }
    if (!(SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL)) {
        LogError("no pixelFormat");
        return false;
    }
    if (m_context) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }
    m_window = SDL_GetWindowID(w);

    if (m_majorVersion > 3) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, m_majorVersion);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, m_minorVersion);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    } else {
        // The driver's default context: its newest compatibility version.
        m_majorVersion = 3;
        m_minorVersion = 0;
        SetDefaultContextAttributes();
        // The bootstrap's context is one of these, made for the plain frame
        // buffer this window has too (it is kept only where windows get that
        // one): the window takes it over rather than making its own.
        if (g_startupContext && !OS_GLAccelerated()) {
            if (SDL_GL_MakeCurrent(w, g_startupContext) == 0) {
                m_context = g_startupContext;
                g_startupContext = nullptr;
                // A context's viewport is the size of the first drawable it
                // was made current with: the bootstrap's 1 by 1 window.
                int width = 0, height = 0;
                SDL_GL_GetDrawableSize(w, &width, &height);
                glViewport(0, 0, width, height);
                glScissor(0, 0, width, height);
            } else {
                ReleaseStartupContext();
            }
        }
    }
    if (!m_context)
        m_context = SDL_GL_CreateContext(w);
    if (!m_context || SDL_GL_MakeCurrent(w, m_context) != 0) {
        LogError("no m_hrc");
        return false;
    }
    LogInfo("opengl version: %d %d", m_majorVersion, m_minorVersion);

    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_POLYGON_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    return true;
}

void RenderContextGL::MakeCurrent()
{
    SDL_Window* w = m_window ? SDL_GetWindowFromID(m_window) : nullptr;
    if (w && m_context)
        SDL_GL_MakeCurrent(w, m_context);
}

void RenderContextGL::Present()
{
    SDL_Window* w = m_window ? SDL_GetWindowFromID(m_window) : nullptr;
    if (!w || !m_context)
        return;
    glFlush();
    SDL_GL_SwapWindow(w);
}

bool RenderContextGL::ShareResources(const std::shared_ptr<IRenderContext>&)
{
    return false;
}

bool RenderContextGL::ReadFramePixel(int x, int y, LRV_RGBA8& out)
{
    SDL_Window* w = m_window ? SDL_GetWindowFromID(m_window) : nullptr;
    if (!w || !m_context)
        return false;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(w, &width, &height);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    MakeCurrent();
    GLint previous = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &previous);
    glReadBuffer(R_PRESENTED_FRAME_BUFFER);
    GLubyte px[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glReadBuffer(GLenum(previous));
    out = LRV_RGBA8(px[0], px[1], px[2], px[3]);
    return true;
}

float RenderContextGL::DisplayScale() const
{
    SDL_Window* w = m_window ? SDL_GetWindowFromID(m_window) : nullptr;
    if (!w)
        return 1.0f;
    constexpr float kPointsPerInch = 96.0f;
    float dpi = 0.0f;
    const int display = SDL_GetWindowDisplayIndex(w);
    if (display >= 0 && SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) == 0 && dpi > 0 && dpi < 10000)
        return dpi / kPointsPerInch;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    if (ww > 0 && dw > 0)
        return float(dw) / float(ww);
    return 1.0f;
}

bool RenderContextGL::SetDpiAwareness(bool on)
{
    if (!m_window)
        return false;
    if (on && !m_dpiAware)
        m_scaleBeforeDpi = GetScale();
    else if (!on && m_dpiAware)
        SetScale(m_scaleBeforeDpi);
    m_dpiAware = on;
    FollowDisplay();
    return true;
}

bool RenderContextGL::FollowDisplay()
{
    if (!m_dpiAware)
        return false;
    const float scale = DisplayScale();
    if (scale == GetScale())
        return false;
    SetScale(scale);
    return true;
}
