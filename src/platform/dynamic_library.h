#pragma once

// Shared libraries loaded at run time (the denoiser plug-in).

using OS_LibraryHandle = void*;

// Unloads the library and nulls the handle; nothing for a null handle.
void FreeDynamicLibrary(OS_LibraryHandle& h);
// Frees a library already held, then loads the one at utf8Path ('/' or the
// backslash as separators). False for an empty path or when nothing loaded.
bool LoadDynamicLibrary(OS_LibraryHandle& h, const char* utf8Path);
// The address of an exported symbol, null when the library has none.
void* GetDynamicLibrarySymbol(OS_LibraryHandle h, const char* name);
