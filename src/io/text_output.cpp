#include "io/text_output.h"

#include <cstdarg>

bool QD_TextOutput::Print(const char* format, ...)
{
    if (!m_ok)
        return false;
    va_list args;
    va_start(args, format);
    const int n = std::vfprintf(m_file, format, args);
    va_end(args);
    if (n < 0 || std::ferror(m_file))
        m_ok = false;
    return m_ok;
}
