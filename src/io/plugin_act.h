#pragma once

// ACT palettes: bare RGB triples, no header. A palette is written as 256
// triples (entry i holding colour (i + 1) mod 256); a file is read as an N by
// 1 RGB picture of its whole triples.

#include "editor/plugin.h"

class QD_Plugin_ACT : public QD_Plugin {
public:
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;
    bool ImportImage(const char* path, const char* options, LRV_Image* out) override;
    // One triple per pixel in memory order; 8-bit RGB or RGBA pictures only.
    bool ExportImage(const char* path, const char* options, const LRV_Image* image) override;
};
