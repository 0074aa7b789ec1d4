#pragma once

// What the current GL context offers: its extensions by name, and the
// version of its shading language. GLSL versions are written as
// 100 * major + minor, as a "#version" line gives them (1.30 is 130).

#include <string>

#include "platform/gl_entry.h"

// Whether a GL context is current on this thread (GL objects can be deleted).
bool GL_ContextCurrent();

// Whether the context's extension list holds the name (a context must be
// current; false without one).
bool GL_HasExtension(const char* name);

// The version a shader text asks for in its "#version" line, which leads
// the text ("#version 330 compatibility" gives 330); 110, the language's
// first version, for a text without one.
int GL_ShaderTextVersion(const char* text);
// "" when the current context offers that GLSL version or a later one (or
// does not say which it offers); else what it lacks, as "GLSL 3.30 (it
// offers 1.30)".
std::string GL_LacksShadingLanguage(int version);
