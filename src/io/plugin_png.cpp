/*
 * Holds the null checks, row turning and file replacement that picture plug-ins share by passing
 * their codec as a function pointer. The PNG methods are thin calls to these helpers. A model
 * export first turns the palette into a picture, then takes the same path as any other picture.
 */
#include "io/plugin_png.h"

#include "base/image.h"
#include "base/png.h"
#include "base/file.h"
#include "io/palette_image.h"
#include "scene/palette_model.h"

bool ImportPicture(const char* path, LRV_Image* out, bool (*read)(const char* path, LRV_Image* out))
{
    if (!path || !out)
        return false;
    const bool ok = read(path, out);
    // Whatever a failed read left in the picture is dropped, so the caller never sees partial
    // rows.
    if (ok)
        out->FlipVertical();
    else
        out->Clear();
    return ok;
}

bool ExportPicture(const char* path, const LRV_Image* image, bool (*write)(FILE* file, const LRV_Image& image))
{
    if (!path || !image)
        return false;
    return ReplaceFileWith(path, [&](FILE* file) { return write(file, *image); });
}

bool QD_Plugin_PNG::ExportModel(const char* path, const char*, const QD_PaletteModel* model, const QD_Transform*)
{
    if (!path || !model)
        return false;
    LRV_Image image;
    PaletteToImage(model->palette, &image);
    return ExportPicture(path, &image, WritePNGStream);
}

bool QD_Plugin_PNG::ImportImage(const char* path, const char*, LRV_Image* out)
{
    return ImportPicture(path, out, ReadPNG);
}

bool QD_Plugin_PNG::ExportImage(const char* path, const char*, const LRV_Image* image)
{
    return ExportPicture(path, image, WritePNGStream);
}
