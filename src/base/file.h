#pragma once

// Files by UTF-8 path. A handle lives in a slot (FILE**) owned by the caller;
// a null slot means closed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/log.h"

// Why a file of that mode (st_mode) holds no bytes to read or replace: "it
// is a folder", "it is a named pipe", "it is a device" or "it is a socket";
// empty for a regular file.
std::string NotRegularFileReason(unsigned mode);
// The same for what the path names (symbolic links followed), looked at
// without opening it; the system's reason ("No such file or directory")
// when it cannot be looked at, empty for a regular file.
std::string WhyNoRegularFile(const std::string& path);

// Opens the regular file the path names (symbolic links followed, unless
// flags hold O_NOFOLLOW) for reading without ever waiting on it: a named
// pipe that no process writes, a device, a socket or a folder is refused at
// once, never opened for a read that would block. Every reader of a file
// the user names or the program looks at opens it here. The descriptor
// (close-on-exec, its reads blocking as usual), or -1 with errno set and why
// saying why: NotRegularFileReason's words, or the system's. A caller that
// takes no why has every refusal said by an error line naming the path and
// the reason ("cannot read <path>: <reason>", what a refused command
// shows); a caller that takes one says what it chooses.
int OpenFileToRead(const std::string& path, std::string* why = nullptr, int flags = 0);

// The first bytes of a file: those a writer puts what tells its content
// among (scene/vox_head.h), and those a write through a file writes and
// syncs before the rest (base/file_safety/kept_copies.h).
inline constexpr size_t kFileHeadBytes = 4096;
// Up to size bytes from the start of the open file (fewer: it is shorter,
// or a read failed).
std::string ReadFileHead(int fd, size_t size = kFileHeadBytes);

// Each first closes the file held in the slot (a failed close clears the slot
// and gives false), then opens the path and stores the handle; true when it
// opened. Only regular files are opened, as OpenFileToRead does (why: as
// there); a write never waits on a pipe or a device either.
bool OpenFileForWriting(FILE** slot, const std::string& path);                               // "wb"
bool OpenFileForReading(FILE** slot, const std::string& path, std::string* why = nullptr); // "rb"
bool OpenTextFileForWriting(FILE** slot, const std::string& path);                           // "w"
// The same for a file already open (fd, which stays open and the caller's):
// a stream of its own on it ("rb", from its first byte), so that a file
// opened and looked at once is read as it was opened, never named again.
bool OpenStreamOfFile(FILE** slot, int fd);

// fprintf to the slot's file; false on an error or a closed slot.
bool PrintToFile(FILE** slot, const char* format, ...) LRV_PRINTF_LIKE(2, 3);

// Closes a held file and clears the slot; false when the close failed.
bool CloseFile(FILE** slot);

// The folder part of a path: "." when it names none, "/" for a file in the
// root.
std::string FolderOfFile(const std::string& path);

// Syncs a folder (empty: the working folder) to the disk, so that the names
// made, renamed or removed in it stay; nothing when it does not open.
void SyncFolder(const std::string& folder);

// A new file in the folder (empty: the working folder) without a name
// (O_TMPFILE), open for reading and writing, readable by its owner only: it
// is gone when closed unless it is given a name. -1 with errno set when none
// is made; NoUnnamedFiles(errno) when the folder's file system cannot make
// one at all.
int OpenUnnamedFile(const std::string& folder);
bool NoUnnamedFiles(int error);
// A file for data of the moment in the folder: without a name, or, where the
// file system cannot make one, made under a free name and removed at once;
// either way nothing is left once it is closed. -1 with errno set when none
// can be made there.
int MakeScratchFile(const std::string& folder);

