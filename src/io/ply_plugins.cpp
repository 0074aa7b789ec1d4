/*
 * Writes voxel models as PLY text in three shapes: exposed faces, points and separate cubes. Each
 * export refuses an empty model, hands options and transform to PrepareExport, then prints a
 * header with the counts, the vertices and, except for points, the quads. Quads name vertices by
 * position in the file, so the vertex order and the number arithmetic must agree. The lists are
 * printed in parts, each into the text output its callback is given.
 */
#include "io/ply_plugins.h"

#include "io/export_file.h"
#include "io/text_output.h"
#include "scene/exposed_faces.h"
#include "scene/palette_model.h"

#include <utility>

namespace {

// Prints one quad "4 a b c d" from its first vertex number, reversed when asked.
bool PrintQuad(QD_TextOutput& out, long long a, long long b, long long c, long long d, bool reversed)
{
    // Swapping the outer and the inner pair turns 0 1 2 3 into 3 2 1 0, which flips the side the
    // quad faces.
    if (reversed) {
        std::swap(a, d);
        std::swap(b, c);
    }
    out.Text("4 ").Integer(a).Char(' ').Integer(b).Char(' ').Integer(c).Char(' ').Integer(d).Char('\n');
    return out.Ok();
}

} // namespace

bool QD_Plugin_PLY::ExportModel(const char* path, const char* options, const QD_PaletteModel* m,
                                const QD_Transform* transform)
{
    if (!path || !m || m->model.voxels.count == 0)
        return false;
    // The corners are listed piece by piece as they are written, not held.
    const QD_ExposedFaces faces(m->model.size, m->model.voxels);
    // Options and transform go in only here, so this must come before the first PrintVertex or
    // Reversed, neither of which is given them.
    PrepareExport(options, *m, transform);
    const QD_PlyColourTexts colours(m->palette);

    return WriteExportFile(path, [&](FILE* file) {
        QD_TextOutput out(file);
        // Faces share no corners: a lone voxel has 6 exposed faces and so gives 24 vertices and 6
        // quads. The header needs both counts before any corner is listed.
        const long long vertexCount = 4 * faces.Total();
        PrintPlyHeader(out, vertexCount, vertexCount / 4);
        out.WriteParts(faces.Pieces(), [&](QD_TextOutput& text, size_t begin, size_t end) {
            for (size_t piece = begin; piece < end; ++piece)
                faces.Corners(piece, [&](const QD_FaceCorner& c) {
                    PrintVertex(text, LRV_Vec3f(float(c.x), float(c.y), float(c.z)), colours[c.colour]);
                });
        }, 1);
        // Quad f is simply the four vertices from 4 * f on, so quad 2 is 8 9 10 11. That holds
        // only while the pieces above print each face's four corners together.
        out.WriteParts(size_t(vertexCount / 4), [&](QD_TextOutput& text, size_t begin, size_t end) {
            for (long long f = (long long)begin; f < (long long)end; ++f)
                PrintQuad(text, 4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 3, Reversed());
        });
        return out.Finish();
    });
}

bool QD_Plugin_PCL::ExportModel(const char* path, const char* options, const QD_PaletteModel* m,
                                const QD_Transform* transform)
{
    if (!path || !m || m->model.voxels.count == 0)
        return false;
    PrepareExport(options, *m, transform, LRV_Vec3f(0.0f, 0.0f, 0.0f), QD_MeshVertices::CellPoints);
    const QD_PlyColourTexts colours(m->palette);

    return WriteExportFile(path, [&](FILE* file) {
        QD_TextOutput out(file);
        // Points have no faces, so -1 stands where the other writers pass a face count.
        PrintPlyHeader(out, m->model.voxels.count, -1);
        out.WriteParts(size_t(m->model.voxels.count), [&](QD_TextOutput& text, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const uint32_t v = m->model.voxels[int(i)];
                // The offset member places the point relative to the cell's low corner; the cube
                // writer below uses the fixed centre, 0.5, instead.
                const LRV_Vec3f p(float(VoxelX(v)) + m_sampleOffset[0], float(VoxelY(v)) + m_sampleOffset[1],
                                  float(VoxelZ(v)) + m_sampleOffset[2]);
                PrintVertex(text, p, colours[VoxelColour(v)]);
            }
        });
        return out.Finish();
    });
}

bool QD_Plugin_Cube::ExportModel(const char* path, const char* options, const QD_PaletteModel* m,
                                 const QD_Transform* transform)
{
    if (!path || !m || m->model.voxels.count == 0)
        return false;
    PrepareExport(options, *m, transform);

    // Faces -x, +x, -y, +y, -z, +z, counter-clockwise seen from outside.
    static const int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    // The margin shrinks each cube about its centre: with 0.2 the edge is 0.8, and a voxel at x =
    // 3 spans 3.1 to 3.9.
    const float extent = 1.0f - m_margin;
    const QD_PlyColourTexts colours(m->palette);
    return WriteExportFile(path, [&](FILE* file) {
        QD_TextOutput out(file);
        const long long n = m->model.voxels.count;
        PrintPlyHeader(out, 8 * n, 6 * n);
        // Parts of about the same number of lines as the other writers'.
        const size_t cubesPerPart = QD_TextOutput::kItemsPerPart / 8;
        out.WriteParts(size_t(n), [&](QD_TextOutput& text, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                const uint32_t v = m->model.voxels[int(i)];
                const float x = float(VoxelX(v)) + 0.5f, y = float(VoxelY(v)) + 0.5f, z = float(VoxelZ(v)) + 0.5f;
                const std::string_view colour = colours[VoxelColour(v)];
                for (int k = 0; k < 8; ++k) {
                    // Bits 0, 1 and 2 of k choose the high side in x, y and z, so corner 5 is high
                    // in x and z and low in y. kFaces relies on this numbering: its -x face lists
                    // the even corners.
                    const float cx = float(k & 1) - 0.5f, cy = float((k >> 1) & 1) - 0.5f, cz = float((k >> 2) & 1) - 0.5f;
                    PrintVertex(text, LRV_Vec3f(x + cx * extent, y + cy * extent, z + cz * extent), colour);
                }
            }
        }, cubesPerPart);
        // Cube i owns the eight vertices from 8 * i on, in voxel order as printed above; for i = 2
        // the -x face is 16 20 22 18 when not reversed.
        out.WriteParts(size_t(n), [&](QD_TextOutput& text, size_t begin, size_t end) {
            for (long long i = (long long)begin; i < (long long)end; ++i)
                for (const auto& f : kFaces)
                    PrintQuad(text, 8 * i + f[0], 8 * i + f[1], 8 * i + f[2], 8 * i + f[3], Reversed());
        }, cubesPerPart);
        return out.Finish();
    });
}
