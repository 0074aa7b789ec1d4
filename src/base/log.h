#pragma once

// Diagnostics go to standard output, one line each:
//   LogInfo    -> "[Log: <minute>-<second>] text"
//   LogWarning -> "[Warn] text"
//   LogError   -> "[Error] text"
// The arguments are printf-style. A path (or any name that comes from
// outside) never goes into a line as it stands: a line break in it would
// split the diagnostic or forge another line. Messages about one file use
// the helpers below; other shapes pass the name through EscapeLineBreaks
// (base/text.h).

#include <string>
#include <string_view>
#include <vector>

#if defined(__GNUC__)
#define LRV_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define LRV_PRINTF_LIKE(f, a)
#endif

void LogInfo(const char* format, ...) LRV_PRINTF_LIKE(1, 2);
void LogWarning(const char* format, ...) LRV_PRINTF_LIKE(1, 2);
void LogError(const char* format, ...) LRV_PRINTF_LIKE(1, 2);

// "<text> : <path>" as a line of that kind, the path's line feeds and
// carriage returns written as the two characters \n and \r.
void LogInfoPath(const char* text, std::string_view path);
void LogWarningPath(const char* text, std::string_view path);
void LogErrorPath(const char* text, std::string_view path);

// Keeps the text of every warning and error that this thread logs while it
// lives (each is printed as always), so that the caller can also show them
// where the user looks. Captures nest: the inner one keeps what is logged in
// its time and hands it on to the outer one when it ends.
class LRV_LogCapture {
public:
    LRV_LogCapture();
    ~LRV_LogCapture();
    LRV_LogCapture(const LRV_LogCapture&) = delete;
    LRV_LogCapture& operator=(const LRV_LogCapture&) = delete;

    // The texts after "[Warn] " and "[Error] ", in order.
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    const std::vector<std::string>& Errors() const { return m_errors; }

private:
    friend void LogWarning(const char* format, ...);
    friend void LogError(const char* format, ...);
    std::vector<std::string> m_warnings;
    std::vector<std::string> m_errors;
    LRV_LogCapture* m_outer;
};
