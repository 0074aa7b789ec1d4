/*
 * Defines the table of OpenGL function pointers, fills it by looking names up, and checks that the
 * required ones were found. The list gl_entry_list.inc is expanded twice here, once to define the
 * pointers and once to load them, so an entry added to it gets both. The driver's lookup is only
 * the default: a caller may pass its own, and both ways run through the same search. The check
 * reads what loading left in the table, so it has to come after it.
 */
#include "platform/gl_entry.h"

#include <SDL.h>

#include <string>

#include "base/lexer.h"
#include "base/log.h"

namespace GLEntryTable {
#define QD_GL_ENTRY(name, type, candidates) type name = nullptr;
#include "platform/gl_entry_list.inc"
#undef QD_GL_ENTRY
} // namespace GLEntryTable

namespace {

void* DriverLookup(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

} // namespace

void LoadGLEntry(void*& entry, const char* candidates)
{
    LoadGLEntry(entry, candidates, DriverLookup);
}

// With candidates "glFoo, glFooARB" and a driver that knows only the second, the entry first
// becomes null, then takes the address of glFooARB. When no candidate is found it ends null, even
// if it held an address before.
void LoadGLEntry(void*& entry, const char* candidates, const GLProcLookup& lookup)
{
    if (!candidates)
        return;
    LRV_Lexer lexer(candidates, 0);
    std::string name;
    for (;;) {
        lexer.SkipBlanks();
        if (lexer.error == 0 && lexer.cur == lexer.end)
            return;
        LRV_Token token;
        if (!lexer.NextToken(&token) || !(token.flags & LRV_TOKEN_NAME))
            return; // the end, or a token that is not a name
        // The token is a pointer and a length into the candidates text; the copy gives the lookup
        // a string that ends after this one name.
        name.assign(token.text, size_t(token.length));
        entry = lookup(name.c_str());
        if (entry)
            return;
    }
}

void LoadGLEntryPoints()
{
    LoadGLEntryPoints(DriverLookup);
}

void LoadGLEntryPoints(const GLProcLookup& lookup)
{
// The entries have different function pointer types and cannot bind to a void*&, so each passes
// through p. Starting p from the current value keeps an entry whose candidates hold no name.
#define QD_GL_ENTRY(name, type, candidates)                                                         \
    {                                                                                               \
        void* p = reinterpret_cast<void*>(GLEntryTable::name);                                      \
        LoadGLEntry(p, candidates, lookup);                                                         \
        GLEntryTable::name = reinterpret_cast<type>(p);                                             \
    }
#include "platform/gl_entry_list.inc"
#undef QD_GL_ENTRY
}

bool CheckGLEntryPoints()
{
    struct Required {
        const char* name;
        void* entry;
    };
// One argument gives both the text for the log and the pointer to test, so the two cannot drift
// apart.
#define QD_REQUIRED(name) {#name, reinterpret_cast<void*>(GLEntryTable::name)}
    const Required required[] = {
        QD_REQUIRED(glBlendColor),         QD_REQUIRED(glTexImage3D),
        QD_REQUIRED(glTexSubImage3D),      QD_REQUIRED(glActiveTexture),
        QD_REQUIRED(glUniform1fv),         QD_REQUIRED(glUniform2fv),
        QD_REQUIRED(glUniform3fv),         QD_REQUIRED(glUniform4fv),
        QD_REQUIRED(glUniform1iv),         QD_REQUIRED(glUniformMatrix2fv),
        QD_REQUIRED(glUniformMatrix3fv),   QD_REQUIRED(glGetUniformLocation),
        QD_REQUIRED(glUseProgram),         QD_REQUIRED(glCreateProgram),
        QD_REQUIRED(glCreateShader),       QD_REQUIRED(glShaderSource),
        QD_REQUIRED(glCompileShader),      QD_REQUIRED(glAttachShader),
        QD_REQUIRED(glDetachShader),       QD_REQUIRED(glDeleteShader),
        QD_REQUIRED(glDeleteProgram),      QD_REQUIRED(glLinkProgram),
        QD_REQUIRED(glGetProgramiv),       QD_REQUIRED(glGetProgramInfoLog),
        QD_REQUIRED(glGetShaderiv),        QD_REQUIRED(glGetShaderInfoLog),
        QD_REQUIRED(glGenFramebuffers),    QD_REQUIRED(glBindFramebuffer),
        QD_REQUIRED(glDeleteFramebuffers), QD_REQUIRED(glFramebufferTexture2D),
        QD_REQUIRED(glGenRenderbuffers),   QD_REQUIRED(glBindRenderbuffer),
        QD_REQUIRED(glRenderbufferStorage), QD_REQUIRED(glFramebufferRenderbuffer),
        QD_REQUIRED(glGenerateMipmap),
    };
#undef QD_REQUIRED
    bool ok = true;
    // The loop goes on after a missing entry, so one run logs them all.
    for (const Required& r : required) {
        if (!r.entry) {
            LogError("the OpenGL driver has no %s", r.name);
            ok = false;
        }
    }
    return ok;
}
