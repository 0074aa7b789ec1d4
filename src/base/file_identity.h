#pragma once

// What tells one file from another where the file itself carries nothing of
// the program's: its inode number; its file system, by the id the system
// gives it (statfs: on ext4 and btrfs made from the file system's own UUID,
// so the same when it is mounted again, from another device too), else by
// its device; its birth time, where the file system keeps one (statx); and
// its size and modification time when it was looked at.
//
// A file keeps its inode and birth time through renames, moves within its
// file system and mounts; a file made where a removed one was, even on its
// inode, is born later. Where no birth time is kept (ramfs, vfat's older
// drivers, many network file systems) the inode and file system are all
// there is, and a new file on a freed inode looks the same.

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

struct LRV_FileIdentity {
    uint64_t volume = 0; // the file system's id (its device where it has none)
    uint64_t device = 0;
    uint64_t inode = 0;
    bool born = false; // the birth time is known
    int64_t bornSeconds = 0, bornNanoseconds = 0;
    int64_t size = 0;
    int64_t seconds = 0, nanoseconds = 0; // modification time

    bool operator==(const LRV_FileIdentity&) const = default;
};

// The open file's identity now; false when it cannot be looked at.
bool IdentityOfFile(int fd, LRV_FileIdentity* out);
// The identity of the file a path names (links not followed); false when
// there is none.
bool IdentityOfPath(const std::string& path, LRV_FileIdentity* out);

// "<volume> <device> <inode> <born 0|1> <born seconds> <nanoseconds> <size>
// <seconds> <nanoseconds>", and back: false for any other text.
std::string IdentityText(const LRV_FileIdentity& identity);
bool ParseIdentity(std::string_view text, LRV_FileIdentity* out);

// How sure it is that a file, as it is now, is the one an identity was
// taken of.
enum class LRV_Sameness {
    Other,  // another inode, another birth time, or (without birth times)
            // another file system; or a file that was to stay unchanged and
            // has changed
    Likely, // the same inode of the same file system, no birth time to tell
            // (and, for a file to stay unchanged, its size and modification
            // time as they were): a new file on a freed inode would look the
            // same
    Same    // the same inode, born at the same moment
};
// unchanged: the file does not change while the identity speaks for it (a
// complete copy, a finished backup).
LRV_Sameness CompareIdentity(const LRV_FileIdentity& recorded, const LRV_FileIdentity& now, bool unchanged);
