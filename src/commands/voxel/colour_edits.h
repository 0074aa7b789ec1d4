#pragma once

// Undoable colour edits of the palette. Each acts on the selected colour
// indices, or on the current colour index when nothing is selected, and a
// repeat of the same edit on the same colours (same word, channel and index
// list) merges into one undo step that goes back to the colours from before
// the first:
//
//   rgb <colour>          the listed colours become the colour ("#rrggbb" or
//                         one to three numbers, 0..255)
//   pal_set <c> <v>       channel c (r, g, b, h, s or v) of the listed colours
//                         becomes v (greys keep saturation 0)
//   pal_add <c> <a>       adds a to channel c (r, g, b, rgb, h, s or v),
//                         clamped; hue turns round
//   pal_mul <c> <f>       multiplies channel c (rgb or v) by f
//
// An edit that leaves every colour as it was is not recorded.

#include "commands/voxel/palette_edit.h"

class QD_CMD_RGB : public QD_CMD_ColourListEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    // Builds the edited palette.
    bool ParseArgs(const char* args) override;
    bool Execute() override;
    // The same index list: the newer edit's colours stay, this one keeps the
    // palette from before its own edit.
    bool TryMerge(const std::shared_ptr<LRV_Command>& newer) override;
};

class QD_CMD_PaletteSetColor : public QD_CMD_ColourListEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override;
    bool Execute() override;
    bool TryMerge(const std::shared_ptr<LRV_Command>& newer) override;

    int m_value = 0;
};

class QD_CMD_PaletteAddColor : public QD_CMD_ColourListEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override;
    // False for an amount of 0.
    bool Execute() override;
    bool TryMerge(const std::shared_ptr<LRV_Command>& newer) override;

    // target = source, then the amount added to the channel of the listed
    // colours (normalised). Returns the effective amount: the largest change
    // of any one byte (or saturation, value) with the sign of a; for the hue
    // the remainder of a by 360; 0 when nothing applies.
    int ApplyAdd(const QD_Palette& source, QD_Palette& target, int a) const;

    int m_value = 0;
};

class QD_CMD_PaletteMulColor : public QD_CMD_ColourListEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    bool ParseArgs(const char* args) override;
    // False for a factor of exactly 1.
    bool Execute() override;
    // The factors multiply (never below 0) and the product is applied to the
    // colours from before the first edit.
    bool TryMerge(const std::shared_ptr<LRV_Command>& newer) override;

    // target = source, then the channel of the listed colours multiplied by f
    // (normalised).
    void ApplyMul(const QD_Palette& source, QD_Palette& target, float f) const;

    float m_value = 1.0f;
};
