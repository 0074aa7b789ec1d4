#pragma once

// The extensions the current GL context offers, by name.

#include "platform/gl_entry.h"

// Whether the context's extension list holds the name (a context must be
// current; false without one).
bool GL_HasExtension(const char* name);
