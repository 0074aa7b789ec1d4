#pragma once

// Pieces every fuzz target may share.

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A broken invariant: stops the run with a crash report.
inline void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Sends standard output to /dev/null, so that what the readers print does not
// bury the fuzzer's own log. False when that fails.
inline bool QuietStdout()
{
    return std::freopen("/dev/null", "w", stdout) != nullptr;
}

// Hands the input to read as a read-only stream (the readers of pictures take
// an open file). Nothing happens for empty input or when no stream can be made.
template <typename Read>
void ReadFromMemory(const uint8_t* data, size_t size, Read read)
{
    if (size == 0)
        return;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return;
    read(file);
    std::fclose(file);
}
