#pragma once

// 2D sprites: the front view of a model (seen along +y) as square blocks of
// m_size pixels per voxel, optionally shaded and outlined, written as PNG.
// Options come from the "io_2d" section of "config.txt".

#include "editor/plugin.h"

class LRV_TreeNode;

struct QD_Sprite2DOptions {
    int m_size = 16;    // pixels per voxel edge, 1..32
    int m_shadow = 1;   // nonzero: shading
    int m_outline = 0;  // nonzero: outline

    // Keys "size" (clamped to 1..32), "shadow", "outline"; an absent key
    // leaves its option as it was. A nil section changes nothing.
    void ReadOptions(const LRV_TreeNode& section);
};

class QD_Plugin_2D : public QD_Plugin, public QD_Sprite2DOptions {
public:
    static constexpr const char* kConfigSection = "io_2d";

    // Ignores the options text and the transform; false for a model without
    // voxels (nothing is written) or when the file cannot be written.
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;
};
