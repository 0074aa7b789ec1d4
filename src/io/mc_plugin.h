#pragma once

// Marching cubes (section "io_mc" of "config.txt"): a model as a smooth
// looking ASCII PLY triangle mesh. Every 2 x 2 x 2 block of cells of the
// model grid (with an empty border) is looked up in the case table by its
// occupancy; its polygons, with corners on the midpoints of the block's
// edges, are cut into triangles of one colour each (where the colours of a
// polygon's corners differ it is split at side midpoints and a centre
// point). Triangles share their vertices: corners at the same position in the
// same colour are one vertex, numbered in the order the march first meets
// them.
//
// The march is cut into runs of layers of blocks, marched on several threads,
// each numbering the vertices it meets on its own; the runs are then joined
// in order (a vertex on the plane two runs share is the lower run's), which
// gives every vertex the number a single march would. The header gives the
// counts before any vertex, and the mesh (hundreds of bytes of text per voxel
// of a noisy model) is far larger than the model: as the runs march, their
// mesh goes block by block to a scratch file beside the export, and the file
// is written from there once the counts are known.

#include "io/mesh_plugin.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class LRV_ScratchFile;
struct QD_Volume;

class QD_Plugin_MC : public QD_Plugin_Mesh {
public:
    static constexpr const char* kConfigSection = "io_mc";

    // False for a model without voxels (nothing is written), a mesh too large
    // for the file's counts, or when the file (or the scratch file beside
    // it) cannot be written. The file is complete and closed when the call
    // returns.
    bool ExportModel(const char* path, const char* options, const QD_PaletteModel* model,
                     const QD_Transform* transform) override;

    long long m_vertexCount = 0;   // vertices of the last export
    long long m_triangleCount = 0; // and its triangles
    // The bytes of mesh a run gathers before they go to the scratch file
    // (small in tests, so that runs have many blocks).
    size_t m_blockBytes = size_t(1) << 17;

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
        // An order of keys (the number plays no part).
        bool operator<(const VertexSlot& o) const;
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
        // The vertices held, sorted by key.
        std::vector<VertexSlot> Sorted() const;

    private:
        std::vector<VertexSlot> m_slots;
        size_t m_count = 0;
    };

    // A piece of a run's mesh in the scratch file: the positions of its
    // vertices, then their colour indices, then its triangles (three run
    // numbers each).
    struct Block {
        int64_t at = 0;          // place in the scratch file
        int32_t firstVertex = 0; // run number of its first vertex
        int32_t vertices = 0, triangles = 0;
    };

    // What the march of the layers zBegin up to zEnd leaves. The vertices
    // on its lowest plane (all met in its first layer) and on its highest
    // one (met in its last) are kept, by key, until the run is joined to the
    // runs below and above: a vertex of the lowest plane that the run below
    // met too is that run's.
    struct Run {
        int zBegin = 0, zEnd = 0;
        std::vector<Block> blocks;
        long long vertices = 0, corners = 0; // vertices met, three corners per triangle
        int32_t firstLayerVertices = 0;      // the vertices met in the first layer
        bool tooLarge = false;
        bool marched = false;
        std::vector<VertexSlot> lowest, highest;
        // The lowest plane's vertices that are the run below's: (run number
        // here, run number there), by the first.
        std::vector<std::pair<int32_t, int32_t>> shared;
        // The vertices the run adds to the file and the file's number of
        // its first one.
        long long added = 0, firstNumber = 0;
    };

    // Marches runs on one thread. Every vertex of a block lies in the
    // block's box, so a block only meets again the vertices of its own row
    // of blocks, those on the plane it shares with the row before, and those
    // on the plane it shares with the layer below. The vertices are looked
    // up in tables of the current row, of the row before, and of the plane
    // between this layer and the one below (the top plane of that layer,
    // gathered as it was marched): small tables, which stay in the cache.
    // The march swaps them as it moves on. The tables and the block being
    // gathered are kept from run to run.
    class Marcher {
    public:
        // Marches the run's layers, putting its mesh aside block by block.
        void March(const QD_Volume& grid, Run& run, LRV_ScratchFile& scratch, size_t blockBytes);

    private:
        // The polygons of one block from its eight corner samples.
        void PolygoniseCell(const uint8_t samples[8]);
        // The run number of the vertex at p (block coordinates) in the
        // colour, added when new; -1 once the run has run out of numbers.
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
        // Puts the gathered vertices and triangles aside as the run's next
        // block.
        void PutAside(Run& run, LRV_ScratchFile& scratch);

        VertexTable m_row, m_rowBefore, m_top, m_topBelow;
        // While the run's first layer is marched: the vertices of its lowest
        // plane (none of them are found below).
        bool m_firstLayer = false;
        std::vector<VertexSlot> m_lowest;
        std::vector<LRV_Vec3f> m_positions;
        std::vector<uint8_t> m_colours;
        std::vector<int32_t> m_triangles;
        int32_t m_met = 0, m_blockFirst = 0; // vertices the run has met; the gathered block's first
        long long m_corners = 0;
        bool m_tooLarge = false;
        float m_cellOrigin[3] = {0.0f, 0.0f, 0.0f}; // grid coordinates of the block
    };

    // Visits every block of the padded grid, z outermost, then y, then x, a
    // run of layers at a time, joining each run to its neighbours as soon
    // as both are marched.
    void March(const QD_Volume& grid, LRV_ScratchFile& scratch);
    // Finds the vertices of run r's lowest plane that the run below met
    // too, and gives back the planes' lists.
    void Join(size_t r);
    // Numbers the vertices of every run for the file; false when the mesh
    // has more vertices or triangles than the file's counts hold.
    bool NumberVertices();
    // The file's number of the vertex of a run.
    int32_t FileNumber(size_t run, int32_t vertex) const;

    std::vector<Run> m_runs;
    std::mutex m_joining;
};
