/*
 * Turns OBJ meshes into voxels, and voxel models into an OBJ mesh with its material and palette
 * picture. On import the mesh is mapped back through the inverse axis transform, fitted to the
 * model's size and passed face by face to a voxelizer, whose cell rows fill the voxel list. On
 * export the voxels become a bordered grid whose faces are walked piece by piece, first for the
 * vertex lines, then for the face lines. The sections of the OBJ must agree on three numberings:
 * vertices in walk order, texture coordinates by used colour, normals by direction.
 */
#include "io/obj_plugin.h"

#include "base/bit_grid.h"
#include "base/image.h"
#include "base/obj_mesh.h"
#include "base/path.h"
#include "base/png.h"
#include "base/polygon.h"
#include "base/text.h"
#include "io/export_file.h"
#include "io/obj_faces.h"
#include "io/palette_image.h"
#include "io/text_output.h"
#include "scene/palette_model.h"
#include "scene/volume.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

std::string ObjFileName(const std::string& path)
{
    std::string name = path;
    // Another extension is kept, not replaced: "tower.v2" becomes "tower.v2.obj".
    if (!HasFileExtension(name, "obj"))
        AppendFileExtension(name, "obj");
    return name;
}

QD_ObjExportNames ObjExportNames(const std::string& path)
{
    QD_ObjExportNames names;
    names.obj = ObjFileName(path);
    // The title names the material and texture files inside the OBJ and MTL
    // lines, so it keeps to its line; the two files take that same title
    // beside the OBJ.
    names.title = NameForTextLine(GetFileTitle(names.obj));
    // For "out/tower.v2" the OBJ is "out/tower.v2.obj", the title "tower.v2" and this prefix
    // "out/tower.v2.". Joining the title this way keeps its inner dot, where swapping the
    // extension of "tower.v2" would cut it to "tower".
    const std::string siblings = GetDirectoryPart(names.obj) + names.title + ".";
    names.mtl = siblings + "mtl";
    names.png = siblings + "png";
    return names;
}

std::vector<std::string> QD_Plugin_OBJ::ExportFiles(const std::string& path) const
{
    // ExportModel takes its names from the same call, so this list matches what it writes.
    const QD_ObjExportNames names = ObjExportNames(path);
    return {names.obj, names.mtl, names.png};
}

std::string WithFileExtension(const std::string& path, const std::string& ext)
{
    std::string name = path;
    StripFileExtension(name);
    AppendFileExtension(name, ext);
    return name;
}

bool QD_Plugin_OBJ::ImportModel(const char* path, const char*, QD_PaletteModel* out)
{
    if (!path || !out)
        return false;
    LRV_ObjMesh mesh;
    // A failed load returns before the model is touched. The model's size must already be set,
    // since VoxelizeMesh fits the mesh into it.
    if (!mesh.Load(path))
        return false;
    return VoxelizeMesh(mesh, out->model);
}

