#include "io/plugin_act.h"

#include "base/file.h"
#include "base/image.h"
#include "io/volume_io.h"
#include "scene/palette_model.h"

#include <vector>

bool QD_Plugin_ACT::ExportModel(const char* path, const char*, const QD_PaletteModel* model, const QD_Transform*)
{
    if (!path || !model)
        return false;
    uint8_t rgb[768];
    for (int i = 0; i < 256; ++i) {
        const LRV_RGBA8 c = PaletteColour(model->palette, (i + 1) % 256);
        rgb[3 * i] = c.r;
        rgb[3 * i + 1] = c.g;
        rgb[3 * i + 2] = c.b;
    }
    return ReplaceFileWith(path, [&](FILE* file) { return WriteBytes(file, rgb, sizeof rgb); });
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
    if (image->format != LRV_IMAGE_RGB8 && image->format != LRV_IMAGE_RGBA8)
        return false;
    const int64_t count = int64_t(image->width) * image->height;
    if (count > 0 && !image->pixels)
        return false;
    std::vector<uint8_t> rgb(size_t(count > 0 ? count : 0) * 3);
    for (int64_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[size_t(i) * 3 + size_t(c)] = image->pixels[i * image->bytesPerPixel + c];
    return ReplaceFileWith(path, [&](FILE* file) { return WriteBytes(file, rgb.data(), rgb.size()); });
}
