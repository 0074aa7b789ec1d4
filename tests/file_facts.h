#pragma once

// The program's fact of a file as the program reads it: from the regular
// file open for reading (links not followed), its attribute or its record.

#include "base/file.h"
#include "base/file_safety/file_records.h"

#include <unistd.h>

#include <fcntl.h>
#include <string>

// What the file at path carries of the fact; None when no regular file is
// there.
inline LRV_FactRead FactOfFileAt(const std::string& path, LRV_FileFact fact, std::string* value)
{
    std::string quiet;
    const int fd = OpenFileToRead(path, &quiet, O_NOFOLLOW);
    if (fd < 0)
        return LRV_FactRead::None;
    const LRV_FactRead read = ReadFileFact(fd, fact, value);
    close(fd);
    return read;
}
