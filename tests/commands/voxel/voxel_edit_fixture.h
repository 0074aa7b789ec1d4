#pragma once

// A fresh environment with the voxel command families that run without GL
// registered (edits, selection and clipboard, generators) and one model open
// for editing, built from a list of coloured cells. Lines run through the
// environment's console entry, as typed. VoxelEditSession is the environment
// part, shared by the CPU fixture and the GL fixtures.

#include "commands/voxel/generators.h"
#include "commands/voxel/selection_commands.h"
#include "commands/voxel/voxel_edit_commands.h"
#include "editor/editor_fixture.h"
#include "scene/palette.h"
#include "scene/volume.h"
#include "test_files.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <tuple>
#include <vector>

struct Voxel {
    int x, y, z, colour;
    friend bool operator==(const Voxel&, const Voxel&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Voxel& v)
{
    return out << "(" << v.x << " " << v.y << " " << v.z << ": " << v.colour << ")";
}

// The set cells of a volume, x fastest.
inline std::vector<Voxel> VoxelsOf(const QD_Volume& v)
{
    std::vector<Voxel> out;
    for (int z = 0; z < v.size[2]; ++z)
        for (int y = 0; y < v.size[1]; ++y)
            for (int x = 0; x < v.size[0]; ++x)
                if (int c = v.At(x, y, z))
                    out.push_back({x, y, z, c});
    return out;
}

// In the order VoxelsOf lists them.
inline std::vector<Voxel> Sorted(std::vector<Voxel> v)
{
    std::sort(v.begin(), v.end(), [](const Voxel& a, const Voxel& b) {
        return std::tie(a.z, a.y, a.x) < std::tie(b.z, b.y, b.x);
    });
    return v;
}

// Every cell for which the rule gives a colour other than 0.
inline std::vector<Voxel> VoxelsWhere(LRV_Vec3i size, const std::function<int(int, int, int)>& rule)
{
    std::vector<Voxel> out;
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x)
                if (int c = rule(x, y, z))
                    out.push_back({x, y, z, c});
    return out;
}

// The number of set cells.
inline int CountSet(const QD_Volume& v)
{
    return int(std::count_if(v.cells.begin(), v.cells.begin() + v.size[0] * v.size[1] * v.size[2],
                             [](uint8_t c) { return c != 0; }));
}

// Opens a scene of one model made of the voxels (the placement its node's
// transform) for editing; returns the model's transform node.
inline std::shared_ptr<QD_XformNode> OpenModelIn(QD_Env& env, LRV_Vec3i size, const std::vector<Voxel>& voxels,
                                                 QD_Transform placement = {})
{
    auto model = std::make_shared<QD_ShapeModel>(size);
    for (const Voxel& v : voxels)
        model->voxels.Push(PackVoxel(v.x, v.y, v.z, v.colour));
    auto shape = MakeShape(model, placement);
    auto scene = MakeScene({shape});
    scene->palette = std::make_shared<QD_Palette>();
    env.m_document.SetScene(scene);
    env.m_history.Clear();
    env.m_document.SetPath({env.m_document.m_path[0], shape});
    return shape;
}

class VoxelEditSession {
public:
    VoxelEditSession()
    {
        g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
        g_editorGlobals.m_gpuEdit = 0;
        env = std::make_unique<QD_Env>();
        env->InstallHistoryCallbacks();
        RegisterConsoleCommands(*env, {kVoxelEditCommands, kVoxelSelectionCommands, kVoxelGeneratorCommands});
    }
    ~VoxelEditSession()
    {
        env.reset();
        g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
    }

    void OpenModel(LRV_Vec3i size, const std::vector<Voxel>& voxels, QD_Transform placement = {})
    {
        shape = OpenModelIn(*env, size, voxels, placement);
        ASSERT_TRUE(Doc().IsShapeOpen());
    }

    // Every cell of the size in one colour.
    void OpenFull(LRV_Vec3i size, int colour)
    {
        OpenModel(size, VoxelsWhere(size, [colour](int, int, int) { return colour; }));
    }

    // Moves the listed cells of the base layer into the selection layer.
    void Select(const std::vector<Voxel>& cells)
    {
        QD_Volume mask(Editor().m_size);
        for (const Voxel& v : cells)
            mask.Set(LRV_Vec3i(v.x, v.y, v.z), 255);
        Editor().SelectVoxels(mask);
    }

    bool RunLine(const std::string& line) { return env->RunCommandText(line, ""); }

    QD_SceneDocument& Doc() { return env->m_document; }
    QD_ModelEditor& Editor() { return env->m_modelEditor; }
    const QD_Volume& Base() { return Editor().m_base; }
    const QD_Volume& Selection() { return Editor().m_selection; }
    size_t UndoCount() const { return env->m_history.undo.size(); }

    std::unique_ptr<QD_Env> env;
    std::shared_ptr<QD_XformNode> shape;
};

class VoxelEditTest : public testing::Test, public VoxelEditSession {};
