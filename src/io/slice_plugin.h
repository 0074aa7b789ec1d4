#pragma once

// Image slices: every z layer of a model side by side, stacked upward in one
// PNG (width = size x, height = size y x size z; slice z = 0 at the bottom,
// each slice with y growing upward). Empty cells stay transparent.

#include "editor/plugin.h"

class QD_Plugin_Slice : public QD_Plugin {
public:
    // Ignores the options and the transform; false for a model without voxels
    // (nothing is written) or when the file cannot be written.
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;
};
