#pragma once

// SDL and the GL vendor library load some system libraries at run time and
// unload them again when video or a display closes (D-Bus, the GL vendor and
// driver libraries). Once a library is unloaded the leak checker cannot name the
// frames of the allocations it left behind, so the suppressions for system
// libraries stop matching them. Keeping those libraries loaded for the life of
// the test program lets the suppressions work. Every test program links
// tests/pin_runtime_libraries.cpp, which includes this.

#include <dlfcn.h>

inline bool PinRuntimeLoadedLibraries()
{
    const char* const libraries[] = {
        "libdbus-1.so.3",
        // X11 extension libraries SDL opens with its video and closes again.
        "libXcursor.so.1",
        "libXi.so.6",
        "libXrandr.so.2",
        "libXss.so.1",
        "libXext.so.6",
        "libXfixes.so.3",
        "libXrender.so.1",
        "libGLX_mesa.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/dri/swrast_dri.so",
    };
    for (const char* name : libraries)
        dlopen(name, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    return true;
}

inline const bool qd_runtimeLibrariesPinned = PinRuntimeLoadedLibraries();
