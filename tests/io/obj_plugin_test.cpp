// OBJ export (files read back line by line) and import (meshes voxelised).
#include "io/obj_plugin.h"

#include "base/image.h"
#include "base/obj_mesh.h"
#include "base/path.h"
#include "base/png.h"
#include "heap_watch.h"
#include "io_test_support.h"
#include "scene/volume.h"

#include <cmath>
#include <algorithm>
#include <set>
#include <vector>

namespace {

// An exported OBJ taken apart.
struct ObjFile {
    std::vector<std::string> lines;
    std::vector<std::array<double, 3>> positions, normals;
    std::vector<std::array<double, 2>> texcoords;
    // Per face: vertex numbers (1-based), texture and normal numbers.
    std::vector<std::vector<int>> faces, faceTexcoords, faceNormals;

    explicit ObjFile(const std::string& path) : lines(ReadLines(path))
    {
        for (const std::string& line : lines) {
            const auto w = Words(line);
            if (w.empty())
                continue;
            if (w[0] == "v" && w.size() == 4)
                positions.push_back({std::stod(w[1]), std::stod(w[2]), std::stod(w[3])});
            if (w[0] == "vn" && w.size() == 4)
                normals.push_back({std::stod(w[1]), std::stod(w[2]), std::stod(w[3])});
            if (w[0] == "vt" && w.size() == 3)
                texcoords.push_back({std::stod(w[1]), std::stod(w[2])});
            if (w[0] == "f") {
                std::vector<int> v, t, n;
                for (size_t i = 1; i < w.size(); ++i) {
                    int a = 0, b = 0, c = 0;
                    EXPECT_EQ(std::sscanf(w[i].c_str(), "%d/%d/%d", &a, &b, &c), 3) << line;
                    EXPECT_GE(a, 1);
                    v.push_back(a);
                    t.push_back(b);
                    n.push_back(c);
                }
                faces.push_back(v);
                faceTexcoords.push_back(t);
                faceNormals.push_back(n);
            }
        }
        for (const auto& f : faces)
            for (int v : f)
                EXPECT_LE(size_t(v), positions.size());
    }

    int Unmatched() const
    {
        return UnmatchedEdges(faces, [&](int v) {
            const auto& p = positions[size_t(v - 1)];
            return std::tuple<double, double, double>(p[0], p[1], p[2]);
        });
    }
};

std::string ExportObj(QD_Plugin_OBJ& obj, const ScratchDir& dir, const QD_PaletteModel& m, const char* options = "0")
{
    const std::string path = dir.File("model.obj");
    EXPECT_TRUE(obj.ExportModel(path.c_str(), options, &m, nullptr));
    return path;
}

TEST(ObjExport, OneVoxelUnmerged)
{
    ScratchDir dir;
    QD_Plugin_OBJ obj;
    obj.m_merge = 0;
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 7}}, "folder/castle.vox");
    ObjFile file(ExportObj(obj, dir, m));
    EXPECT_EQ(file.positions.size(), 24u);
    ASSERT_EQ(file.faces.size(), 6u);
    const std::vector<std::array<double, 3>> units = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0},
                                                      {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    EXPECT_EQ(file.normals, units);
    for (size_t f = 0; f < 6; ++f) {
        EXPECT_EQ(file.faces[f].size(), 4u);
        EXPECT_EQ(file.faceNormals[f], std::vector<int>(4, int(f) + 1));
        EXPECT_EQ(file.faceTexcoords[f], std::vector<int>(4, 1));
    }
    ASSERT_EQ(file.texcoords.size(), 1u);
    EXPECT_NE(std::find(file.lines.begin(), file.lines.end(), "vt 0.0253906 0.5"), file.lines.end());
    EXPECT_EQ(file.Unmatched(), 0);
    // The head of the file, exactly.
    const std::vector<std::string> head = {"# Quadrell @ Lorvane", "", "# group", "o castle", "", "# material",
                                           "mtllib model.mtl", "usemtl palette", "", "# normals"};
    EXPECT_EQ(std::vector<std::string>(file.lines.begin(), file.lines.begin() + 10), head);
    // Faces wind counter-clockwise seen from outside: the -x face's normal.
    const auto& f0 = file.faces[0];
    const auto p = [&](int i) { return file.positions[size_t(f0[size_t(i)] - 1)]; };
    const double e1[3] = {p(1)[0] - p(0)[0], p(1)[1] - p(0)[1], p(1)[2] - p(0)[2]};
    const double e2[3] = {p(2)[0] - p(0)[0], p(2)[1] - p(0)[1], p(2)[2] - p(0)[2]};
    EXPECT_LT(e1[1] * e2[2] - e1[2] * e2[1], 0.0);
}

