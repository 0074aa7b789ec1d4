#pragma once

// Marching cubes (section "io_mc" of "config.txt"): a model as a smooth
// looking ASCII PLY triangle mesh. Every 2 x 2 x 2 block of cells of the
// model grid (with an empty border) is looked up in the case table by its
// occupancy; its polygons, with corners on the midpoints of the block's
// edges, are cut into triangles of one colour each (where the colours of a
// polygon's corners differ it is split at side midpoints and a centre
// point). Triangles share no vertices; a first pass counts the vertices for
// the header, a second writes them.

#include "io/mesh_plugin.h"

struct QD_Volume;

class QD_Plugin_MC : public QD_Plugin_Mesh {
public:
    static constexpr const char* kConfigSection = "io_mc";

    // False for a model without voxels (nothing is written), a mesh too large
    // for the file's counts, or when the file cannot be written. The file is
    // complete and closed when the call returns.
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;

    // Visits every block of the padded grid, z outermost, then y, then x.
    void March(const QD_Volume& grid);
    // The polygons of one block from its eight corner samples.
    void PolygoniseCell(const uint8_t samples[8]);

    float m_cellOrigin[3] = {0.0f, 0.0f, 0.0f}; // grid coordinates of the block
    bool m_counting = false;                     // counting pass: nothing is written
    long long m_vertexCount = 0;                 // vertices of the counting pass
    const LRV_RGBA8* m_palette = nullptr;        // 256 colours, writing pass

private:
    void EmitVertex(const LRV_Vec3f& p, int colour);
    void EmitTriangle(int colour, const LRV_Vec3f& a, const LRV_Vec3f& b, const LRV_Vec3f& c);
    void EmitQuad(int colour, const LRV_Vec3f& a, const LRV_Vec3f& b, const LRV_Vec3f& c, const LRV_Vec3f& d);
    void EmitQuadBestDiagonal(int colour, const LRV_Vec3f& q0, const LRV_Vec3f& q1, const LRV_Vec3f& q2,
                              const LRV_Vec3f& q3);
    // The triangle (q, a, b) in colour ka, or, when kb differs, the triangles
    // (q, a, m) in ka and (q, m, b) in kb with m the midpoint of a and b.
    void EmitFanSide(const LRV_Vec3f& q, const LRV_Vec3f& a, int ka, const LRV_Vec3f& b, int kb);
    // The colour-split fan of the sides of a ring around centre q; the last
    // side (back to the first vertex) only when closed.
    void EmitSplitFan(const LRV_Vec3f& q, const LRV_Vec3f* v, const int* k, int count, bool closed);
    void EmitTrianglePolygon(const LRV_Vec3f* v, const int* k);
    void EmitQuadPolygon(const LRV_Vec3f* v, const int* k);
    void EmitPentagon(const LRV_Vec3f* v, const int* k);
    void EmitHexagon(const LRV_Vec3f* v, const int* k);

    // The output file, open only inside ExportModel, which closes it before
    // it returns.
    QD_TextOutput* m_out = nullptr;
    long long m_written = 0;  // vertices of the writing pass
};
