#include "base/file_stamp.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>

LRV_FileStamp StampOfFile(const std::string& path)
{
    LRV_FileStamp stamp;
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.size = int64_t(st.st_size);
    stamp.seconds = int64_t(st.st_mtim.tv_sec);
    stamp.nanoseconds = int64_t(st.st_mtim.tv_nsec);
    return stamp;
}

std::string FileStampText(const LRV_FileStamp& stamp)
{
    if (!stamp.exists)
        return "none";
    char text[80];
    std::snprintf(text, sizeof text, "%" PRId64 " %" PRId64 " %" PRId64, stamp.size, stamp.seconds,
                  stamp.nanoseconds);
    return text;
}

bool ParseFileStamp(std::string_view text, LRV_FileStamp* out)
{
    if (text == "none") {
        *out = LRV_FileStamp();
        return true;
    }
    const std::string copy(text);
    LRV_FileStamp stamp;
    stamp.exists = true;
    int end = 0;
    if (std::sscanf(copy.c_str(), "%" SCNd64 " %" SCNd64 " %" SCNd64 "%n", &stamp.size, &stamp.seconds,
                    &stamp.nanoseconds, &end) != 3 ||
        size_t(end) != copy.size() || stamp.size < 0 || stamp.nanoseconds < 0 || stamp.nanoseconds > 999999999)
        return false;
    *out = stamp;
    return true;
}
