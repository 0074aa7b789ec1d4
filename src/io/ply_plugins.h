#pragma once

// The plain ASCII PLY writers: one quad per exposed voxel face
// (QD_Plugin_PLY, section "io_ply"), one point per voxel (QD_Plugin_PCL,
// "io_point") and one closed, optionally shrunken cube per voxel
// (QD_Plugin_Cube, "io_cube"). Vertices carry the voxel's palette colour.

#include "io/mesh_plugin.h"

class QD_Plugin_PLY : public QD_Plugin_Mesh {
public:
    static constexpr const char* kConfigSection = "io_ply";
    // False for a model without voxels (nothing is written) or when the file
    // cannot be written.
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;
};

class QD_Plugin_PCL : public QD_Plugin_Mesh {
public:
    static constexpr const char* kConfigSection = "io_point";
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;
};

class QD_Plugin_Cube : public QD_Plugin_Mesh {
public:
    static constexpr const char* kConfigSection = "io_cube";
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;
};
