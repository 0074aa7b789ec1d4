#pragma once

// Wavefront OBJ, both ways (section "io_obj" of "config.txt").
//
// Import voxelises the polygons of a mesh into the model's current size:
// the mesh is fitted into the box from 0.5 to size - 0.5 (uniform scale),
// every covered cell becomes a voxel of colour 0, and the result is centred
// in x and y and stood on z = 0. The palette and name stay.
//
// Export writes three files with one title: the mesh of the visible faces
// (<title>.obj), a material file naming the palette texture (<title>.mtl)
// and that texture, the palette as a 256 by 1 PNG (<title>.png). Every face
// takes its colour through one texture coordinate per used colour index.

#include "io/mesh_plugin.h"

#include <string>
#include <vector>

class LRV_ObjMesh;
class QD_Model;

class QD_Plugin_OBJ : public QD_Plugin_Mesh {
public:
    static constexpr const char* kConfigSection = "io_obj";

    // Ignores the options text. False when the mesh cannot be loaded or has
    // coordinates that are not finite numbers.
    bool ImportModel(const char* path, const char* options, QD_PaletteModel* out) override;
    // False for a model without voxels (nothing is written) or when any of
    // the three files cannot be written (those written before stay).
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;
    // The mesh, the material file and its picture (ObjExportNames).
    std::vector<std::string> ExportFiles(const std::string& path) const override;

    // The import after loading: undoes the axis mapping, fits the mesh into
    // the model's size (the mesh is changed), replaces the voxel list.
    // False, with an error line and the model untouched, for coordinates that
    // are not finite.
    bool VoxelizeMesh(LRV_ObjMesh& mesh, QD_Model& model) const;
};

// The OBJ file name of an export: the path, with ".obj" appended unless it
// already has that extension in any case.
std::string ObjFileName(const std::string& path);
// The names of an export to path: the OBJ file, and beside it the material
// file and its picture, both named by the title as the OBJ and MTL lines
// hold it (NameForTextLine of the OBJ file's title).
struct QD_ObjExportNames {
    std::string obj, title, mtl, png;
};
QD_ObjExportNames ObjExportNames(const std::string& path);
// The path with its extension (when it has one) replaced by ext.
std::string WithFileExtension(const std::string& path, const std::string& ext);
