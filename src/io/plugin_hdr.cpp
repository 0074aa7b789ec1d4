#include "io/plugin_hdr.h"

#include "base/hdr.h"
#include "base/image.h"
#include "io/plugin_png.h"

bool QD_Plugin_HDR::ImportImage(const char* path, const char*, LRV_Image* out)
{
    if (!path || !out)
        return false;
    float gammaExposure[2]; // reported by the reader, not used
    return FinishImageImport(ReadHDR(path, out, gammaExposure), out);
}