// Every file names its object: by the model's name, else (a model of no
// name, as a scene's unnamed nodes give) by the file's own title.
TEST(ObjExport, TheObjectIsNamedByTheModelElseByTheFile)
{
    ScratchDir dir;
    const std::pair<const char*, const char*> cases[] = {{"chimney", "o chimney"}, {"", "o model"}};
    for (const auto& [name, line] : cases) {
        QD_Plugin_OBJ obj;
        ObjFile file(ExportObj(obj, dir, MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 7}}, name)));
        ASSERT_GE(file.lines.size(), 4u);
        EXPECT_EQ(file.lines[3], line) << name;
    }
}

TEST(ObjExport, TwoColoursGetTwoTextureCoordinates)
{
    ScratchDir dir;
    for (int merge : {0, 1}) {
        QD_Plugin_OBJ obj;
        obj.m_merge = merge;
        const QD_PaletteModel m = MakeModel(LRV_Vec3i(3, 1, 1), {{0, 0, 0, 5}, {2, 0, 0, 9}});
        ObjFile file(ExportObj(obj, dir, m));
        const std::vector<std::string> vt = {"vt 0.0175781 0.5", "vt 0.0332031 0.5"};
        std::vector<std::string> got;
        for (const std::string& line : file.lines)
            if (line.rfind("vt ", 0) == 0)
                got.push_back(line);
        EXPECT_EQ(got, vt);
        // The voxel of colour 9 lies at x 2..3 (grid 3..4).
        for (size_t f = 0; f < file.faces.size(); ++f) {
            double x = 0;
            for (int v : file.faces[f])
                x += file.positions[size_t(v - 1)][0];
            x /= double(file.faces[f].size());
            EXPECT_EQ(file.faceTexcoords[f][0], x > 1.5 ? 2 : 1);
        }
        EXPECT_EQ(file.Unmatched(), 0);
    }
}

TEST(ObjExport, MergedFacesOfTwoVoxels)
{
    ScratchDir dir;
    QD_Plugin_OBJ obj;
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(2, 1, 1), {{0, 0, 0, 4}, {1, 0, 0, 4}});
    ObjFile file(ExportObj(obj, dir, m));
    // Six rectangles of four corners, each cut into two triangles.
    EXPECT_EQ(file.positions.size(), 24u);
    ASSERT_EQ(file.faces.size(), 12u);
    std::map<int, int> perNormal;
    for (size_t f = 0; f < file.faces.size(); ++f) {
        EXPECT_EQ(file.faces[f].size(), 3u);
        ++perNormal[file.faceNormals[f][0]];
    }
    EXPECT_EQ(perNormal, (std::map<int, int>{{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}}));
    // A long side: the -y face spans x 0..2.
    std::set<double> xs;
    for (size_t f = 0; f < file.faces.size(); ++f)
        if (file.faceNormals[f][0] == 3)
            for (int v : file.faces[f])
                xs.insert(file.positions[size_t(v - 1)][0]);
    EXPECT_EQ(xs, (std::set<double>{0, 2}));
    EXPECT_EQ(file.Unmatched(), 0);
}

// Merged and unmerged output of random small models is closed: every edge
// is used as often one way as the other, so there are no holes and no
// T-junctions.
TEST(ObjExport, RandomModelsGiveClosedSurfaces)
{
    std::mt19937 rng(1234);
    ScratchDir dir;
    for (int i = 0; i < 60; ++i) {
        const LRV_Vec3i size(2 + int(rng() % 4), 2 + int(rng() % 4), 2 + int(rng() % 4));
        const QD_PaletteModel m = RandomModel(rng, size, 0.3f + 0.1f * float(i % 5), 1 + i % 3);
        if (m.model.voxels.count == 0)
            continue;
        for (int merge : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "model " << i << " merge " << merge);
            QD_Plugin_OBJ obj;
            obj.m_merge = merge;
            obj.m_cw = i % 2;
            ObjFile file(ExportObj(obj, dir, m, i % 3 ? "1" : "0"));
            EXPECT_FALSE(file.faces.empty());
            EXPECT_EQ(file.Unmatched(), 0);
        }
    }
}

