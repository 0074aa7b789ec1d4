#pragma once

// Qubicle Binary (".qb"): a header (version 1.1.0.0, colour format 0 RGBA or
// else BGRA, z-axis orientation, compression flag, visibility-mask flag,
// matrix count) and matrices, each a name, int32 size and position and cells
// of four colour bytes (alpha 0 empty), plain or run-length coded per z slice.
// The file's y axis is the model's z axis. Imported colours are matched to the
// nearest colour of the record's palette, which is never changed.

#include "editor/plugin.h"

class QD_Plugin_QB : public QD_Plugin {
public:
    bool ImportModel(const char* path, const char* options, QD_PaletteModel* out) override;
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;
    // The distinct colours of the file in file order (at most 255), the rest
    // opaque grey.
    bool ImportImage(const char* path, const char* options, LRV_Image* out) override;
};
