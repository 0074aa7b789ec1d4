/*
 * Answers questions about the current GL context by asking GL for one of its strings and parsing
 * it on each call, so nothing is cached and a change of context shows at once. GLSL versions
 * travel as plain integers between the parsing and the comparison, and become text again only in
 * the answer of GL_LacksShadingLanguage.
 */
#include "platform/gl_extensions.h"

#include <SDL.h>

#include <cstring>

#include "base/text.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string VersionText(int version)
{
    // The minor part is padded to two digits, so 405 gives "4.05" and not "4.5".
    return FormatString("%d.%02d", version / 100, version % 100);
}

// The version of a GL_SHADING_LANGUAGE_VERSION text ("4.50", "1.30 Mesa"
// and the like: major, dot, two digits); 0 for anything else.
int ParseShadingLanguageVersion(const char* text)
{
    if (!text)
        return 0;
    int major = 0;
    const char* p = text;
    for (int digits = 0; IsDigit(*p); ++digits) {
        // A third digit before the dot is refused, which also keeps major small.
        if (digits == 2)
            return 0;
        major = major * 10 + (*p++ - '0');
    }
    // The tests run left to right and stop at the terminator, so a short text is not read past its
    // end. "4.50" gives 450, while "4.5" and "4.500" give 0.
    if (p == text || p[0] != '.' || !IsDigit(p[1]) || !IsDigit(p[2]) || IsDigit(p[3]))
        return 0;
    return major * 100 + (p[1] - '0') * 10 + (p[2] - '0');
}

} // namespace

bool GL_HasExtension(const char* name)
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const size_t n = name ? std::strlen(name) : 0;
    if (!list || n == 0)
        return false;
    // Whole words of the blank-separated list only.
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
        const bool starts = at == list || at[-1] == ' ';
        // A longer name that merely begins with this one fails here.
        const bool ends = at[n] == ' ' || at[n] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

int GL_ShaderTextVersion(const char* text)
{
    constexpr int kFirst = 110;
    static const char kLine[] = "#version";
    if (!text || std::strncmp(text, kLine, sizeof kLine - 1) != 0)
        return kFirst;
    const char* p = text + sizeof kLine - 1;
    while (*p == ' ' || *p == '\t')
        ++p;
    int version = 0;
    // At most four digits are read, so a long run of digits cannot overflow the int.
    for (int digits = 0; IsDigit(*p) && digits < 4; ++digits)
        version = version * 10 + (*p++ - '0');
    return version > 0 ? version : kFirst;
}

std::string GL_LacksShadingLanguage(int version)
{
    const int offered =
        ParseShadingLanguageVersion(reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
    if (offered == 0 || offered >= version)
        return {};
    return "GLSL " + VersionText(version) + " (it offers " + VersionText(offered) + ")";
}

bool GL_ContextCurrent()
{
    return SDL_GL_GetCurrentContext() != nullptr;
}
