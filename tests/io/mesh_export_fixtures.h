#pragma once

// Small models and option sets for the mesh exports, with the files they
// are expected to give kept under data/mesh_golden (named after the case).
// The cases reach every kind of number the writers print: lattice points,
// half and quarter points, pivots of odd sizes, mirrored axes, scales and
// margins whose results are not short decimals.

#include "io/mc_plugin.h"
#include "io/obj_plugin.h"
#include "io/ply_plugins.h"

#include "io_test_support.h"

#include <cmath>
#include <memory>
#include <random>

enum class MeshExportKind { Ply, Point, Cube, Obj, Mc };

struct MeshExportCase {
    const char* name;       // file title of the export and of its golden files
    MeshExportKind kind;
    const char* config;     // "config.txt" text read for the plug-in's section
    const char* options;    // the export's options text ("1" centres on the pivot)
    QD_PaletteModel (*model)();
};

// A sphere shell one voxel thick in a cube of side n, coloured by octant.
inline QD_PaletteModel GoldenShell(int n)
{
    std::vector<uint32_t> voxels;
    const float c = float(n - 1) * 0.5f, r = float(n) * 0.5f - 0.5f;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float dx = float(x) - c, dy = float(y) - c, dz = float(z) - c;
                const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
                if (d <= r && d > r - 1.5f)
                    voxels.push_back(PackVoxel(x, y, z, 1 + (x > c) + 2 * (y > c) + 4 * (z > c)));
            }
    return MakeRecord(LRV_Vec3i(n, n, n), voxels, "shell.vox");
}

inline QD_PaletteModel GoldenOneVoxel()
{
    return MakeModel(LRV_Vec3i(3, 3, 3), {{1, 1, 1, 6}}, "one.vox");
}

inline QD_PaletteModel GoldenPattern()
{
    QD_PaletteModel m = PatternRecord(LRV_Vec3i(5, 4, 3));
    m.name = "pattern.vox";
    return m;
}

inline QD_PaletteModel GoldenShell7() { return GoldenShell(7); }
inline QD_PaletteModel GoldenShell8() { return GoldenShell(8); }
// Slices of many faces and corners for the merged OBJ sweep.
inline QD_PaletteModel GoldenShell32() { return GoldenShell(32); }
// Enough lines of every kind that the writers format them in several parts.
inline QD_PaletteModel GoldenShell24() { return GoldenShell(24); }

// Noise of three colours with clumps and holes: slices whose outlines turn
// at every corner, faces of one colour beside faces of another, and open
// edges of the sweep that stay open across many rows.
inline QD_PaletteModel GoldenNoise()
{
    const LRV_Vec3i size(16, 13, 11);
    std::mt19937 rng(45);
    std::vector<uint32_t> voxels;
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x) {
                const uint32_t r = rng();
                const bool clump = ((x / 5 + y / 4 + z / 3) % 3) == 0;
                if (r % 8 < (clump ? 7u : 3u))
                    voxels.push_back(PackVoxel(x, y, z, 1 + int((r >> 8) % 3)));
            }
    return MakeRecord(size, voxels, "noise.vox");
}

// Two colours meeting in pentagon and triangle blocks, where the
// marching-cubes writer splits polygons at centroids and midpoints.
inline QD_PaletteModel GoldenMixed()
{
    return MakeModel(LRV_Vec3i(3, 3, 4),
                     {{0, 1, 2, 1}, {0, 1, 3, 2}, {1, 1, 3, 1}, {1, 2, 3, 1}, {2, 0, 0, 3}, {1, 0, 0, 2}, {2, 1, 1, 4}},
                     "mixed.vox");
}

