#pragma once

// The common base of the plug-ins that write a model as a polygon mesh or a
// point set (PLY quads, point clouds, cubes, OBJ, marching cubes): options
// shared by all of them, read from each one's section of "config.txt", and
// the export matrix that every written vertex passes through together with
// the winding actually used.

#include "base/vec.h"
#include "editor/plugin.h"
#include "scene/transform.h"

#include <cstdint>
#include <string>
#include <string_view>

class QD_Palette;
struct QD_PaletteModel;

class LRV_TreeNode;
class QD_TextOutput;

struct QD_MeshOptions {
    float m_scale = 1.0f;                // uniform scale of the output
    int m_axisIndex[3] = {0, 1, 2};      // model axis feeding output axis i
    int m_axisSign[3] = {1, 1, 1};       // sign of that mapping
    int m_axisOffset[3] = {0, 0, 0};     // translation of the mapping; always zero
    int m_cw = 0;                        // nonzero reverses every face
    float m_margin = 0.0f;               // cube shrink fraction, 0..1
    float m_pivot[3] = {0.5f, 0.5f, 0.5f}; // pivot as a fraction of the model size, 0..1
    float m_tcOffset[2] = {0.5f, 0.5f};  // texture-coordinate offset (OBJ)
    float m_sampleOffset[3] = {0.0f, 0.0f, 0.0f}; // added to point-cloud positions
    int m_merge = 1;                     // nonzero merges OBJ faces into polygons

    // Keys in this order: "tc_offset" (one or two numbers), "sample_offset"
    // (one or three), "cw", "merge", "margin" (clamped to 0..1), "scale" (not
    // clamped), "pivot" (one or three, each clamped to 0..1), "axis". Absent
    // keys and texts that do not parse leave their option as it was; a nil
    // section changes nothing.
    void ReadOptions(const LRV_TreeNode& section);

    // The "axis" text, read without regard to case, left to right while fewer
    // than three axes are set: "-" and "+" set the pending sign, "x", "y" or
    // "z" sets the next output axis with the pending sign (which then returns
    // to +), anything else is skipped. So "x-zy" maps output x to model x,
    // output y to model -z and output z to model y; axes the text does not
    // reach keep their mapping.
    void ParseAxis(const std::string& text);
};

// What a writer's vertices stand for, which decides how the export transform
// (the axis mapping after the caller's transform) moves them. The transform
// places cells: cell c of the model lands on cell R c + t of the output,
// where the scene file puts it and the axis mapping carries it. Points of
// cells (the point cloud: a point at each cell's coordinates) go through it
// as they are. The surfaces of cells (quads, cubes, OBJ faces, marching
// cubes) turn with their cells, about the cells' centres, so that each
// surface stays around the cell it belongs to: a point p goes to
// R (p - h) + h + t, with h = (1/2, 1/2, 1/2). The rule is taken once, on the
// whole export transform, so a mirroring axis mapping keeps surfaces and
// points on the same cells.
enum class QD_MeshVertices { CellSurfaces, CellPoints };

// The transform whose turn is taken about the cells' centres instead of the
// origin: its translation gains h - R h, which for a signed permutation is 1
// on each axis whose row of R is negative and 0 on the others.
QD_Transform TurnedAboutCellCentres(const QD_Transform& t);

class QD_Plugin_Mesh : public QD_Plugin, public QD_MeshOptions {
public:
    QD_Transform m_exportTransform;  // axis mapping after the caller's transform
    float m_matrix[4][4] = {};       // row-major; applied to every vertex
    int m_flipWinding = 0;           // nonzero: faces are written reversed

    // The axis mapping of the options as a transform: rotation row i holds
    // m_axisSign[i] in column m_axisIndex[i], translation m_axisOffset.
    QD_Transform AxisTransform() const;

    // Sets m_exportTransform (the axis mapping applied after the caller's
    // transform, null counting as the identity; for cell surfaces turned
    // about the cells' centres), m_flipWinding (a mirroring result
    // exclusive-or m_cw) and m_matrix, so that a vertex v is written as
    // m_scale x (R (v - pivot) + t).
    void ComputeExportMatrix(const QD_Transform* transform, const float pivot[3],
                             QD_MeshVertices vertices = QD_MeshVertices::CellSurfaces);

    // The pivot point in model coordinates: the model size times m_pivot when
    // the options text starts with a nonzero integer, else the origin corner.
    void PivotPoint(const char* options, const LRV_Vec3i& size, float pivot[3]) const;

    // The pivot rule and ComputeExportMatrix for a model whose vertices are
    // written in coordinates that are model coordinates plus offset, the
    // transform taken for vertices of that kind.
    void PrepareExport(const char* options, const QD_PaletteModel& model, const QD_Transform* transform,
                       const LRV_Vec3f& offset = LRV_Vec3f(0.0f, 0.0f, 0.0f),
                       QD_MeshVertices vertices = QD_MeshVertices::CellSurfaces);

    // A position through m_matrix.
    LRV_Vec3f Apply(const LRV_Vec3f& v) const;

    bool Reversed() const { return m_flipWinding != 0; }

    // One vertex line "%g %g %g %d %d %d" (as printf writes it): the position
    // through m_matrix and the colour's r, g, b (see QD_PlyColourTexts).
    bool PrintVertex(QD_TextOutput& out, const LRV_Vec3f& v, std::string_view colourText) const;
};

// The end of a vertex line " r g b\n" for every colour index of a palette,
// made once for all the lines of an export.
class QD_PlyColourTexts {
public:
    explicit QD_PlyColourTexts(const QD_Palette& palette);
    std::string_view operator[](int index) const
    {
        return std::string_view(m_text[index & 255], m_size[index & 255]);
    }

private:
    char m_text[256][16];
    uint8_t m_size[256];
};

// The PLY header: "ply", "format ascii 1.0", with a title the line
// "comment : <title>", "comment : Quadrell @ Lorvane", the vertex element
// with x, y, z floats and red, green, blue bytes, then, unless faceCount is
// negative, the face element of integer index lists, and "end_header".
bool PrintPlyHeader(QD_TextOutput& out, long long vertexCount, long long faceCount, const char* title = nullptr);
