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

#include <string_view>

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
