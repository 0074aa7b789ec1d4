#pragma once

// Isometric sprites: a pixel-art drawing of a model from one to four sides
// (each view a quarter turn about z from the one before), the views next to
// each other in one PNG. Options come from the "io_iso" section of
// "config.txt".

#include "base/vec.h"
#include "editor/plugin.h"

class LRV_TreeNode;

struct QD_IsoOptions {
    int m_size = 3;    // vertical pixels per unit of x or y, 1..8
    int m_step = 6;    // horizontal pixels per unit of x or y (2 x size)
    int m_height = 6;  // vertical pixels per unit of z, 1..24
    LRV_Vec3f m_top{1.1f, 1.1f, 1.1f};     // colour factors of top faces
    LRV_Vec3f m_left{0.3f, 0.3f, 0.4f};    // of faces towards -x
    LRV_Vec3f m_right{0.8f, 0.8f, 0.8f};   // of faces towards -y
    LRV_Vec3f m_bevel{0.12f, 0.12f, 0.12f}; // colour addends of highlighted edges
    int m_views = 4;   // 1..4
    int m_outline = 1; // 0 or 1

    // Keys in this order: "view" (1..4), "size" (1..8; also sets the step to
    // twice the size and the height to 12), "height" (1..24), "outline"
    // (stored as 0 or 1), then the colour texts "top", "left", "right" and
    // "bevel" (one number fills all three). Absent keys and texts that do not
    // parse leave their option as it was; a nil section changes nothing.
    void ReadOptions(const LRV_TreeNode& section);
};

class QD_Plugin_Iso : public QD_Plugin, public QD_IsoOptions {
public:
    static constexpr const char* kConfigSection = "io_iso";

    // Ignores the options text and the transform and never turns the model
    // handed in. False for a model without voxels (nothing is written), a
    // picture too large to hold, or when the file cannot be written.
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;

    // The drawing alone, bottom row first; false for a model without voxels
    // or a picture too large to hold.
    bool Draw(const QD_PaletteModel& model, LRV_Image& picture) const;
};
