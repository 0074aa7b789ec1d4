#pragma once

// Marching cubes (section "io_mc" of "config.txt"): a model as a smooth
// looking ASCII PLY triangle mesh. Every 2 x 2 x 2 block of cells of the
// model grid (with an empty border) is looked up in the case table by its
// occupancy; its polygons, with corners on the midpoints of the block's
// edges, are cut into triangles of one colour each (where the colours of a
// polygon's corners differ it is split at side midpoints and a centre
// point). Triangles share their vertices: corners at the same position in the
// same colour are one vertex, numbered in the order the march first meets
// them. One march gathers the mesh; the file is written from it.
//
// The march is cut into runs of layers of blocks, marched on several threads,
// each numbering the vertices it meets on its own; the runs are then joined
// in order (a vertex on the plane two runs share is the lower run's), which
// gives every vertex the number a single march would.

#include "io/mesh_plugin.h"

#include <cstdint>
#include <vector>

struct QD_Volume;

class QD_Plugin_MC : public QD_Plugin_Mesh {
public:
    static constexpr const char* kConfigSection = "io_mc";

    // False for a model without voxels (nothing is written), a mesh too large
    // for the file's counts, or when the file cannot be written. The file is
    // complete and closed when the call returns.
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;

    // Visits every block of the padded grid, z outermost, then y, then x,
    // gathering the mesh of its triangles (a run of layers at a time).
    void March(const QD_Volume& grid);

    long long m_vertexCount = 0;   // vertices of the last export
    long long m_triangleCount = 0; // and its triangles

private:
    // A vertex in a table that finds vertices again: its position's bits,
    // its colour, and its number (-1 for an empty slot).
    struct VertexSlot {
        uint32_t bits[3] = {0, 0, 0};
        int32_t index = -1;
        uint8_t colour = 0;

        // The key of a position (by its bits) and a colour, without a number.
        static VertexSlot Key(const LRV_Vec3f& at, int colour);
        size_t Hash() const;
        bool Matches(const VertexSlot& o) const
        {
            return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2] && colour == o.colour;
        }
    };

    // An open-address table of vertices.
    class VertexTable {
    public:
        // The number of the vertex matching key, or -1.
        int32_t Find(const VertexSlot& key) const;
        // Adds key, which Find does not hold; false when the table cannot grow.
        bool Insert(const VertexSlot& key);
        // Empties the table, keeping its room.
        void Clear();

    private:
        std::vector<VertexSlot> m_slots;
        size_t m_count = 0;
    };

    // The mesh of the layers of blocks zBegin up to zEnd: vertex positions in
    // grid coordinates and their colour indices, and three vertex numbers
    // (of this run) per triangle. A layer of blocks only meets the vertices
    // of its own layer and those on the plane it shares with the layer below,
    // so the vertices are looked up in a table of the current layer and one
    // of the layer below (small enough to stay in cache); the march swaps
    // them as it moves up. The table of the run's last layer is kept for the
    // run above to find the vertices of their shared plane in.
    class Run {
    public:
        void March(const QD_Volume& grid, int zBegin, int zEnd);

        int m_zBegin = 0;
        std::vector<LRV_Vec3f> m_positions;
        std::vector<uint8_t> m_colours;
        std::vector<int32_t> m_triangles;
        VertexTable m_layer, m_layerBelow;
        bool m_tooLarge = false;
        // For each vertex, its place among the vertices this run adds to
        // the file, or -2 - i for the vertex i of the run below; the number
        // of vertices the run adds and the file's number of its first one.
        std::vector<int32_t> m_number;
        long long m_added = 0, m_firstNumber = 0;

    private:
        // The polygons of one block from its eight corner samples.
        void PolygoniseCell(const uint8_t samples[8]);
        // The number of the vertex at p (block coordinates) in the colour,
        // added when new; -1 once the mesh has run out of vertex numbers.
        int32_t VertexIndex(const LRV_Vec3f& p, int colour);
        void EmitTriangle(int colour, const LRV_Vec3f& a, const LRV_Vec3f& b, const LRV_Vec3f& c);
        void EmitQuad(int colour, const LRV_Vec3f& a, const LRV_Vec3f& b, const LRV_Vec3f& c, const LRV_Vec3f& d);
        void EmitQuadBestDiagonal(int colour, const LRV_Vec3f& q0, const LRV_Vec3f& q1, const LRV_Vec3f& q2,
                                  const LRV_Vec3f& q3);
        // The triangle (q, a, b) in colour ka, or, when kb differs, the
        // triangles (q, a, m) in ka and (q, m, b) in kb with m the midpoint
        // of a and b.
        void EmitFanSide(const LRV_Vec3f& q, const LRV_Vec3f& a, int ka, const LRV_Vec3f& b, int kb);
        // The colour-split fan of the sides of a ring around centre q; the
        // last side (back to the first vertex) only when closed.
        void EmitSplitFan(const LRV_Vec3f& q, const LRV_Vec3f* v, const int* k, int count, bool closed);
        void EmitTrianglePolygon(const LRV_Vec3f* v, const int* k);
        void EmitQuadPolygon(const LRV_Vec3f* v, const int* k);
        void EmitPentagon(const LRV_Vec3f* v, const int* k);
        void EmitHexagon(const LRV_Vec3f* v, const int* k);

        float m_cellOrigin[3] = {0.0f, 0.0f, 0.0f}; // grid coordinates of the block
    };

    // Numbers the vertices of every run for the file (see Run); false when
    // the mesh has more vertices or triangles than the file's counts hold.
    bool NumberVertices();
    // The file's number of the vertex of a run.
    int32_t FileNumber(size_t run, int32_t vertex) const;

    std::vector<Run> m_runs;
};
