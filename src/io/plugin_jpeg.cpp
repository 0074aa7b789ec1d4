#include "io/plugin_jpeg.h"

#include "base/image.h"
#include "base/jpeg.h"
#include "io/plugin_png.h"
#include "io/volume_io.h"

bool QD_Plugin_JPEG::ImportImage(const char* path, const char*, LRV_Image* out)
{
    if (!path || !out)
        return false;
    return FinishImageImport(ReadJPEG(path, out), out);
}

bool QD_Plugin_JPEG::ExportImage(const char* path, const char*, const LRV_Image* image)
{
    if (!path || !image)
        return false;
    return ReplaceFileThroughPath(path, [&](const std::string& temporary) {
        return WriteJPEG(temporary.c_str(), *image);
    });
}
