#include "platform/sdl_video.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "platform/event_time.h"
#include "platform/render_context_gl.h"

bool OS_InitVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    // Closing the last window must not quit on its own: the window asks its
    // owner first and posts the quit event itself when it is destroyed.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LogError("could not start the video subsystem: %s", SDL_GetError());
        return false;
    }
    // SDL loads the GL library with the first GL window and unloads it with
    // the last, so the start-up bootstrap's window would take the driver
    // (and all it compiled) away with it, only for the main window to load
    // and set it up again. Held here, it stays loaded until the subsystem
    // goes down. A failure is left to window creation, which reports it.
    SDL_GL_LoadLibrary(nullptr);
    // Input is timed by when it happened (double clicks).
    OS_EventClock::Enable();
    return true;
}

void OS_QuitVideo()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    // A bootstrap context no window took goes before the library it lives in.
    ReleaseStartupContext();
    // Gives back the load made when the subsystem came up.
    SDL_GL_UnloadLibrary();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// What the bootstrap found; read by OS_GLAccelerated.
bool g_hardwareRenderer = false;

} // namespace

bool OS_IsHardwareRenderer(const char* renderer)
{
    if (!renderer || !*renderer)
        return false;
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR", "GDI Generic",
                                 "Apple Software Renderer"})
        if (std::strstr(renderer, software))
            return false;
    return true;
}

void OS_SetGLAccelerated(const char* renderer)
{
    g_hardwareRenderer = OS_IsHardwareRenderer(renderer);
}

bool OS_GLAccelerated()
{
    if (const char* forced = std::getenv("QD_GL_ACCELERATED")) {
        if (std::strcmp(forced, "1") == 0)
            return true;
        if (std::strcmp(forced, "0") == 0)
            return false;
    }
    return g_hardwareRenderer;
}

void OS_SetFrameBufferAttributes(bool accelerated)
{
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The hardware's own format with 4 samples where the driver draws in
    // hardware; elsewhere the plain format of one sample, which is what a
    // request for an accelerated format falls back to where none exists. A
    // software rasteriser shades every sample: four cost it about a third
    // more of every frame.
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, accelerated ? 1 : -1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, accelerated ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, accelerated ? 4 : 0);
}
