#pragma once

// What a file was at one moment, to tell later whether it has changed since:
// whether it existed, its size, its modification time (nanoseconds), the
// device and inode that hold it and its change time. A save over a user's
// file compares the stamp taken when the work was read or last saved with
// the file as it is now, so that another program's newer content is not
// replaced unseen. The change time moves with every write, every change of
// the modification time and every rename, so a rewrite that keeps the size
// and the modification time (cp -p, rsync -t) is seen as well, and so is a
// new file under the old name (another inode).

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

struct LRV_FileStamp {
    bool exists = false;
    int64_t size = 0;
    int64_t seconds = 0, nanoseconds = 0; // modification time
    uint64_t device = 0, inode = 0;
    int64_t changeSeconds = 0, changeNanoseconds = 0; // change time

    bool operator==(const LRV_FileStamp&) const = default;
};

// The file a path names (links followed) as it is now; a folder or nothing
// gives a stamp that does not exist.
LRV_FileStamp StampOfFile(const std::string& path);
// The same of a file already open: the file as it was opened, whatever its
// name names now.
LRV_FileStamp StampOfOpenFile(int fd);

// "<size> <seconds> <nanoseconds> <device> <inode> <change seconds> <change
// nanoseconds>", or "none" for a file that did not exist.
std::string FileStampText(const LRV_FileStamp& stamp);
// The text of FileStampText back; false for any other text. The three-number
// form of earlier files ("<size> <seconds> <nanoseconds>") reads with device,
// inode and change time zero, so it never matches a file as it is now.
bool ParseFileStamp(std::string_view text, LRV_FileStamp* out);

// Whether time a is later than time b (file times: the newer file first when
// files are sorted by it).
inline bool LaterTime(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}
