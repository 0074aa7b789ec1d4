#pragma once

// Pieces every fuzz target may share.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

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

// A file in the system's temporary folder for readers and writers that take a
// path, named after the process and a tag; removed again when it goes out of
// scope, so no run leaves files behind.
class TempFile {
public:
    explicit TempFile(const char* tag) : path_("/tmp/qd_fuzz_" + std::to_string(getpid()) + "_" + tag) {}
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& Path() const { return path_; }
    // Replaces the file's bytes; false when it cannot be written.
    bool Write(const uint8_t* data, size_t size) const
    {
        FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f)
            return false;
        const bool ok = std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && ok;
    }

private:
    std::string path_;
};
