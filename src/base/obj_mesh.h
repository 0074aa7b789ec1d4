#pragma once

// The geometry of a Wavefront OBJ file: vertex positions and polygonal faces.
// Texture coordinates, normals, groups, objects, smoothing groups and
// materials are skipped.

#include "base/array.h"
#include "base/vec.h"

#include <array>

class LRV_ObjMesh {
public:
    LRV_Array<LRV_Vec<3, float>> vertices;
    // Zero-based vertex indices of all faces, face after face.
    LRV_Array<int> indices;
    // Face k uses indices[faceStarts[k]] up to indices[faceStarts[k + 1]]; the
    // last entry is the total number of indices.
    LRV_Array<int> faceStarts;

    // Reads and parses the file. On failure the mesh is empty and false returns.
    bool Load(const char* path);

    // The same from a NUL-terminated text (Load reads the file into one).
    bool LoadFromText(const char* text);

    // Scales the vertices uniformly by the smallest ratio of target extent to
    // mesh extent (extents floored at 1e-6) and moves them to the target's
    // minimum corner. target and the result are {min x, y, z, max x, y, z}; an
    // empty mesh gives {0, 0, 0, -1, -1, -1} and stays as it is.
    std::array<float, 6> FitToBox(const float target[6]);

    int FaceCount() const { return faceStarts.count > 0 ? faceStarts.count - 1 : 0; }

private:
    void Clear();
};
