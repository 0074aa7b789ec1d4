#pragma once

// Slab6 volumes (".vox" too): int32 x, y, z sizes; x*y*z cell bytes, x
// outermost, then y, z innermost, 255 empty, else colour - 1, with the y and
// z axes running the other way from the model's; then 256 RGB triples of
// 6-bit components, entry e holding colour e + 1. The file is exactly
// x*y*z + 780 bytes long.

#include "editor/plugin.h"

class QD_Plugin_SLAB : public QD_Plugin {
public:
    bool ImportModel(const char* path, const char* options, QD_PaletteModel* out) override;
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;
    bool ImportImage(const char* path, const char* options, LRV_Image* out) override;
};

// True when the file opens and starts with the scene file's id "VOX ".
bool FileStartsWithVoxId(const char* path);

// A ".vox" model file when it starts with "VOX ", else a Slab6 volume
// (printing "[Error] SLAB : invalid size" or "[Error] SLAB : file size not
// match" for the size faults).
bool ImportVoxOrSlab(const char* path, QD_PaletteModel* out);

// The palette of a volume file as a 256 by 1 picture: the file imported
// through the plug-in into a record with an empty palette, colours by index.
bool ImportVolumePalette(QD_Plugin& plugin, const char* path, LRV_Image* out);
