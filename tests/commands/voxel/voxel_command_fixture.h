#pragma once

// A fresh environment with this folder's console families registered and one
// model open for editing, built from coloured cells. Lines run through the
// environment's console entry, as typed.

#include "commands/voxel/generators.h"
#include "commands/voxel/selection_commands.h"
#include "editor/editor_fixture.h"
#include "scene/palette.h"
#include "scene/volume.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

struct Cell {
    int x, y, z, colour;
    friend bool operator==(const Cell&, const Cell&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Cell& c)
{
    return out << "(" << c.x << " " << c.y << " " << c.z << ": " << c.colour << ")";
}

// The set cells of a volume, x fastest.
inline std::vector<Cell> CellsOf(const QD_Volume& v)
{
    std::vector<Cell> out;
    for (int z = 0; z < v.size[2]; ++z)
        for (int y = 0; y < v.size[1]; ++y)
            for (int x = 0; x < v.size[0]; ++x)
                if (int c = v.At(x, y, z))
                    out.push_back({x, y, z, c});
    return out;
}

inline std::vector<Cell> InCellOrder(std::vector<Cell> v)
{
    std::sort(v.begin(), v.end(),
              [](const Cell& a, const Cell& b) { return std::tie(a.z, a.y, a.x) < std::tie(b.z, b.y, b.x); });
    return v;
}

inline int CountSet(const QD_Volume& v)
{
    return int(std::count_if(v.cells.begin(), v.cells.begin() + v.size[0] * v.size[1] * v.size[2],
                             [](uint8_t c) { return c != 0; }));
}

// Opens a scene of one model made of the cells (the placement its node's
// transform) for editing; returns the model's transform node.
inline std::shared_ptr<QD_XformNode> OpenModelIn(QD_Env& env, LRV_Vec3i size, const std::vector<Cell>& cells,
                                                 QD_Transform placement = {})
{
    auto model = std::make_shared<QD_ShapeModel>(size);
    for (const Cell& c : cells)
        model->voxels.Push(PackVoxel(c.x, c.y, c.z, c.colour));
    auto shape = MakeShape(model, placement);
    auto scene = MakeScene({shape});
    scene->palette = std::make_shared<QD_Palette>();
    env.m_document.SetScene(scene);
    env.m_history.Clear();
    env.m_document.SetPath({env.m_document.m_path[0], shape});
    return shape;
}

class VoxelCommandTest : public EditorTest {
protected:
    VoxelCommandTest() { RegisterConsoleCommands(*env, {kVoxelSelectionCommands, kVoxelGeneratorCommands}); }

    void OpenModel(LRV_Vec3i size, const std::vector<Cell>& cells, QD_Transform placement = {})
    {
        shape = OpenModelIn(*env, size, cells, placement);
        ASSERT_TRUE(Doc().IsShapeOpen());
    }

    // Every cell of the size with one colour.
    void OpenFull(LRV_Vec3i size, int colour)
    {
        std::vector<Cell> cells;
        for (int z = 0; z < size[2]; ++z)
            for (int y = 0; y < size[1]; ++y)
                for (int x = 0; x < size[0]; ++x)
                    cells.push_back({x, y, z, colour});
        OpenModel(size, cells);
    }

    // Moves the listed cells of the base layer into the selection layer.
    void Select(const std::vector<Cell>& cells)
    {
        QD_Volume mask(Editor().m_size);
        for (const Cell& c : cells)
            mask.Set(LRV_Vec3i(c.x, c.y, c.z), 255);
        Editor().SelectVoxels(mask);
    }

    bool Run(const std::string& line) { return env->RunCommandText(line, ""); }

    const QD_Volume& Base() { return Editor().m_base; }
    const QD_Volume& Selection() { return Editor().m_selection; }
    size_t UndoCount() const { return env->m_history.undo.size(); }

    std::shared_ptr<QD_XformNode> shape;
};
