#include "platform/gl_extensions.h"

#include <cstring>

bool GL_HasExtension(const char* name)
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const size_t n = name ? std::strlen(name) : 0;
    if (!list || n == 0)
        return false;
    // Whole words of the blank-separated list only.
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[n] == ' ' || at[n] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}
