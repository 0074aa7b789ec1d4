#pragma once

// JPEG pictures (8-bit grey or RGB when written). Imported pictures are turned
// so that the first row in memory is the bottom row.

#include "editor/plugin.h"

class QD_Plugin_JPEG : public QD_Plugin {
public:
    bool ImportImage(const char* path, const char* options, LRV_Image* out) override;
    bool ExportImage(const char* path, const char* options, const LRV_Image* image) override;
};