bool QD_Plugin_OBJ::VoxelizeMesh(LRV_ObjMesh& mesh, QD_Model& model) const
{
    const LRV_Vec3i s = model.size;
    // Export maps model axes to file axes, so import applies the inverse, and does it before the
    // fit, because the target box is given in model axes.
    const QD_Transform undo = QD_Transform::Inverse(AxisTransform());
    for (auto& p : mesh.vertices) {
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            LogError("obj mesh has coordinates that are not finite numbers");
            return false;
        }
        p = QD_Transform::ApplyToPoint(undo, p);
    }
    const float target[6] = {0.5f, 0.5f, 0.5f, float(s[0]) - 0.5f, float(s[1]) - 0.5f, float(s[2]) - 0.5f};
    const std::array<float, 6> box = mesh.FitToBox(target);
    // Finite vertices can still give an infinite extent: x from -3e38 to 3e38 spans 6e38, more
    // than a float holds. The voxel list is emptied only after this test, so a refused mesh leaves
    // the model as it was.
    for (float x : box)
        if (!std::isfinite(x)) {
            LogError("obj mesh has an extent that is not a finite number");
            return false;
        }

    // The voxel list replaces whatever the model held, packed cells too.
    model.ReleasePacked();
    model.voxels.Resize(0);
    model.voxels.Reserve(s[0] * s[1] * s[2]);
    // Cells are marked in the model's grid as the faces give them, each one
    // listed the first time: memory stays that of the grid whatever the file.
    struct MarkCells : LRV_CellRowSink {
        LRV_BitGrid taken;
        QD_Model& model;
        MarkCells(const LRV_Vec3i& size, QD_Model& m) : taken(size[0], size[1], size[2]), model(m) {}
        void Row(int xlo, int xhi, int y, int z) override
        {
            // y and z are fixed for the row, so one test at x = 0 drops a row that lies outside
            // the grid.
            if (!taken.Contains(0, y, z))
                return;
            // Both ends are inclusive. In a grid 8 cells wide, a row from -2 to 9 is cut to 0..7,
            // and a row wholly outside leaves xlo above xhi, so the loop does not run.
            xlo = std::max(xlo, 0);
            xhi = std::min(xhi, model.size[0] - 1);
            for (int x = xlo; x <= xhi; ++x)
                if (!taken.Get(x, y, z)) {
                    // The bit is set together with the push, so a cell covered by two faces, as
                    // along a shared edge, is listed once.
                    taken.Set(x, y, z);
                    model.voxels.Push(PackVoxel(x, y, z, 0));
                }
        }
    } mark(s, model);
    LRV_PolygonVoxelizer voxelizer;
    LRV_Array<LRV_Vec3f> corners;
    for (int f = 0; f < mesh.FaceCount(); ++f) {
        // Room for all the face's corners at once: grown a step at a time,
        // the list would copy itself at every step, the square of the
        // face's length.
        corners.Resize(0);
        corners.Reserve(mesh.faceStarts[f + 1] - mesh.faceStarts[f]);
        for (int i = mesh.faceStarts[f]; i < mesh.faceStarts[f + 1]; ++i) {
            const int index = mesh.indices[i];
            // A corner whose index names no vertex is left out, and the face goes on with the
            // corners that remain.
            if (index >= 0 && index < mesh.vertices.count)
                corners.Push(mesh.vertices[index]);
        }
        voxelizer.Add(corners.count, corners.data, mark);
    }

    const QD_IntBox bounds = model.GetBounds();
    if (bounds.IsValid()) {
        // The move is the wanted lower margin less the present minimum. With size 10, min 1 and
        // max 5, dx = (10 - 4) / 2 - 1 = 2, which brings the minimum to 3. In z the minimum goes
        // to 0.
        const int dx = (s[0] - (bounds.max[0] - bounds.min[0])) / 2 - bounds.min[0];
        const int dy = (s[1] - (bounds.max[1] - bounds.min[1])) / 2 - bounds.min[1];
        const int dz = -bounds.min[2];
        if (dx != 0 || dy != 0 || dz != 0)
            for (uint32_t& v : model.voxels)
                v = PackVoxel(VoxelX(v) + dx, VoxelY(v) + dy, VoxelZ(v) + dz, VoxelColour(v));
    }
    return true;
}

namespace {

// The "v" lines of the walk's vertices, formatted piece by piece.
bool WriteObjVertices(QD_TextOutput& out, const QD_ObjFaces& faces, const QD_Plugin_Mesh& mesh)
{
    return out.WriteParts(faces.Pieces(), [&](QD_TextOutput& text, size_t begin, size_t end) {
        // The list belongs to one call and is reused for its pieces, so calls for different ranges
        // share only data they read. The lines must stay in walk order, because faces refer to
        // vertices by that number.
        std::vector<LRV_Vec3i> vertices;
        for (size_t piece = begin; piece < end; ++piece) {
            faces.Vertices(piece, vertices);
            for (const LRV_Vec3i& q : vertices) {
                const LRV_Vec3f p = mesh.Apply(LRV_Vec3f(float(q[0]), float(q[1]), float(q[2])));
                text.Text("v ").Number(p[0]).Char(' ').Number(p[1]).Char(' ').Number(p[2]).Char('\n');
            }
        }
    }, 1);
}

// The "f" lines of the walk's faces, with the texture coordinate of each
// colour and the normal of each direction, formatted piece by piece.
bool WriteObjFaces(QD_TextOutput& out, const QD_ObjFaces& faces, const int* texcoords)
{
    // What follows each vertex number: "/texcoord/normal", by colour and
    // direction.
    struct Suffix {
        // The longest suffix takes 6 characters, such as "/256/6". No terminator is written, so
        // size has to go with the text.
        char text[16];
        size_t size;
    };
    std::vector<Suffix> suffixes(256 * 6);
    for (int colour = 0; colour < 256; ++colour)
        for (int direction = 0; direction < 6; ++direction) {
            // The slot is colour * 6 + direction, and the face loop below must use the same
            // formula. Colour 12 in direction 3 is slot 75; if its texture coordinate is 9, the
            // text is "/9/4", as OBJ numbers count from 1.
            Suffix& suffix = suffixes[size_t(colour * 6 + direction)];
            char* p = suffix.text;
            char* const end = suffix.text + sizeof suffix.text;
            *p++ = '/';
            p = std::to_chars(p, end, texcoords[colour]).ptr;
            *p++ = '/';
            p = std::to_chars(p, end, direction + 1).ptr;
            suffix.size = size_t(p - suffix.text);
        }
    return out.WriteParts(faces.Pieces(), [&](QD_TextOutput& text, size_t begin, size_t end) {
        std::vector<QD_ObjFace> list;
        for (size_t piece = begin; piece < end; ++piece) {
            faces.Faces(piece, list);
            for (const QD_ObjFace& face : list) {
                const Suffix& suffix = suffixes[size_t(face.colour * 6 + face.direction)];
                const std::string_view after(suffix.text, suffix.size);
                text.Char('f');
                for (int k = 0; k < face.count; ++k)
                    text.Char(' ').Integer(face.vertices[k]).Text(after);
                text.Char('\n');
            }
        }
    }, 1);
}

} // namespace

