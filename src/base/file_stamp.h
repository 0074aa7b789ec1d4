#pragma once

// What a file was at one moment, to tell later whether it has changed since:
// whether it existed, its size and its modification time (nanoseconds). A
// save over a user's file compares the stamp taken when the work was read or
// last saved with the file as it is now, so that another program's newer
// content is not replaced unseen.

#include <cstdint>
#include <string>
#include <string_view>

struct LRV_FileStamp {
    bool exists = false;
    int64_t size = 0;
    int64_t seconds = 0, nanoseconds = 0; // modification time

    bool operator==(const LRV_FileStamp&) const = default;
};

// The file a path names (links followed) as it is now; a folder or nothing
// gives a stamp that does not exist.
LRV_FileStamp StampOfFile(const std::string& path);

// "<size> <seconds> <nanoseconds>", or "none" for a file that did not exist.
std::string FileStampText(const LRV_FileStamp& stamp);
// The text of FileStampText back; false for any other text.
bool ParseFileStamp(std::string_view text, LRV_FileStamp* out);
