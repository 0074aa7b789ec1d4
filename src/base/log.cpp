/*
 * Formats printf-style messages into prefixed lines on standard output, and keeps the bare text of
 * warnings and errors in the calling thread's innermost capture. Captures form a per-thread stack
 * linked through m_outer, so they must end in reverse order of creation, on the thread that made
 * them.
 */
#include "base/log.h"

#include "base/text.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

// The innermost capture of this thread, if any.
thread_local LRV_LogCapture* t_capture = nullptr;

std::string FormatArgs(const char* format, va_list args)
{
    // Measuring uses up the list it reads, so it works on a copy and args stays fresh for the
    // second pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    std::string text(static_cast<size_t>(n), '\0');
    // The extra byte is for the terminator: "abc" gives n = 3 and a limit of 4.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

void PrintLine(const char* prefix, const std::string& text)
{
    std::fputs(prefix, stdout);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

void LogInfo(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatArgs(format, args);
    va_end(args);

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "[Log: %d-%d] ", local.tm_min, local.tm_sec);
    PrintLine(prefix, text);
}

void LogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatArgs(format, args);
    va_end(args);
    // Printed before the capture takes it, because the move below gives the text away.
    PrintLine("[Warn] ", text);
    if (t_capture)
        t_capture->m_warnings.push_back(std::move(text));
}

LRV_LogCapture::LRV_LogCapture() : m_outer(t_capture)
{
    t_capture = this;
}

LRV_LogCapture::~LRV_LogCapture()
{
    t_capture = m_outer;
    // The outer capture received nothing while this one lived, so appending keeps each list in
    // logging order.
    if (m_outer) {
        m_outer->m_warnings.insert(m_outer->m_warnings.end(), m_warnings.begin(), m_warnings.end());
        m_outer->m_errors.insert(m_outer->m_errors.end(), m_errors.begin(), m_errors.end());
    }
}

void LogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatArgs(format, args);
    va_end(args);
    PrintLine("[Error] ", text);
    if (t_capture)
        t_capture->m_errors.push_back(std::move(text));
}

void LogInfoPath(const char* text, std::string_view path)
{
    LogInfo("%s : %s", text, EscapeLineBreaks(path).c_str());
}

void LogWarningPath(const char* text, std::string_view path)
{
    LogWarning("%s : %s", text, EscapeLineBreaks(path).c_str());
}

void LogErrorPath(const char* text, std::string_view path)
{
    LogError("%s : %s", text, EscapeLineBreaks(path).c_str());
}
