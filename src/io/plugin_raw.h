#pragma once

// Raw volumes (".xraw"): "XRAW", four header bytes (colour data type 0,
// 4 channels, 8 bits per channel, 8 bits per index), int32 x, y, z sizes,
// int32 palette size 256, one colour index per cell (x fastest, then y, then
// z; 0 empty) and 256 RGBA palette colours. Axes and indices are the model's.

#include "editor/plugin.h"

class QD_Plugin_RAW : public QD_Plugin {
public:
    bool ImportModel(const char* path, const char* options, QD_PaletteModel* out) override;
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;
    bool ImportImage(const char* path, const char* options, LRV_Image* out) override;
};
