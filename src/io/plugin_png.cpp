#include "io/plugin_png.h"

#include "base/image.h"
#include "base/png.h"
#include "io/palette_image.h"
#include "io/volume_io.h"
#include "scene/palette_model.h"

bool FinishImageImport(bool ok, LRV_Image* out)
{
    if (ok)
        out->FlipVertical();
    else
        out->Clear();
    return ok;
}

bool QD_Plugin_PNG::ExportModel(const char* path, const char*, const QD_PaletteModel* model, const QD_Transform*)
{
    if (!path || !model)
        return false;
    LRV_Image image;
    PaletteToImage(model->palette, false, &image);
    return ReplaceFileThroughPath(path, [&](const std::string& temporary) {
        return WritePNG(temporary.c_str(), image);
    });
}

bool QD_Plugin_PNG::ImportImage(const char* path, const char*, LRV_Image* out)
{
    if (!path || !out)
        return false;
    return FinishImageImport(ReadPNG(path, out), out);
}

bool QD_Plugin_PNG::ExportImage(const char* path, const char*, const LRV_Image* image)
{
    if (!path || !image)
        return false;
    return ReplaceFileThroughPath(path, [&](const std::string& temporary) {
        return WritePNG(temporary.c_str(), *image);
    });
}