// Whether the faces of a one-voxel export wind counter-clockwise seen from
// the side their normal points to: +1 when all do, -1 when none does, 0
// when mixed.
int Facing(QD_Plugin_OBJ& obj, const QD_Transform* t)
{
    ScratchDir dir;
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(2, 1, 1), {{0, 0, 0, 1}, {1, 0, 0, 1}});
    const std::string path = dir.File("w.obj");
    EXPECT_TRUE(obj.ExportModel(path.c_str(), "0", &m, t));
    ObjFile file(path);
    int outward = 0, inward = 0;
    for (size_t f = 0; f < file.faces.size(); ++f) {
        const auto p = [&](int i) { return file.positions[size_t(file.faces[f][size_t(i)] - 1)]; };
        const double e1[3] = {p(1)[0] - p(0)[0], p(1)[1] - p(0)[1], p(1)[2] - p(0)[2]};
        const double e2[3] = {p(2)[0] - p(0)[0], p(2)[1] - p(0)[1], p(2)[2] - p(0)[2]};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const auto& vn = file.normals[size_t(file.faceNormals[f][0] - 1)];
        (n[0] * vn[0] + n[1] * vn[1] + n[2] * vn[2] > 0 ? outward : inward) += 1;
    }
    return inward == 0 ? 1 : outward == 0 ? -1 : 0;
}

// cw 1 turns the faces inside out and a mirroring transform cancels it;
// other nonzero values reverse every face with or without a mirror, so the
// faces of the positive directions turn as well as the negative ones.
TEST(ObjExport, WindingFollowsTheMirrorAndCw)
{
    QD_Transform mirror;
    mirror.r[0] = -1;
    struct Case {
        int cw;
        bool mirrored;
        int facing;
    };
    for (int merge : {0, 1})
        for (const Case& c : {Case{0, false, 1}, Case{1, false, -1}, Case{2, false, -1}, Case{0, true, 1},
                              Case{1, true, -1}, Case{2, true, 1}}) {
            QD_Plugin_OBJ obj;
            obj.m_merge = merge;
            obj.m_cw = c.cw;
            EXPECT_EQ(Facing(obj, c.mirrored ? &mirror : nullptr), c.facing)
                << "merge " << merge << " cw " << c.cw << (c.mirrored ? " mirrored" : "");
        }
}

TEST(ObjExport, AxisTextTurnsTheNormals)
{
    ScratchDir dir;
    TestConfig config("io_obj : { axis : '-x' }", "io_obj");
    QD_Plugin_OBJ obj;
    obj.ReadOptions(config.section.node);
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 1}});
    ObjFile file(ExportObj(obj, dir, m));
    ASSERT_EQ(file.normals.size(), 6u);
    EXPECT_EQ(file.normals[0], (std::array<double, 3>{1, 0, 0}));
    EXPECT_EQ(file.normals[1], (std::array<double, 3>{-1, 0, 0}));
    EXPECT_EQ(file.normals[2], (std::array<double, 3>{0, -1, 0}));
}

TEST(ObjExport, FileNamesAndMaterial)
{
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 1}});
    struct Case {
        const char* given;
        const char* obj;
    };
    for (const Case& c : {Case{"ship.OBJ", "ship.OBJ"}, Case{"ship.Obj", "ship.Obj"}, Case{"ship", "ship.obj"},
                          Case{"ship.txt", "ship.txt.obj"}}) {
        SCOPED_TRACE(c.given);
        ScratchDir dir;
        QD_Plugin_OBJ obj;
        ASSERT_TRUE(obj.ExportModel(dir.File(c.given).c_str(), "0", &m, nullptr));
        EXPECT_EQ(FilesIn(dir), 3u);
        const std::string objPath = dir.File(c.obj);
        const std::string title = GetFileTitle(objPath);
        EXPECT_FALSE(ReadFileBytes(objPath).empty());
        EXPECT_EQ(ReadFileBytes(WithFileExtension(objPath, "mtl")),
                  "# Quadrell @ Lorvane\n\nnewmtl palette\nillum 1\nKa 0.000 0.000 0.000\nKd 1.000 1.000 1.000\n"
                  "Ks 0.000 0.000 0.000\nmap_Kd " +
                      title + ".png\n");
        EXPECT_NE(ReadFileBytes(objPath).find("mtllib " + title + ".mtl\n"), std::string::npos);
        LRV_Image texture;
        ASSERT_TRUE(ReadPNG(WithFileExtension(objPath, "png").c_str(), &texture));
        EXPECT_EQ(texture.width, 256);
        EXPECT_EQ(texture.height, 1);
        EXPECT_EQ(texture.format, LRV_IMAGE_RGBA8);
        EXPECT_EQ(LRV_RGBA8(texture.pixels[0], texture.pixels[1], texture.pixels[2], texture.pixels[3]).ToWord(),
                  TestPalette().colours[1].ToWord());
        EXPECT_EQ(texture.pixels[255 * 4 + 3], 0);
    }
    EXPECT_EQ(WithFileExtension("a.b/c", "mtl"), "a.b/c.mtl");
    EXPECT_EQ(WithFileExtension("dir/", "mtl"), "dir/");
}

