// A library preloaded into a GL program (LD_PRELOAD), ours or another, so that
// the whole process can be timed from outside up to a chosen frame:
//   QD_EXIT_AT_SWAP=N     the process ends (_exit(0)) right after its Nth
//                         buffer swap has been made;
//   QD_EXIT_AFTER=S       the process ends S seconds (a decimal number) after
//                         it started, whatever it is doing; with
//                         QD_EXIT_AT_SWAP too, S seconds after that swap (a
//                         start left idle after its first frame);
//   QD_EXIT_HOLD=1        with both: the thread that made the Nth swap waits
//                         there until the end, so that the screen keeps that
//                         frame for a capture taken from outside (xwd).
// At the end it prints "frame_exit: <n> swaps" on standard error. Swaps are
// counted through glXSwapBuffers and eglSwapBuffers, however the program
// reaches them: called by name, or looked up with dlsym or glXGetProcAddress
// (as SDL and GLFW do on the GL library they open).

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>

namespace {

using SwapGLX = void (*)(void*, unsigned long);
using SwapEGL = unsigned (*)(void*, void*);
using GetProc = void* (*)(const unsigned char*);
using DlsymFn = void* (*)(void*, const char*);

std::atomic<long> g_swaps{0};
long g_exitAt = 0;
double g_afterSeconds = 0;
bool g_hold = false;

DlsymFn RealDlsym()
{
    static DlsymFn real = [] {
        void* f = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        if (!f)
            f = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
        return reinterpret_cast<DlsymFn>(f);
    }();
    return real;
}

[[noreturn]] void End()
{
    char line[64];
    const int n = std::snprintf(line, sizeof line, "frame_exit: %ld swaps\n", g_swaps.load());
    if (n > 0)
        (void)!write(2, line, size_t(n));
    _exit(0);
}

// Ends the process in that many seconds, from another thread.
void EndIn(double seconds)
{
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        End();
    }).detach();
}

void Swapped()
{
    if (++g_swaps != g_exitAt)
        return;
    if (g_afterSeconds > 0 && g_hold) {
        std::this_thread::sleep_for(std::chrono::duration<double>(g_afterSeconds));
        End();
    }
    if (g_afterSeconds > 0)
        EndIn(g_afterSeconds);
    else
        End();
}

// The library's own lookups of the swap entries, on the GL libraries.
void* NextSymbol(const char* name)
{
    DlsymFn real = RealDlsym();
    void* f = real ? real(RTLD_NEXT, name) : nullptr;
    for (const char* lib : {"libGL.so.1", "libGLX.so.0", "libEGL.so.1"}) {
        if (f)
            break;
        if (void* h = dlopen(lib, RTLD_LAZY | RTLD_NOLOAD))
            f = real ? real(h, name) : nullptr;
    }
    return f;
}

SwapGLX g_glx = nullptr;
SwapEGL g_egl = nullptr;
GetProc g_getProc = nullptr, g_getProcARB = nullptr;

struct Start {
    Start()
    {
        if (const char* at = std::getenv("QD_EXIT_AT_SWAP"))
            g_exitAt = std::strtol(at, nullptr, 10);
        const char* after = std::getenv("QD_EXIT_AFTER");
        g_afterSeconds = after ? std::strtod(after, nullptr) : 0.0;
        const char* hold = std::getenv("QD_EXIT_HOLD");
        g_hold = hold && std::strcmp(hold, "1") == 0;
        if (g_afterSeconds > 0 && g_exitAt <= 0)
            EndIn(g_afterSeconds);
    }
} g_start;

} // namespace

extern "C" {

void glXSwapBuffers(void* display, unsigned long drawable)
{
    if (!g_glx)
        g_glx = reinterpret_cast<SwapGLX>(NextSymbol("glXSwapBuffers"));
    if (g_glx)
        g_glx(display, drawable);
    Swapped();
}

unsigned eglSwapBuffers(void* display, void* surface)
{
    if (!g_egl)
        g_egl = reinterpret_cast<SwapEGL>(NextSymbol("eglSwapBuffers"));
    const unsigned ok = g_egl ? g_egl(display, surface) : 0;
    Swapped();
    return ok;
}

void* glXGetProcAddress(const unsigned char* name);
void* glXGetProcAddressARB(const unsigned char* name);

// The entries this library stands in for, by name; null for the others.
static void* OwnEntry(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "glXSwapBuffers") == 0)
        return reinterpret_cast<void*>(&glXSwapBuffers);
    if (std::strcmp(name, "eglSwapBuffers") == 0)
        return reinterpret_cast<void*>(&eglSwapBuffers);
    if (std::strcmp(name, "glXGetProcAddress") == 0)
        return reinterpret_cast<void*>(&glXGetProcAddress);
    if (std::strcmp(name, "glXGetProcAddressARB") == 0)
        return reinterpret_cast<void*>(&glXGetProcAddressARB);
    return nullptr;
}

// The driver's entry of that name, ours for the swaps.
static void* ProcAddress(GetProc& real, const char* entry, const unsigned char* name)
{
    if (void* own = OwnEntry(reinterpret_cast<const char*>(name)))
        return own;
    if (!real)
        real = reinterpret_cast<GetProc>(NextSymbol(entry));
    return real ? real(name) : nullptr;
}

void* glXGetProcAddress(const unsigned char* name)
{
    return ProcAddress(g_getProc, "glXGetProcAddress", name);
}

void* glXGetProcAddressARB(const unsigned char* name)
{
    return ProcAddress(g_getProcARB, "glXGetProcAddressARB", name);
}

// What the dlsym of frame_exit_dlsym.c needs of this library.
void* FrameExitOwnEntry(const char* name)
{
    return OwnEntry(name);
}

void* (*FrameExitRealDlsym())(void*, const char*)
{
    return RealDlsym();
}

} // extern "C"
