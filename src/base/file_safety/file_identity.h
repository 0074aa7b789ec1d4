#pragma once

// What a file was at one moment: whether it existed, which file it was and
// what it held then. Which file: its inode number; its file system, by the
// id the system gives it (statfs: on ext4 and btrfs made from the file
// system's own UUID, so the same when it is mounted again, from another
// device too), else by its device; its birth time, where the file system
// keeps one (statx). What it held: its size, its modification time and its
// change time (nanoseconds).
//
// Which file: a file keeps its inode and birth time through renames, moves
// within its file system and mounts; a file made where a removed one was,
// even on its inode, is born later. Where no birth time is kept (ramfs,
// vfat's older drivers, many network file systems) the inode and file system
// are all there is, and a new file on a freed inode looks the same
// (CompareIdentity).
//
// What it held: a save over a user's file compares the identity taken when
// the work was read or last saved with the file as it is now (SameState), so
// that another program's newer content is not replaced unseen. The change
// time moves with every write, every change of the modification time and
// every rename, so a rewrite that keeps the size and the modification time
// (cp -p, rsync -t) is seen as well, and so is a new file under the old name
// (another inode).

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

struct LRV_FileIdentity {
    bool exists = false;
    uint64_t volume = 0; // the file system's id (its device where it has none)
    uint64_t device = 0;
    uint64_t inode = 0;
    bool born = false; // the birth time is known
    int64_t bornSeconds = 0, bornNanoseconds = 0;
    int64_t size = 0;
    int64_t seconds = 0, nanoseconds = 0;             // modification time
    int64_t changeSeconds = 0, changeNanoseconds = 0; // change time

    bool operator==(const LRV_FileIdentity&) const = default;
};

// The regular file a path names (links followed) as it is now; a folder or
// nothing gives an identity that does not exist.
LRV_FileIdentity StampOfFile(const std::string& path);
// The same of a file already open: the file as it was opened, whatever its
// name names now.
LRV_FileIdentity StampOfOpenFile(int fd);
// The open file's identity now, of any kind of file; false when it cannot be
// looked at.
bool IdentityOfFile(int fd, LRV_FileIdentity* out);
// The identity of what a path names (links not followed, any kind of file);
// false when there is none.
bool IdentityOfPath(const std::string& path, LRV_FileIdentity* out);

// Whether two paths name one regular file (links followed): the same path,
// or the same device and inode (a second name, a link).
bool SameFileAt(const std::string& a, const std::string& b);

// Whether two looks at a file found it as it was: both found nothing, or the
// same device and inode with the same size, modification time and change
// time. (The file system's id and the birth time are left out: earlier
// files recorded neither with a stamp.)
bool SameState(const LRV_FileIdentity& a, const LRV_FileIdentity& b);

// "<volume> <device> <inode> <born 0|1> <born seconds> <nanoseconds> <size>
// <seconds> <nanoseconds> <change seconds> <change nanoseconds>", or "none"
// for a file that did not exist. Read back: false for any other text, save
// the forms earlier files hold: the nine numbers of an identity (without the
// change time), "<size> <seconds> <nanoseconds> <device> <inode> <change
// seconds> <change nanoseconds>" of a stamp, and the three numbers "<size>
// <seconds> <nanoseconds>" of the earliest stamp (device, inode and change
// time zero, so it never matches a file as it is now).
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

// Whether time a is later than time b (file times: the newer file first when
// files are sorted by it).
inline bool LaterTime(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}
