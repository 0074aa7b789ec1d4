#pragma once

// The whole-model edits that keep the volume size and decide each cell from
// its own value or its neighbourhood: "zero", "full", "fill", "rev",
// "del_col", "flood", "dil", "ero" and "prim". Like every buffer edit they act
// on the selection layer when it holds voxels, else on the base layer, in one
// undoable step; each runs as a map program when GPU editing is on and it has
// one, else on the CPU, and both give the same cells.
//
// Axis modes (dil, ero), per axis: 2 both directions, 1 positive only, -1
// negative only, 0 none. Their text: empty for all axes both ways, else
// letters x, y, z each preceded by an optional "+" or "-" ("+y -x").

#include "editor/command_bases.h"

class QD_CMD_Clear : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;
};

class QD_CMD_Full : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_color = 0;
};

class QD_CMD_Fill : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_color = 0;
};

class QD_CMD_Reverse : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_color = 0;
};

class QD_CMD_RemoveByColor : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_color = 0;
};

// Fills the cavities no empty cell connected to the outside reaches; with
// colour index 0 it hollows the model out instead, keeping the voxels that
// touch outside air.
class QD_CMD_FloodFill : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_color = 0;
};

class QD_CMD_Dilation : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_color = 0;
    int m_axisModes[3] = {0, 0, 0};
};

class QD_CMD_Erosion : public QD_CMD_BufferEdit {
public:
    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_axisModes[3] = {0, 0, 0};
};

// A solid primitive inscribed in the volume; the layer's content is replaced.
class QD_CMD_Prim : public QD_CMD_BufferEdit {
public:
    enum Shape : int { kEllipsoid = 0, kCylinder = 1, kCone = 2, kPyramid = 3 };

    static const LRV_ClassInfo classInfo;
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }
    bool ParseArgs(const char* args) override;
    bool Apply(const QD_Volume& source, QD_Volume& destination) override;

    int m_color = 0;
    int m_shape = kEllipsoid;
};

// The axis-mode text of "dil" and "ero" into modes; false rejects it.
bool ParseAxisModes(const char* text, int modes[3]);
// The same, a rejection recorded on the command.
bool ReadAxisModes(QD_ICMD& command, const char* text, int modes[3]);

// Whether the cell centre (c + 0.5) of a volume of this size lies inside the
// primitive; the same arithmetic as the primitives' map programs.
bool InsidePrimitive(int shape, const LRV_Vec3i& cell, const LRV_Vec3i& size);
