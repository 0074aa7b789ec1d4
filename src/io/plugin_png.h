#pragma once

// PNG pictures, and a model's palette written as a 256 by 1 PNG. Imported
// pictures are turned so that the first row in memory is the bottom row;
// exports write the first row in memory at the top.

#include "editor/plugin.h"

#include <cstdio>

class QD_Plugin_PNG : public QD_Plugin {
public:
    // Writes the palette only (a model without voxels too).
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;
    bool ImportImage(const char* path, const char* options, LRV_Image* out) override;
    bool ExportImage(const char* path, const char* options, const LRV_Image* image) override;
};

// Picture imports through a codec's reader: on success the rows are turned
// bottom row first, on failure the picture is emptied.
bool ImportPicture(const char* path, LRV_Image* out, bool (*read)(const char* path, LRV_Image* out));
// Picture exports through a codec's stream writer into the replace helper's
// temporary file; the target is replaced only when the writer succeeded.
bool ExportPicture(const char* path, const LRV_Image* image, bool (*write)(FILE* file, const LRV_Image& image));
