#pragma once

// The editor's own ".vox" format holding one model (SIZE, XYZI, RGBA, IMAP).
// Files that do not start with "VOX " are read as Slab6 volumes.

#include "editor/plugin.h"

class QD_Plugin_VOX : public QD_Plugin {
public:
    bool ImportModel(const char* path, const char* options, QD_PaletteModel* out) override;
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;
    // The palette in the order the palette editor shows it.
    bool ImportImage(const char* path, const char* options, LRV_Image* out) override;
};
