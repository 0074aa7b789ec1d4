/*
 * Reads through the shared ImportPicture; the lambda captures nothing, so it converts to the plain
 * function pointer expected there.
 */
#include "io/plugin_hdr.h"

#include "base/hdr.h"
#include "io/plugin_png.h"

bool QD_Plugin_HDR::ImportImage(const char* path, const char*, LRV_Image* out)
{
    return ImportPicture(path, out, [](const char* file, LRV_Image* image) {
        float gammaExposure[2]; // reported by the reader, not used
        return ReadHDR(file, image, gammaExposure);
    });
}
