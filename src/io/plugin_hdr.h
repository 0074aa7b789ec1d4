#pragma once

// Radiance HDR pictures, read only, as float RGB images turned so that the
// first row in memory is the bottom row. Exports are refused.

#include "editor/plugin.h"

class QD_Plugin_HDR : public QD_Plugin {
public:
    bool ImportImage(const char* path, const char* options, LRV_Image* out) override;
};
