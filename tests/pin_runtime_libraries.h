#pragma once

// SDL and the GL vendor library load some system libraries at run time and
// unload them again when video or a display closes (D-Bus, the GL vendor and
// driver libraries). Once a library is unloaded the leak checker cannot name the
// frames of the allocations it left behind, so the suppressions for system
// libraries stop matching them. Keeping those libraries loaded for the life of
// the test program lets the suppressions work. Included by one source file of
// every test program that opens a window.

#include <dlfcn.h>

inline bool PinRuntimeLoadedLibraries()
{
    const char* const libraries[] = {
        "libdbus-1.so.3",
        "libGLX_mesa.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/dri/swrast_dri.so",
    };
    for (const char* name : libraries)
        dlopen(name, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    return true;
}

inline const bool qd_runtimeLibrariesPinned = PinRuntimeLoadedLibraries();
