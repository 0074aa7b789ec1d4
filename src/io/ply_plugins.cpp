#include "io/ply_plugins.h"

#include "io/export_file.h"
#include "io/palette_image.h"
#include "io/text_output.h"
#include "scene/model_convert.h"
#include "scene/palette_model.h"

#include <utility>

namespace {

// Prints one quad "4 a b c d" from its first vertex number, reversed when asked.
bool PrintQuad(QD_TextOutput& out, long long a, long long b, long long c, long long d, bool reversed)
{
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
    LRV_Array<QD_FaceCorner> corners;
    int counts[7];
    CountExposedFaces(m->model.size, m->model.voxels, corners, counts);
    PrepareExport(options, *m, transform);

    return WriteExportFile(path, [&](FILE* file) {
        QD_TextOutput out(file);
        const long long vertexCount = corners.count;
        PrintPlyHeader(out, vertexCount, vertexCount / 4);
        for (int i = 0; i < corners.count && out.Ok(); ++i) {
            const QD_FaceCorner& c = corners[i];
            PrintVertex(out, LRV_Vec3f(float(c.x), float(c.y), float(c.z)), PaletteColour(m->palette, c.colour));
        }
        for (long long f = 0; f < vertexCount / 4 && out.Ok(); ++f)
            PrintQuad(out, 4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 3, Reversed());
        return out.Finish();
    });
}

bool QD_Plugin_PCL::ExportModel(const char* path, const char* options, const QD_PaletteModel* m,
                                const QD_Transform* transform)
{
    if (!path || !m || m->model.voxels.count == 0)
        return false;
    PrepareExport(options, *m, transform);

    return WriteExportFile(path, [&](FILE* file) {
        QD_TextOutput out(file);
        PrintPlyHeader(out, m->model.voxels.count, -1);
        for (uint32_t v : m->model.voxels) {
            const LRV_Vec3f p(float(VoxelX(v)) + m_sampleOffset[0], float(VoxelY(v)) + m_sampleOffset[1],
                              float(VoxelZ(v)) + m_sampleOffset[2]);
            if (!PrintVertex(out, p, PaletteColour(m->palette, VoxelColour(v))))
                break;
        }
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
    const float extent = 1.0f - m_margin;
    return WriteExportFile(path, [&](FILE* file) {
        QD_TextOutput out(file);
        const long long n = m->model.voxels.count;
        PrintPlyHeader(out, 8 * n, 6 * n);
        for (uint32_t v : m->model.voxels) {
            const float x = float(VoxelX(v)) + 0.5f, y = float(VoxelY(v)) + 0.5f, z = float(VoxelZ(v)) + 0.5f;
            const LRV_RGBA8 colour = PaletteColour(m->palette, VoxelColour(v));
            for (int k = 0; k < 8 && out.Ok(); ++k) {
                const float cx = float(k & 1) - 0.5f, cy = float((k >> 1) & 1) - 0.5f, cz = float((k >> 2) & 1) - 0.5f;
                PrintVertex(out, LRV_Vec3f(x + cx * extent, y + cy * extent, z + cz * extent), colour);
            }
            if (!out.Ok())
                break;
        }
        for (long long i = 0; i < n && out.Ok(); ++i)
            for (const auto& f : kFaces)
                PrintQuad(out, 8 * i + f[0], 8 * i + f[1], 8 * i + f[2], 8 * i + f[3], Reversed());
        return out.Finish();
    });
}