// Opens the path for reading (OpenFileForReading), hands the file to read (a
// callable taking the FILE* and returning bool) and closes it. False when the
// path does not open; otherwise what read returned.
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
// take. Nothing of the file (its bytes, its size, its time) changes until
// the complete temporary file is kept beside it as its kept copy
// (base/file_safety/kept_copies.h: named by the file before it takes its kept name;
// without that nothing is written through). A full disk is found before
// that, from the free space its file system tells (and the process's
// file-size limit), and room for the new bytes is then reserved where the
// file system reserves it (a full disk or a quota found there takes the
// copy back, the file keeping its bytes and size). The copy stays until the
// write has succeeded and reached the disk; when it did not, an error line
// names both files and the file still names the copy. The file's first bytes
// are written and synced before the rest. One write through a file at a
// time: while another holds the file's lock, the replacement fails, saying
// who where it is known (another save writing through it); a lock the caller
// holds on the file itself serves (held), and where the file system keeps no
// locks the write goes on without one.
//
// A path that is a symbolic link stands for the file the link finally names:
// that file is replaced and the link stays. An existing file without write
// permission (no write bit at all, even for root) is not replaced. There is
// one temporary file per replacement, "<name>.tmp-<pid>-XXXXXX" (the writer's
// process id, six random characters; base/file_safety/replace_names.h), the name
// shortened so that the kept name, one byte longer, fits the folder's limit
// on names too: every valid name can be replaced. The temporary file is the
// program's own from the moment it has its name: it is made without a name,
// locked and marked (the fact Unfinished naming it, base/file_safety/file_records.h),
// then given its name; where the file system cannot make a file without a
// name, the mark is recorded under the name before the file is made. The
// writer holds the lock while it lives. The clean-up beside a user's file
// removes only files that carry that mark, so a user's file whose name
// merely looks like a temporary one stays. Temporary files of the target
// that a writer no longer running left behind (a crash, a kill) are removed
// first.
//
// The automatic backups of a running program are files it keeps as its
// own: LRV_ReplaceHow lets a replacement take a name only when it is free
// and hands over the lock of the new file, so that it never goes unlocked.
struct LRV_ReplaceHow {
    // The new file takes the target's name only when no file has it; when
    // one does, the replacement fails without an error line (NameWasTaken)
    // and the temporary file goes.
    bool noReplace = false;
    // Receives, once the new file has taken its place by a rename, its open
    // descriptor with the lock still held; the caller closes it to end the
    // lock. -1 when the replacement failed or wrote through the existing
    // file (the inode stays the same, so a lock the caller holds on it
    // holds on).
    int* lock = nullptr;
    // Syncs the new bytes to the disk (of the temporary file, and of the
    // file written through): fsync unless given (a test's failing disk).
    std::function<int(int fd)> sync;
    // The target open with a lock the caller holds on it (the running
    // program's on its own backup): a write through it takes no lock of its
    // own. -1: none.
    int held = -1;
};

struct LRV_ReplaceFile {
    // Creates the temporary file beside the file path stands for; false (with
    // an error line) when the links cannot be followed, the file is
    // read-only or the temporary file cannot be created.
    bool Begin(const std::string& path, const LRV_ReplaceHow& how = LRV_ReplaceHow());
    // Finishes: when ok and every write succeeded, the new bytes take the
    // target's place; otherwise the temporary file is removed. True only when
    // the target now holds the new bytes.
    bool Commit(bool ok);
    // After a Commit that failed: whether only because the name was taken
    // (LRV_ReplaceHow::noReplace).
    bool NameWasTaken() const { return m_nameTaken; }
    ~LRV_ReplaceFile();

    FILE* file = nullptr;
    std::string target; // the file replaced: path with its links followed
    std::string temporary;

private:
    bool WriteThrough();
    // The temporary file takes the target's name (replacing it unless the
    // replacement must not); false with errno set when it did not.
    bool RenameOver();
    // The temporary file, when one is left, goes with its records; the lock
    // ends.
    void Discard();
    int Sync(int fd) const;
    int m_held = -1;         // the temporary file, open and locked until the end
    bool m_sameOwner = true; // the temporary file has the target's owner and group
    bool m_nameTaken = false;
    LRV_ReplaceHow m_how;
};

// Why LRV_ReplaceFile would not replace the file path stands for: "its
// links cannot be followed", NotRegularFileReason's words for what is no
// regular file, or "it is read-only"; empty when it would, also when there
// is no file yet. target (when given) receives the file with the links
// followed; whether a file can be made in its folder is not looked at.
// Writers of several files ask it of each before they write any.
std::string WhyNotReplaceable(const std::string& path, std::string* target = nullptr);

// Removes the temporary files of LRV_ReplaceFile that replacements of the
// file path stands for left behind: only names of that pattern for that
// file that carry the writer's mark, and never one whose writer may still
// be writing it (its process is running, or it holds the file's lock). Each
// removal is logged.
void RemoveLeftTemporaries(const std::string& path);
// The same for the temporary files of every file of a folder of the
// program's own (its cache): there a file of that pattern is the program's
// by its name alone, unmarked (left by a writer killed before it could mark
// it, or by an earlier version), when its process id is one a process can
// have.
void RemoveLeftTemporariesIn(const std::string& folder);

// Hands the temporary file of an LRV_ReplaceFile to write (a callable taking
// the FILE* and returning bool) and commits it: true only when write returned
// true, no write failed and the file replaced the target.
template <typename Write>
bool ReplaceFileWith(const std::string& path, Write write, const LRV_ReplaceHow& how = LRV_ReplaceHow())
{
    LRV_ReplaceFile replace;
    if (!replace.Begin(path, how))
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
// when the path is not a regular file that opens (why: as OpenFileToRead),
// when its size cannot be measured or exceeds kMaxWholeFileSize, or when not
// every byte was read.
bool ReadWholeFile(std::vector<char>* out, const std::string& path, std::string* why = nullptr);
bool ReadWholeFile(std::vector<uint8_t>* out, const std::string& path, std::string* why = nullptr);
