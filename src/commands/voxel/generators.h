#pragma once

// Whole-model edits that always run on the CPU: three generators that fill
// the edited layer from a rule and the C library's rand() ("maze", "noise",
// "rand") and three that combine it with the current pattern of the pattern
// list ("fractal", "tex", "mask"). Like every buffer edit they act on the
// selection layer when it holds voxels, else on the base layer, in one
// undoable step counted toward the backup.
//
//   maze [spacing]            a spanning tree of one-voxel corridors, cell
//                             pitch spacing + 2 (spacing 1..256, default 1)
//   noise [seed [scale [low [high]]]]
//                             the current colour where sin(pi * Perlin noise)
//                             lies strictly between low and high; the numbers
//                             are kept for the next "noise" (a negative seed
//                             draws one)
//   rand [lo hi]              each voxel recoloured at random from the colours
//                             shown at palette positions lo..hi, else from the
//                             palette selection, else from every colour
//   fractal                   each voxel becomes a copy of the pattern in its
//                             colour (the size grows by the pattern's, at most 256)
//   tex                       voxels over pattern voxels take the pattern's
//                             colour, the pattern repeated over the model
//   mask                      only the voxels over pattern voxels are kept

#include "editor/command_bases.h"
#include "editor/console_table.h"
#include "scene/volume.h"

#include <vector>

class QD_CMD_Maze : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_color = 0;
    int m_spacing = 1; // 1..256
};

class QD_CMD_Noise : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_color = 0;

    // Kept from one "noise" to the next; written only by ParseArgs.
    static int s_seed;    // added to every coordinate, 0..65535
    static float s_scale; // frequency
    static float s_low;   // band limits, both exclusive
    static float s_high;
};

class QD_CMD_RandomColor : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    std::vector<int> m_colors;
};

// The pattern-driven edits: no change when both layers are empty or there is
// no usable current pattern.
class QD_CMD_Base : public QD_CMD_BufferEdit {
public:
    // pattern receives the current pattern's voxels trimmed to their bounds;
    // m_patternOffset = minus the low corner of those bounds. False when there
    // is no current pattern or it holds no voxel.
    bool LoadPattern(QD_Volume& pattern);
    // Both layers empty, or no pattern: false; else LoadPattern into pattern.
    bool Prepare(QD_Volume& pattern);

    LRV_Vec3i m_patternOffset{0, 0, 0};
};

class QD_CMD_Fractal : public QD_CMD_Base {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;
};

class QD_CMD_Texture : public QD_CMD_Base {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;
};

class QD_CMD_Mask : public QD_CMD_Base {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;
};

// maze, noise, rand, fractal, tex, mask.
extern const QD_CommandFamily kVoxelGeneratorCommands;
