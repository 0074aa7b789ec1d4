#pragma once

// Diagnostics go to standard output, one line each:
//   LogInfo    -> "[Log: <minute>-<second>] text"
//   LogWarning -> "[Warn] text"
//   LogError   -> "[Error] text"
// The arguments are printf-style.

#if defined(__GNUC__)
#define LRV_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define LRV_PRINTF_LIKE(f, a)
#endif

void LogInfo(const char* format, ...) LRV_PRINTF_LIKE(1, 2);
void LogWarning(const char* format, ...) LRV_PRINTF_LIKE(1, 2);
void LogError(const char* format, ...) LRV_PRINTF_LIKE(1, 2);
