#include "io/plugin_act.h"

#include "base/file.h"
#include "base/image.h"
#include "io/palette_image.h"
#include "io/volume_io.h"
#include "scene/palette_model.h"

#include <vector>

bool QD_Plugin_ACT::ExportModel(const char* path, const char*, const QD_PaletteModel* model, const QD_Transform*)
{
    if (!path || !model)
        return false;
    // The file keeps the palette's own colour 0 in its last slot.
    LRV_Image image;
    PaletteToImage(model->palette, &image, QD_PaletteOrder::Index, QD_PaletteLastPixel::ColourZero);
    return QD_Plugin_ACT::ExportImage(path, "", &image);
}

bool QD_Plugin_ACT::ImportImage(const char* path, const char*, LRV_Image* out)
{
    if (!out)
        return false;
    out->Clear();
    if (!path)
        return false;
    return ReadFileWith(path, [out](FILE* file) {
        const int64_t size = FileBytesLeft(file);
        if (size <= 0)
            return false;
        const int64_t width = size / 3; // a trailing one or two bytes are ignored
        if (width == 0)
            return true;
        // Whatever the file's length, the picture stays within the sides
        // every picture reader accepts.
        if (!ImageSizeAcceptable(width, 1, 3))
            return false;
        out->Reset(int(width), 1, LRV_IMAGE_RGB8);
        if (!out->pixels || !ReadBytes(file, out->pixels, size_t(width) * 3)) {
            out->Clear();
            return false;
        }
        return true;
    });
}

bool QD_Plugin_ACT::ExportImage(const char* path, const char*, const LRV_Image* image)
{
    if (!path || !image)
        return false;
    std::vector<uint8_t> rgb;
    if (!ImageToRgbTriples(*image, rgb))
        return false;
    return ReplaceFileWith(path, [&](FILE* file) { return WriteBytes(file, rgb.data(), rgb.size()); });
}
