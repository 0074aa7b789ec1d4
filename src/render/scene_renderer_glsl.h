#pragma once

// The scene renderer's programs and the GLSL texts they are made of. Every
// vertex stage places a model's vertex by its instance (g_rot, g_origin);
// faces come from the face buffers (a_face with the direction's g_plane,
// g_axisP and g_axisQ; g_face < 0 takes gl_Vertex as it stands). The plain
// faces' and the cells' fragment stages run once per sample and need
// GL_ARB_sample_shading; the others need GLSL 1.30.

#include <cstdint>

enum class QD_SceneProgram : uint8_t {
    kFace,          // faces: palette colour, light, grid, fade
    kInfoPick,      // node numbers, depth and colour index
    kVoxelPick,     // world position and face code (also of plain faces)
    kPlainFace,     // plain faces: each sample coloured from the cell under it
    kPlainInfoPick, // the node pick of plain faces (the colour from the cells)
    kCell,          // a model's box, each sample casting its ray through the cells
    kCellInfoPick,
    kCellVoxelPick,
};
constexpr int kScenePrograms = 8;

// The pieces of a program's two stages, each list ended by a null pointer.
struct QD_SceneProgramText {
    const char* const* vertex;
    const char* const* fragment;
};
QD_SceneProgramText QD_SceneProgramTextOf(QD_SceneProgram program);