bool QD_Plugin_OBJ::ExportModel(const char* path, const char* options, const QD_PaletteModel* m,
                                const QD_Transform* transform)
{
    if (!path || !m || m->model.voxels.count == 0)
        return false;
    const QD_ObjExportNames names = ObjExportNames(path);
    const std::string& objPath = names.obj;
    const std::string& title = names.title;

    QD_Volume grid;
    // QD_ObjFaces needs one empty cell around the model, hence the 1: a face is found by its empty
    // neighbour, which outer cells would otherwise lack.
    const LRV_Vec3i offset = QD_Model::ToTrimmedVolume(m->model.voxels, grid, 1);
    // Has to come before the file is written: the options and transform go in here, and the
    // normals, texture coordinates, merging and winding below read the plugin's export state.
    PrepareExport(options, *m, transform, LRV_Vec3f(offset));

    // One texture coordinate per used colour index, numbered upward from 1.
    int voxelCounts[256] = {};
    for (uint32_t v : m->model.voxels)
        ++voxelCounts[VoxelColour(v)];
    int texcoords[256] = {};

    // The object is named by the model's name, else by the file's title, so
    // that every file names its object.
    std::string object = NameForTextLine(GetFileTitle(m->name));
    if (object.empty())
        object = NameForTextLine(title);
    const bool ok = WriteExportFile(objPath, [&](FILE* file) {
        QD_TextOutput out(file);
        out.Print("# Quadrell @ Lorvane\n\n# group\no %s\n\n# material\nmtllib %s.mtl\nusemtl palette\n\n",
                  object.c_str(), title.c_str());
        out.Print("# normals\n");
        for (int a = 0; a < 6; ++a) {
            int axis[3] = {0, 0, 0};
            // Odd directions point up their axis and even ones down, in the order of
            // QD_ObjFace::direction, so direction a is normal a + 1. For a = 3 the axis is +y and
            // the line holds r[1], r[4], r[7], the matrix's second column.
            axis[a / 2] = (a % 2) ? 1 : -1;
            const int32_t* r = m_exportTransform.r;
            out.Print("vn %d %d %d\n", r[0] * axis[0] + r[1] * axis[1] + r[2] * axis[2],
                      r[3] * axis[0] + r[4] * axis[1] + r[5] * axis[2], r[6] * axis[0] + r[7] * axis[1] + r[8] * axis[2]);
        }
        out.Print("\n# texcoords\n");
        int next = 1;
        for (int c = 0; c < 256; ++c)
            if (voxelCounts[c] != 0) {
                // With only colours 3 and 7 in use, they get 1 and 2. WriteObjFaces reads this
                // table, so it must be filled before the faces are written.
                texcoords[c] = next++;
                // Colour c sits at pixel c - 1 of the texture. With an offset of 0.5, colour 5
                // gives 4.5 / 256, the middle of pixel 4.
                out.Print("vt %g %g\n", double((float(c - 1) + m_tcOffset[0]) / 256.0f), double(m_tcOffset[1]));
            }
        out.Print("\n# verts\n");
        // A failed write ends the export here, before the costly gathering of faces.
        if (!out.Ok())
            return false;
        const QD_ObjFaces faces(grid, m_merge != 0, Reversed());
        if (!WriteObjVertices(out, faces, *this))
            return false;
        out.Text("\n# faces\n");
        return WriteObjFaces(out, faces, texcoords) && out.Finish();
    });
    if (!ok)
        return false;

    if (!WriteExportFile(names.mtl, [&](FILE* file) {
            QD_TextOutput out(file);
            out.Print("# Quadrell @ Lorvane\n\nnewmtl palette\nillum 1\nKa 0.000 0.000 0.000\n"
                      "Kd 1.000 1.000 1.000\nKs 0.000 0.000 0.000\nmap_Kd %s.png\n",
                      title.c_str());
            return out.Finish();
        }))
        return false;

    LRV_Image texture;
    // The default index order is what the "vt" lines count on; the display order could put another
    // colour at a pixel.
    PaletteToImage(m->palette, &texture);
    return WriteExportFile(names.png,
                           [&](FILE* file) { return WritePNGStream(file, texture); });
}