TEST(ObjExport, FailedTextureWriteIsReported)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.File("ship.png")); // the texture cannot take its place
    QD_Plugin_OBJ obj;
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 1}});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(obj.ExportModel(dir.File("ship").c_str(), "0", &m, nullptr));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[Error] failed to write : " + dir.File("ship.png")), std::string::npos) << out;
    EXPECT_FALSE(ReadFileBytes(dir.File("ship.mtl")).empty());
}

TEST(ObjImport, FixtureMeshFillsTheLongestSide)
{
    QD_Plugin_OBJ obj;
    QD_PaletteModel m = MakeModel(LRV_Vec3i(40, 40, 40), {{1, 2, 3, 4}}, "kept.vox");
    ASSERT_TRUE(obj.ImportModel(QD_TEST_DATA_DIR "/long_box.obj", "", &m));
    EXPECT_EQ(m.name, "kept.vox");
    EXPECT_TRUE(m.palette.Equals(TestPalette()));
    ASSERT_GT(m.model.voxels.count, 0);
    const QD_IntBox b = m.model.GetBounds();
    // x: the longest side touches all 40 cells; y (half as long) is centred;
    // z (a quarter) stands on z = 0. The side at y = 20.0 lies on a cell
    // boundary and fills the row above it, so y spans 21 cells.
    EXPECT_EQ(b.min[0], 0);
    EXPECT_EQ(b.max[0], 40);
    EXPECT_EQ(b.max[1] - b.min[1], 21);
    EXPECT_EQ(b.min[1], (40 - 21) / 2);
    EXPECT_EQ(b.min[2], 0);
    EXPECT_EQ(b.max[2], 11);
    for (uint32_t v : m.model.voxels)
        EXPECT_EQ(VoxelColour(v), 0);
    // A hollow box: no voxel strictly inside.
    for (uint32_t v : m.model.voxels) {
        const bool inside = VoxelX(v) > 0 && VoxelX(v) < 39 && VoxelY(v) > b.min[1] && VoxelY(v) < b.max[1] - 1 &&
                            VoxelZ(v) > 0 && VoxelZ(v) < 10;
        EXPECT_FALSE(inside);
    }
}

TEST(ObjImport, ExportedCubeComesBackAsItsShell)
{
    for (int n : {2, 3, 5, 8}) {
        SCOPED_TRACE(n);
        QD_PaletteModel cube = MakeModel(LRV_Vec3i(n, n, n), {});
        cube.model.Fill(3);
        ScratchDir dir;
        for (int merge : {1, 0}) {
            QD_Plugin_OBJ obj;
            obj.m_merge = merge;
            const std::string path = ExportObj(obj, dir, cube);
            QD_PaletteModel back = MakeModel(LRV_Vec3i(n, n, n), {});
            ASSERT_TRUE(obj.ImportModel(path.c_str(), "", &back));
            std::set<std::array<int, 3>> got, shell;
            for (uint32_t v : back.model.voxels)
                got.insert({VoxelX(v), VoxelY(v), VoxelZ(v)});
            for (int z = 0; z < n; ++z)
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x)
                        if (x == 0 || y == 0 || z == 0 || x == n - 1 || y == n - 1 || z == n - 1)
                            shell.insert({x, y, z});
            EXPECT_EQ(got, shell) << "merge " << merge;
            EXPECT_EQ(size_t(back.model.voxels.count), shell.size());
        }
    }
}

