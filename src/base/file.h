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
// usual 0666 less the umask) and its owner and group, as far as the process
// may set them (root may set both; a member of the file's group the group).
//
// Where the rename would lose what the file is, the new bytes are written
// into the target file itself once the temporary file is complete and
// synced: for a file of several names (hard links), which all see the new
// bytes that way, and for a file whose owner or group the new one could not
// take. The complete temporary file is then kept under a name of its own
// ("<name>.kept-<pid>-XXXXXX") until that write has succeeded, and an error
// line names both files when it did not.
//
// A path that is a symbolic link stands for the file the link finally names:
// that file is replaced and the link stays. An existing file without write
// permission (no write bit at all, even for root) is not replaced. There is
// one temporary file per replacement, "<name>.tmp-<pid>-XXXXXX" (the writer's
// process id, six random characters), the name shortened to fit the folder's
// limit on names, so every valid name can be replaced. The writer holds a
// lock on it while it lives. Temporary files of the target that a writer no
// longer running left behind (a crash, a kill) are removed first.
struct LRV_ReplaceFile {
    // Creates the temporary file beside the file path stands for; false (with
    // an error line) when the links cannot be followed, the file is
    // read-only or the temporary file cannot be created.
    bool Begin(const std::string& path);
    // Finishes: when ok and every write succeeded, the new bytes take the
    // target's place; otherwise the temporary file is removed. True only when
    // the target now holds the new bytes.
    bool Commit(bool ok);
    ~LRV_ReplaceFile();

    FILE* file = nullptr;
    std::string target; // the file replaced: path with its links followed
    std::string temporary;

private:
    bool WriteThrough();
    int m_held = -1;         // the temporary file, open and locked until the end
    bool m_sameOwner = true; // the temporary file has the target's owner and group
};

// Removes the temporary files of LRV_ReplaceFile that replacements of the
// file path stands for left behind: only names of that pattern for that
// file, and never one whose writer may still be writing it (its process is
// running, or it holds the file's lock). Each removal is logged.
void RemoveLeftTemporaries(const std::string& path);
// The same for the temporary files of every file of a folder (for the
// program's own folders, such as its cache).
void RemoveLeftTemporariesIn(const std::string& folder);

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
