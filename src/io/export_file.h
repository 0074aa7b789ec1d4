#pragma once

// Writing the files of the plug-ins: each replaces its target through a
// synced sibling temporary file (the last good copy survives any failure).
// Writers that take a stream use ReplaceFileWith (base/file.h) directly, or
// WriteExportFile where a failure is reported with an error line.

#include "base/file.h"
#include "base/log.h"
#include "base/text.h"

#include <string>

class LRV_Image;

// Hands the temporary file to write (a callable taking the FILE* and
// returning bool) and puts it in place of path. True only when write
// returned true, no write failed and the file replaced the target; otherwise
// prints "[Error] failed to write : <path>".
template <typename Write>
bool WriteExportFile(const std::string& path, Write write)
{
    if (ReplaceFileWith(path, write))
        return true;
    LogError("failed to write : %s", EscapeLineBreaks(path).c_str());
    return false;
}

// Writes a picture built bottom row first as a PNG that shows it upright:
// the rows are reversed in place, then written.
bool WriteBottomUpPicture(const std::string& path, LRV_Image& image);