inline const std::vector<MeshExportCase>& MeshExportCases()
{
    static const std::vector<MeshExportCase> cases = {
        {"ply_pattern", MeshExportKind::Ply, "", "0", GoldenPattern},
        {"ply_shell_centred", MeshExportKind::Ply, "", "1", GoldenShell7},
        {"ply_scaled_mirrored", MeshExportKind::Ply, "io_ply : { scale : '0.3' axis : 'x-zy' cw : '1' }", "1",
         GoldenPattern},
        {"ply_pivot_far", MeshExportKind::Ply, "io_ply : { pivot : '0.25 1 0.7' scale : '1024' }", "1", GoldenShell8},
        {"ply_shell_parts", MeshExportKind::Ply, "", "1", GoldenShell24},
        {"pcl_shell_parts", MeshExportKind::Point, "", "0", GoldenShell24},
        {"cube_shell_parts", MeshExportKind::Cube, "io_cube : { margin : '0.25' }", "1", GoldenShell24},
        {"pcl_shell", MeshExportKind::Point, "io_point : { sample_offset : '0.5 0.25 -0.125' }", "1", GoldenShell7},
        {"pcl_thirds", MeshExportKind::Point, "io_point : { sample_offset : '0.333333' scale : '3.7' }", "0",
         GoldenPattern},
        {"cube_margin", MeshExportKind::Cube, "io_cube : { margin : '0.1' }", "1", GoldenPattern},
        {"cube_plain", MeshExportKind::Cube, "", "0", GoldenOneVoxel},
        {"obj_merged", MeshExportKind::Obj, "", "1", GoldenShell7},
        {"obj_merged_large", MeshExportKind::Obj, "", "1", GoldenShell32},
        {"obj_merged_noise", MeshExportKind::Obj, "", "0", GoldenNoise},
        {"obj_unmerged", MeshExportKind::Obj, "io_obj : { merge : '0' tc_offset : '0.5 0.5' }", "0", GoldenPattern},
        {"obj_scaled", MeshExportKind::Obj, "io_obj : { scale : '0.1' axis : '-yxz' tc_offset : '0.3 0.7' }", "1",
         GoldenMixed},
        {"mc_one", MeshExportKind::Mc, "", "0", GoldenOneVoxel},
        {"mc_shell", MeshExportKind::Mc, "", "1", GoldenShell8},
        {"mc_mixed", MeshExportKind::Mc, "", "1", GoldenMixed},
        {"mc_pattern_cw", MeshExportKind::Mc, "io_mc : { cw : '1' scale : '0.7' }", "0", GoldenPattern},
    };
    return cases;
}

inline const char* MeshExportExtension(MeshExportKind kind)
{
    return kind == MeshExportKind::Obj ? "obj" : "ply";
}

inline const char* MeshExportSection(MeshExportKind kind)
{
    switch (kind) {
    case MeshExportKind::Ply: return "io_ply";
    case MeshExportKind::Point: return "io_point";
    case MeshExportKind::Cube: return "io_cube";
    case MeshExportKind::Obj: return "io_obj";
    default: return "io_mc";
    }
}

// Exports the case's model to path with a fresh plug-in of its kind, its
// options read from the case's configuration text. mcBlockBytes, when not
// zero, is the marching-cubes writer's block size.
inline bool ExportMeshCase(const MeshExportCase& c, const std::string& path, size_t mcBlockBytes = 0)
{
    std::unique_ptr<QD_Plugin_Mesh> plugin;
    switch (c.kind) {
    case MeshExportKind::Ply: plugin = std::make_unique<QD_Plugin_PLY>(); break;
    case MeshExportKind::Point: plugin = std::make_unique<QD_Plugin_PCL>(); break;
    case MeshExportKind::Cube: plugin = std::make_unique<QD_Plugin_Cube>(); break;
    case MeshExportKind::Obj: plugin = std::make_unique<QD_Plugin_OBJ>(); break;
    case MeshExportKind::Mc: {
        auto mc = std::make_unique<QD_Plugin_MC>();
        if (mcBlockBytes != 0)
            mc->m_blockBytes = mcBlockBytes;
        plugin = std::move(mc);
        break;
    }
    }
    if (c.config[0] != 0) {
        TestConfig config(c.config, MeshExportSection(c.kind));
        plugin->ReadOptions(config.section.node);
    }
    const QD_PaletteModel m = c.model();
    return plugin->ExportModel(path.c_str(), c.options, &m, nullptr);
}
