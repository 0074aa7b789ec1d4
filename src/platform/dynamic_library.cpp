#include "platform/dynamic_library.h"

#include <SDL.h>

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
    h = SDL_LoadObject(path.c_str());
    return h != nullptr;
}

void* GetDynamicLibrarySymbol(OS_LibraryHandle h, const char* name)
{
    if (!h || !name)
        return nullptr;
    return SDL_LoadFunction(h, name);
}
