#include "platform/sdl_video.h"

#include <SDL.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/log.h"
#include "platform/event_time.h"
#include "platform/message_box_process.h"
#include "platform/render_context_gl.h"

namespace {

std::string EnvironmentValue(const char* name)
{
    const char* v = SDL_getenv(name);
    return v ? v : "";
}

// Whether a server listens on a local socket (abstract when the path starts
// with '\0').
bool Listens(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size());
    const bool ok = connect(s, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(s);
    return ok;
}

// Why the X display DISPLAY names could not be opened, as far as can be
// told from here: a local display (":N", "unix:N") whose sockets no server
// listens on, or one whose server refused the program.
std::string XDisplayTrouble()
{
    const std::string name = EnvironmentValue("DISPLAY");
    if (name.empty())
        return "DISPLAY is not set";
    const std::string opened = "the X display '" + name + "' (DISPLAY) could not be opened: ";
    const size_t colon = name.rfind(':');
    const std::string host = colon == std::string::npos ? name : name.substr(0, colon);
    const std::string number =
        colon == std::string::npos ? std::string() : name.substr(colon + 1, name.find('.', colon) - colon - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return opened + "that is no display name";
    if (!host.empty() && host != "unix")
        return opened + "no X server answered there, or it refused the connection";
    const std::string socket = "/tmp/.X11-unix/X" + number;
    if (!Listens(std::string(1, '\0') + socket) && !Listens(socket))
        return opened + "no X server listens there";
    return opened + "the X server there refused the connection";
}

// The video drivers tried when the user names none: those of a display the
// user sees. (SDL would fall through to drivers that draw nowhere, and the
// program would run on unseen.) Wayland only where a compositor could be
// found: without its variables its library only complains.
std::string DesktopDrivers()
{
    const bool wayland = !EnvironmentValue("WAYLAND_DISPLAY").empty() || !EnvironmentValue("XDG_RUNTIME_DIR").empty();
    return wayland ? "x11,wayland" : "x11";
}

// Why none of the drivers came up, one reason each.
std::string VideoTrouble(const std::string& drivers)
{
    const std::string sdl = SDL_GetError();
    std::string why;
    size_t from = 0;
    while (from <= drivers.size()) {
        const size_t end = std::min(drivers.find(',', from), drivers.size());
        const std::string driver = drivers.substr(from, end - from);
        std::string one;
        if (SDL_strcasecmp(driver.c_str(), "x11") == 0)
            one = XDisplayTrouble();
        else if (SDL_strcasecmp(driver.c_str(), "wayland") == 0)
            one = "the Wayland display '" +
                  (EnvironmentValue("WAYLAND_DISPLAY").empty() ? std::string("wayland-0")
                                                               : EnvironmentValue("WAYLAND_DISPLAY")) +
                  "' (WAYLAND_DISPLAY) could not be opened";
        else if (!driver.empty())
            one = "the video driver '" + driver + "' (SDL_VIDEODRIVER) did not start: " + sdl;
        if (!one.empty())
            why += (why.empty() ? "" : "; ") + one;
        from = end + 1;
    }
    return why.empty() ? sdl : why;
}

} // namespace

bool OS_InitVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    // Closing the last window must not quit on its own: the window asks its
    // owner first and posts the quit event itself when it is destroyed.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A driver the user names (SDL_VIDEODRIVER) is taken as named.
    std::string drivers = EnvironmentValue("SDL_VIDEODRIVER");
    if (drivers.empty()) {
        drivers = DesktopDrivers();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LogError("could not open a display: %s", VideoTrouble(drivers).c_str());
        return false;
    }
    // SDL's handlers of the requests to end (SIGTERM, SIGINT) post the quit
    // event; noted on their way, they also end a message box that waits.
    OS_WatchRequestsToEnd();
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
    OS_StopWatchingRequestsToEnd();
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
