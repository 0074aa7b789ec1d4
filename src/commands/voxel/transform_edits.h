#pragma once

// The whole-model edits that move voxels: "flip", "loop", "scale", "x2",
// "xh", "shear", "rot", "rot90", "repeat", "mir" and "dia". Like every buffer
// edit they act on the selection layer when it holds voxels, else on the base
// layer. Most work on the bounding box B of the layer's voxels, so a selection
// is transformed about its own box; "scale", "repeat" and, on the selection
// layer, "x2", "xh" and "rot90" produce a block of a new size centred on B
// (FitSizeInBox), and the edit volume grows where the block does not fit.
//
// Each runs as a map program when GPU editing is on, else on the CPU; the
// CPU's scale samples at the low corner of a cell instead of its centre, so
// the two agree at whole factors only.
//
// "loop" merges: a loop following a loop on the same open model and layer
// becomes one history entry with the offsets added, and loops that cancel
// out leave no entry.

#include "editor/command_bases.h"

class QD_CMD_Flip : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool CountsTowardBackup() const override { return false; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_flipAxes[3] = {0, 0, 0};
};

class QD_CMD_Loop : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool CountsTowardBackup() const override { return false; }
    // Some offset, reduced by the edit size, is not 0.
    bool HasEffect() const override;
    bool TryMerge(const std::shared_ptr<LRV_Command>& newer) override;
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_offset[3] = {0, 0, 0};
    LRV_Vec3i m_editSize; // the edit size the offsets were reduced by; 0 until applied
};

class QD_CMD_Scale : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    float m_factors[3] = {0, 0, 0};
};

class QD_CMD_Scale2X : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;
};

class QD_CMD_ScaleHalf : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;
};

// Layer d along m_axis moves by d times the two amounts along the next two
// axes (in x, y, z order, wrapping).
class QD_CMD_Shear : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_axis = -1;
    float m_shear[2] = {0, 0};
};

// Turns the layer's box about its centre; the matrix is row-major.
class QD_CMD_Rotate : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    float m_rotation[9] = {};
};

class QD_CMD_Rot90 : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool CountsTowardBackup() const override { return false; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_axis = 0;
    int m_turns = 0;
};

// Tiles the layer's box over a block factor times its size; a negative
// factor mirrors every second tile along that axis.
class QD_CMD_Repeat : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    float m_factors[3] = {0, 0, 0};
};

// Mirrors the lower half of the volume onto the upper half along m_axis.
class QD_CMD_MirrorModel : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_axis = 0;
};

// Mirrors across the diagonal plane of the two axes after m_axis: the half
// where the first of them is not smaller than the second is kept.
class QD_CMD_DiagonalModel : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_axis = 2;
};

// The size of a block factor times size wide: floor(size * factor + 0.5),
// clamped to 1..256 before it becomes an integer.
int ScaledBlockSize(int size, float factor);
