#include "platform/dynamic_library.h"

#include "base/file.h"
#include "base/log.h"
#include "base/text.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

void FreeDynamicLibrary(OS_LibraryHandle& h)
{
    if (!h)
        return;
    SDL_UnloadObject(h);
    h = nullptr;
}

bool LoadDynamicLibrary(OS_LibraryHandle& h, const char* utf8Path)
{
    FreeDynamicLibrary(h);
    if (!utf8Path || !*utf8Path)
        return false;
    std::string path = utf8Path;
    std::replace(path.begin(), path.end(), '\\', '/');
    // A pipe or a device under the library's name would hold the loader
    // up: only a regular file is loaded.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        LogError("cannot load %s: %s", EscapeLineBreaks(path).c_str(), NotRegularFileReason(st.st_mode).c_str());
        return false;
    }
    h = SDL_LoadObject(path.c_str());
    return h != nullptr;
}

void* GetDynamicLibrarySymbol(OS_LibraryHandle h, const char* name)
{
    if (!h || !name)
        return nullptr;
    return SDL_LoadFunction(h, name);
}
