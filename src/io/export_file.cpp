/*
 * Saves bottom-up pictures as upright PNG files.
 */
#include "io/export_file.h"

#include "base/image.h"
#include "base/png.h"

bool WriteBottomUpPicture(const std::string& path, LRV_Image& image)
{
    // The caller's image stays flipped afterwards, even if writing fails.
    image.FlipVertical();
    return WriteExportFile(path, [&](FILE* file) { return WritePNGStream(file, image); });
}
