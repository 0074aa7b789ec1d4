/*
 * Takes a file's identity, size and times from stat or fstat and turns them into one line of text
 * and back. Both ways of taking a stamp go through StampOfStat, so a path and a descriptor of the
 * same unchanged file give equal stamps. Writer and parser must keep the same field order.
 */
#include "base/file_stamp.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>

namespace {

// What stat said of a file; a stamp that does not exist when it said
// nothing (failed) or of no regular file.
LRV_FileStamp StampOfStat(bool said, const struct stat& st)
{
    LRV_FileStamp stamp;
    if (!said || !S_ISREG(st.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.size = int64_t(st.st_size);
    stamp.seconds = int64_t(st.st_mtim.tv_sec);
    stamp.nanoseconds = int64_t(st.st_mtim.tv_nsec);
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.changeSeconds = int64_t(st.st_ctim.tv_sec);
    stamp.changeNanoseconds = int64_t(st.st_ctim.tv_nsec);
    return stamp;
}

} // namespace

LRV_FileStamp StampOfFile(const std::string& path)
{
    struct stat st{};
    return StampOfStat(!path.empty() && stat(path.c_str(), &st) == 0, st);
}

LRV_FileStamp StampOfOpenFile(int fd)
{
    struct stat st{};
    return StampOfStat(fd >= 0 && fstat(fd, &st) == 0, st);
}

std::string FileStampText(const LRV_FileStamp& stamp)
{
    if (!stamp.exists)
        return "none";
    char text[160];
    // Seven numbers of at most 20 characters, six spaces and the terminator make 147 bytes, within
    // the buffer.
    std::snprintf(text, sizeof text, "%" PRId64 " %" PRId64 " %" PRId64 " %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64,
                  stamp.size, stamp.seconds, stamp.nanoseconds, stamp.device, stamp.inode, stamp.changeSeconds,
                  stamp.changeNanoseconds);
    return text;
}

bool ParseFileStamp(std::string_view text, LRV_FileStamp* out)
{
    if (text == "none") {
        *out = LRV_FileStamp();
        return true;
    }
    // sscanf needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    LRV_FileStamp stamp;
    stamp.exists = true;
    int end = 0, shortEnd = 0;
    const int n = std::sscanf(copy.c_str(), "%" SCNd64 " %" SCNd64 " %" SCNd64 "%n %" SCNu64 " %" SCNu64 " %" SCNd64
                                            " %" SCNd64 "%n",
                              &stamp.size, &stamp.seconds, &stamp.nanoseconds, &shortEnd, &stamp.device, &stamp.inode,
                              &stamp.changeSeconds, &stamp.changeNanoseconds, &end);
    // %n is not counted in n. "10 20 30" gives n 3 and shortEnd 8, its whole length, and passes;
    // "10 20 30 4" gives n 4 and fails, as does text left after the last number.
    const bool whole = (n == 7 && size_t(end) == copy.size()) || (n == 3 && size_t(shortEnd) == copy.size());
    if (!whole || stamp.size < 0 || stamp.nanoseconds < 0 || stamp.nanoseconds > 999999999 ||
        stamp.changeNanoseconds < 0 || stamp.changeNanoseconds > 999999999)
        return false;
    *out = stamp;
    return true;
}
