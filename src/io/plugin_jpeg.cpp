/*
 * Hands the JPEG codec's functions to the shared picture helpers, which do the null checks and
 * file replacement.
 */
#include "io/plugin_jpeg.h"

#include "base/jpeg.h"
#include "io/plugin_png.h"

bool QD_Plugin_JPEG::ImportImage(const char* path, const char*, LRV_Image* out)
{
    return ImportPicture(path, out, ReadJPEG);
}

bool QD_Plugin_JPEG::ExportImage(const char* path, const char*, const LRV_Image* image)
{
    return ExportPicture(path, image, WriteJPEGStream);
}
