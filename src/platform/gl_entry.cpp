#include "platform/gl_entry.h"

#include <SDL.h>

#include <string>

#include "base/log.h"

namespace GLEntryTable {
#define QD_GL_ENTRY(name, type, candidates) type name = nullptr;
#include "platform/gl_entry_list.inc"
#undef QD_GL_ENTRY
} // namespace GLEntryTable

namespace {

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Skips blanks and C or C++ comments; false at an unterminated comment.
bool SkipBlanks(const char*& p)
{
    for (;;) {
        while (*p && static_cast<signed char>(*p) <= 32)
            ++p;
        if (p[0] == '/' && p[1] == '*') {
            const char* end = p + 2;
            while (*end && !(end[0] == '*' && end[1] == '/'))
                ++end;
            if (!*end)
                return false;
            p = end + 2;
        } else if (p[0] == '/' && p[1] == '/') {
            while (*p && *p != '\n')
                ++p;
        } else {
            return true;
        }
    }
}

void* DriverLookup(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

} // namespace

void LoadGLEntry(void*& entry, const char* candidates)
{
    LoadGLEntry(entry, candidates, DriverLookup);
}

void LoadGLEntry(void*& entry, const char* candidates, const GLProcLookup& lookup)
{
    if (!candidates)
        return;
    const char* p = candidates;
    std::string name;
    for (;;) {
        if (!SkipBlanks(p) || !IsNameChar(*p) || (*p >= '0' && *p <= '9'))
            return; // the end, or a token that is not a name
        const char* start = p;
        while (IsNameChar(*p))
            ++p;
        name.assign(start, size_t(p - start));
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
    for (const Required& r : required) {
        if (!r.entry) {
            LogError("the OpenGL driver has no %s", r.name);
            ok = false;
        }
    }
    return ok;
}
