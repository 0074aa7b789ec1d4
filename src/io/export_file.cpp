#include "io/export_file.h"

#include "base/image.h"
#include "base/png.h"

bool ReplaceFileThroughPath(const std::string& path, const std::function<bool(const std::string& temporary)>& write)
{
    LRV_ReplaceFile replace;
    if (!replace.Begin(path))
        return false;
    // The writer opens the temporary file by name; syncing the handle the
    // helper holds syncs the same file, so the commit stays as safe.
    const bool ok = write(replace.temporary);
    return replace.Commit(ok);
}

bool WriteBottomUpPicture(const std::string& path, LRV_Image& image)
{
    image.FlipVertical();
    return WriteExportFile(path, [&](FILE* file) { return WritePNGStream(file, image); });
}
