#pragma once

// Files by UTF-8 path. A handle lives in a slot (FILE**) owned by the caller;
// a null slot means closed.

#include <cstdio>
#include <string>
#include <vector>

#include "base/log.h"

// Each first closes the file held in the slot (a failed close clears the slot
// and gives false), then opens the path and stores the handle; true when it
// opened. Folders are not opened for reading.
bool OpenFileForWriting(FILE** slot, const std::string& path);     // "wb"
bool OpenFileForReading(FILE** slot, const std::string& path);     // "rb"
bool OpenTextFileForWriting(FILE** slot, const std::string& path); // "w"

// fprintf to the slot's file; false on an error or a closed slot.
bool PrintToFile(FILE** slot, const char* format, ...) LRV_PRINTF_LIKE(2, 3);

// Closes a held file and clears the slot; false when the close failed.
bool CloseFile(FILE** slot);

// Opens the path for reading, hands the file to read (a callable taking the
// FILE* and returning bool) and closes it. False when the path does not open;
// otherwise what read returned.
template <typename Read>
bool ReadFileWith(const std::string& path, Read read)
{
    FILE* file = nullptr;
    if (!OpenFileForReading(&file, path))
        return false;
    const bool ok = read(file);
    CloseFile(&file);
    return ok;
}

// Opens (creates or empties) the path for writing, hands the file to write and
// closes it. True only when write returned true, the stream holds no error and
// the close succeeded.
template <typename Write>
bool WriteFileWith(const std::string& path, Write write)
{
    FILE* file = nullptr;
    if (!OpenFileForWriting(&file, path))
        return false;
    bool ok = write(file);
    if (std::ferror(file))
        ok = false;
    if (!CloseFile(&file))
        ok = false;
    return ok;
}

// Largest file ReadWholeFile accepts; the readers index text with int.
constexpr long long kMaxWholeFileSize = 0x7FFFFFFELL;

// out = the file's bytes and one terminating zero byte. False, with out empty,
// when the path is not a regular file that opens, when its size cannot be
// measured or exceeds kMaxWholeFileSize, or when not every byte was read.
bool ReadWholeFile(std::vector<char>* out, const std::string& path);
