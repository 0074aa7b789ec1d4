#pragma once

// OpenGL 1.1 functions are called directly; every later function is reached
// through GLEntryTable, a table of function pointers named after the
// functions they hold (GLEntryTable::glActiveTexture, ...). The names live in
// their own namespace because libGL exports functions of the same names.
// LoadGLEntryPoints fills the table once, with a GL context current.

#include <GL/gl.h>
#include <GL/glext.h>

#include <functional>

namespace GLEntryTable {
#define QD_GL_ENTRY(name, type, candidates) extern type name;
#include "platform/gl_entry_list.inc"
#undef QD_GL_ENTRY
} // namespace GLEntryTable

// Name in, address or null out, valid for the current context.
using GLProcLookup = std::function<void*(const char*)>;

// One entry: the candidate names (letters, digits and '_', separated by blanks
// or comments) are looked up in order; the entry receives each result and the
// first non-null one ends the search. A text without a name leaves the entry
// untouched. Without a lookup the GL driver's own (SDL_GL_GetProcAddress).
void LoadGLEntry(void*& entry, const char* candidates);
void LoadGLEntry(void*& entry, const char* candidates, const GLProcLookup& lookup);

// Every entry of the table, in table order.
void LoadGLEntryPoints();
void LoadGLEntryPoints(const GLProcLookup& lookup);

// The entries the program calls: true when all are loaded; otherwise an
// "[Error]" line names each missing function and the result is false.
bool CheckGLEntryPoints();