TEST(ObjImport, FailuresLeaveTheModelAlone)
{
    QD_Plugin_OBJ obj;
    QD_PaletteModel m = MakeModel(LRV_Vec3i(8, 8, 8), {{1, 1, 1, 2}});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(obj.ImportModel("/no/such/mesh.obj", "", &m));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("failed to open obj file"), std::string::npos);
    EXPECT_EQ(m.model.voxels.count, 1);

    // Coordinates that are not finite fail before anything is converted.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        LRV_ObjMesh mesh;
        ASSERT_TRUE(mesh.LoadFromText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
        mesh.vertices[1][1] = bad;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(obj.VoxelizeMesh(mesh, m.model));
        EXPECT_NE(testing::internal::GetCapturedStdout().find("[Error] obj mesh has coordinates that are not finite"),
                  std::string::npos);
        EXPECT_EQ(m.model.voxels.count, 1);
    }

    // A mesh that covers no cell (a lone point) gives no voxels and
    // succeeds; nothing of the model's earlier cells stays, packed or not.
    LRV_ObjMesh points;
    ASSERT_TRUE(points.LoadFromText("v 1e30 -1e30 0\n"));
    QD_Model packed(LRV_Vec3i(4, 4, 4));
    packed.Fill(2);
    QD_Volume cells;
    packed.UnpackTo(cells);
    std::vector<uint8_t> bytes;
    PackCells(cells.cells.data(), cells.cells.data() + cells.cells.size(), bytes);
    packed.SetPacked(bytes);
    ASSERT_FALSE(packed.Packed().empty());
    EXPECT_TRUE(obj.VoxelizeMesh(points, packed));
    EXPECT_EQ(packed.voxels.count, 0);
    EXPECT_TRUE(packed.Packed().empty());
}

TEST(ObjImport, AxisMappingIsUndone)
{
    // A tall mesh exported with axis "zxy" (lying along output x) comes back
    // standing: its longest side along z.
    QD_PaletteModel tall = MakeModel(LRV_Vec3i(2, 2, 6), {});
    tall.model.Fill(1);
    TestConfig config("io_obj : { axis : 'zxy' }", "io_obj");
    QD_Plugin_OBJ obj;
    obj.ReadOptions(config.section.node);
    ScratchDir dir;
    const std::string path = ExportObj(obj, dir, tall);
    EXPECT_NE(ReadFileBytes(path).find("v 6 2 2\n"), std::string::npos);
    QD_PaletteModel back = MakeModel(LRV_Vec3i(8, 8, 8), {});
    ASSERT_TRUE(obj.ImportModel(path.c_str(), "", &back));
    const QD_IntBox b = back.model.GetBounds();
    EXPECT_EQ(b.MaxCorner() - b.MinCorner(), LRV_Vec3i(3, 3, 8));
}

TEST(ObjImport, AFaceOfManyCornersTakesNoMoreAllocationsThanAShortOne)
{
    // One face going round the same triangle: the corners "2 3" again and
    // again. Its corners are gathered in room made for all of them at once;
    // a list that grew a few corners at a time copied every corner gathered
    // so far at each step, so that the face cost the square of its length.
    if (!HeapWatch::Available())
        GTEST_SKIP() << "counting allocations needs the sanitizer's allocator";
    auto voxelise = [](int corners, size_t& allocations) {
        std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0.5\nf 1";
        for (int i = 1; i < corners; ++i)
            text += i % 2 ? " 2" : " 3";
        LRV_ObjMesh mesh;
        EXPECT_TRUE(mesh.LoadFromText((text + "\n").c_str()));
        QD_Model model(LRV_Vec3i(40, 40, 40));
        HeapWatch watch;
        EXPECT_TRUE(QD_Plugin_OBJ().VoxelizeMesh(mesh, model));
        allocations = watch.Allocations();
        return SortedVoxels(model);
    };
    size_t few = 0, many = 0;
    const std::vector<uint32_t> triangle = voxelise(3, few);
    EXPECT_EQ(voxelise(600, few), triangle);
    EXPECT_EQ(voxelise(60000, many), triangle);
    EXPECT_FALSE(triangle.empty());
    EXPECT_LE(many, few + 2) << few << " allocations for 600 corners";
}

} // namespace
