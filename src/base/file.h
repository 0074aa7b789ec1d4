#pragma once

// Files by UTF-8 path. A handle lives in a slot (FILE**) owned by the caller;
// a null slot means closed.

#include <cstdint>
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

// The folder part of a path: "." when it names none, "/" for a file in the
// root.
std::string FolderOfFile(const std::string& path);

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

// Replacing a user's file without ever destroying the last good copy: the
// bytes go to a new sibling temporary file, which is flushed, synced and
// closed, then renamed over the target, and the folder is synced. On any
// failure the temporary file is removed and the target is left as it was.
// The new file keeps the old one's permission bits (a new one gets the
// usual 0666 less the umask).
//
// A path that is a symbolic link stands for the file the link finally names:
// that file is replaced and the link stays. An existing file without write
// permission (no write bit at all, even for root) is not replaced. There is
// one temporary file per replacement, named after the target and shortened
// to fit the folder's limit on names, so every valid name can be replaced.
struct LRV_ReplaceFile {
    // Creates the temporary file beside the file path stands for; false (with
    // an error line) when the links cannot be followed, the file is
    // read-only or the temporary file cannot be created.
    bool Begin(const std::string& path);
    // Finishes: when ok and every write succeeded, the temporary file takes
    // the target's place; otherwise it is removed. True only when the target
    // now holds the new bytes.
    bool Commit(bool ok);
    ~LRV_ReplaceFile();

    FILE* file = nullptr;
    std::string target; // the file replaced: path with its links followed
    std::string temporary;
};

// Hands the temporary file of an LRV_ReplaceFile to write (a callable taking
// the FILE* and returning bool) and commits it: true only when write returned
// true, no write failed and the file replaced the target.
template <typename Write>
bool ReplaceFileWith(const std::string& path, Write write)
{
    LRV_ReplaceFile replace;
    if (!replace.Begin(path))
        return false;
    const bool ok = write(replace.file);
    return replace.Commit(ok);
}

// Bytes from the stream's position to its end, the position kept; -1 when
// the stream cannot tell (it does not seek). Readers bound what a header may
// claim by it.
int64_t StreamBytesLeft(FILE* file);

// Largest file ReadWholeFile accepts; the readers index text with int.
constexpr long long kMaxWholeFileSize = 0x7FFFFFFELL;

// out = the file's bytes and one terminating zero byte. False, with out empty,
// when the path is not a regular file that opens, when its size cannot be
// measured or exceeds kMaxWholeFileSize, or when not every byte was read.
bool ReadWholeFile(std::vector<char>* out, const std::string& path);
