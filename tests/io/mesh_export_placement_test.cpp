// Where "o" puts turned models in the mesh files. A scene holds a model in
// every one of the 24 turns in two sizes whose axes are odd and even, and in
// each of the 24 mirror images in one of them, inside two nested groups
// that are turned and moved; every shape is exported as a point cloud, PLY quads,
// cubes, OBJ with merged and with unmerged faces, and marching cubes, each
// without an axis option and with axis options that turn, mirror one axis
// and mirror all three. The files are read back and each model's mesh must
// cover exactly the cells its voxels occupy in the scene, carried by the
// axis mapping: cell c of a model of size s under the world transform (R, t)
// lies on cell A (R (c - s / 2) + t) (the point cloud's rule, and where the
// scene file puts it for other programs), its faces facing out, each exposed
// face once, in the voxel's colour.

#include "io_command_fixture.h"

#include "scene/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

namespace {

using V3 = std::array<double, 3>;
using Cell = std::array<int, 3>;

// A cell with a colour index, and a face of a cell: direction 0..5 for
// -x, +x, -y, +y, -z, +z.
using ColouredCell = std::tuple<Cell, int>;
using Face = std::tuple<Cell, int, int>; // cell, direction, colour

V3 Sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V3 Cross(const V3& a, const V3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Every signed permutation matrix: the 24 turns first, then the 24 mirrors.
std::vector<QD_Transform> Orientations()
{
    std::vector<QD_Transform> turns, mirrors;
    const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& p : perms)
        for (int signs = 0; signs < 8; ++signs) {
            QD_Transform t;
            std::fill(t.r, t.r + 9, 0);
            for (int i = 0; i < 3; ++i)
                t.r[3 * i + p[i]] = (signs >> i & 1) ? -1 : 1;
            const int* r = t.r;
            const int det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
                            r[2] * (r[3] * r[7] - r[4] * r[6]);
            (det > 0 ? turns : mirrors).push_back(t);
        }
    turns.insert(turns.end(), mirrors.begin(), mirrors.end());
    return turns;
}

QD_Transform Placed(const QD_Transform& r, int x, int y, int z)
{
    QD_Transform t = r;
    t.t[0] = x;
    t.t[1] = y;
    t.t[2] = z;
    return t;
}

// One shape of the scene: its name, its model and its world transform.
struct Shape {
    std::string name;
    std::shared_ptr<QD_ShapeModel> model;
    QD_Transform world;
};

// The cells a shape's voxels occupy in the scene, carried by the axis
// mapping, with their colours.
std::vector<ColouredCell> SceneCells(const Shape& s, const QD_Transform& axes)
{
    const QD_Transform place = QD_Transform::Multiply(axes, s.world);
    std::vector<ColouredCell> cells;
    for (uint32_t v : s.model->voxels) {
        const int c[3] = {VoxelX(v) - s.model->size[0] / 2, VoxelY(v) - s.model->size[1] / 2,
                          VoxelZ(v) - s.model->size[2] / 2};
        Cell w;
        for (int i = 0; i < 3; ++i)
            w[size_t(i)] = place.r[3 * i] * c[0] + place.r[3 * i + 1] * c[1] + place.r[3 * i + 2] * c[2] + place.t[i];
        cells.emplace_back(w, VoxelColour(v));
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

const Cell kStep[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

Cell Plus(const Cell& c, int direction)
{
    const Cell& d = kStep[direction];
    return {c[0] + d[0], c[1] + d[1], c[2] + d[2]};
}

// The faces a mesh of the cells shows: those towards empty cells, or all six
// of every cell.
std::vector<Face> CellFaces(const std::vector<ColouredCell>& cells, bool everyFace)
{
    std::set<Cell> filled;
    for (const auto& [c, colour] : cells)
        filled.insert(c);
    std::vector<Face> faces;
    for (const auto& [c, colour] : cells)
        for (int d = 0; d < 6; ++d)
            if (everyFace || !filled.count(Plus(c, d)))
                faces.emplace_back(c, d, colour);
    std::sort(faces.begin(), faces.end());
    return faces;
}

// The box of the cells as coordinates: from the least cell to the greatest
// plus one.
std::pair<V3, V3> CellBox(const std::vector<ColouredCell>& cells)
{
    V3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (const auto& [c, colour] : cells)
        for (size_t i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], double(c[i]));
            hi[i] = std::max(hi[i], double(c[i] + 1));
        }
    return {lo, hi};
}

// A mesh file read back: its vertex positions and polygons, each polygon
// with its corners, its colour index and, for OBJ, the normal it names.
struct Polygon {
    std::vector<V3> corners;
    int colour = -1;
    V3 normal{0, 0, 0};
};

struct Mesh {
    std::vector<V3> vertices;
    std::vector<int> vertexColours;
    std::vector<Polygon> polygons;

    std::pair<V3, V3> Box() const
    {
        V3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
        for (const V3& v : vertices)
            for (size_t i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], v[i]);
                hi[i] = std::max(hi[i], v[i]);
            }
        return {lo, hi};
    }
};

std::vector<std::string> SplitWords(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// An ASCII PLY file whose vertex colours are the palette's colours.
Mesh ReadPly(const std::string& path, const std::map<std::array<int, 3>, int>& colourIndex)
{
    Mesh mesh;
    std::ifstream in(path);
    std::string line;
    long long vertices = 0, faces = 0;
    while (std::getline(in, line) && line != "end_header") {
        std::sscanf(line.c_str(), "element vertex %lld", &vertices);
        std::sscanf(line.c_str(), "element face %lld", &faces);
    }
    for (long long i = 0; i < vertices && std::getline(in, line); ++i) {
        V3 p;
        int r = 0, g = 0, b = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf %d %d %d", &p[0], &p[1], &p[2], &r, &g, &b), 6) << line;
        mesh.vertices.push_back(p);
        const auto it = colourIndex.find({r, g, b});
        mesh.vertexColours.push_back(it == colourIndex.end() ? -1 : it->second);
    }
    for (long long i = 0; i < faces && std::getline(in, line); ++i) {
        const std::vector<std::string> w = SplitWords(line);
        Polygon poly;
        for (size_t k = 1; k < w.size(); ++k) {
            const size_t v = size_t(std::stoll(w[k]));
            if (v >= mesh.vertices.size()) {
                ADD_FAILURE() << path << ": " << line;
                return mesh;
            }
            poly.corners.push_back(mesh.vertices[v]);
            poly.colour = mesh.vertexColours[v];
        }
        mesh.polygons.push_back(poly);
    }
    EXPECT_EQ((long long)mesh.polygons.size(), faces) << path;
    return mesh;
}

// An OBJ file: "v", "vt" (the colour index from its u: the texture holds
// palette colour i at pixel i - 1), "vn" and "f v/vt/vn ..." lines.
Mesh ReadObj(const std::string& path)
{
    Mesh mesh;
    std::vector<int> texcoordColours;
    std::vector<V3> normals;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> w = SplitWords(line);
        if (w.empty())
            continue;
        if (w[0] == "v" && w.size() == 4) {
            mesh.vertices.push_back({std::stod(w[1]), std::stod(w[2]), std::stod(w[3])});
        } else if (w[0] == "vt" && w.size() >= 2) {
            texcoordColours.push_back(int(std::lround(std::stod(w[1]) * 256.0 + 0.5)));
        } else if (w[0] == "vn" && w.size() == 4) {
            normals.push_back({std::stod(w[1]), std::stod(w[2]), std::stod(w[3])});
        } else if (w[0] == "f") {
            Polygon poly;
            for (size_t k = 1; k < w.size(); ++k) {
                size_t v = 0, t = 0, n = 0;
                if (std::sscanf(w[k].c_str(), "%zu/%zu/%zu", &v, &t, &n) != 3 || v < 1 || v > mesh.vertices.size() ||
                    t < 1 || t > texcoordColours.size() || n < 1 || n > normals.size()) {
                    ADD_FAILURE() << path << ": " << line;
                    return mesh;
                }
                poly.corners.push_back(mesh.vertices[v - 1]);
                poly.colour = texcoordColours[t - 1];
                poly.normal = normals[n - 1];
            }
            mesh.polygons.push_back(poly);
        }
    }
    return mesh;
}

// The unit squares of cell faces that the polygons cover, as faces of the
// cells behind them (the side the winding turns away from), with the
// polygon's colour. A square counts for a triangle of the polygon's fan when
// a point just off its centre lies inside; a polygon that is not flat on a
// lattice plane, or whose named normal disagrees with its winding, fails.
std::vector<Face> CoveredFaces(const Mesh& mesh, const std::string& what)
{
    std::vector<Face> faces;
    for (const Polygon& poly : mesh.polygons) {
        if (poly.corners.size() < 3) {
            ADD_FAILURE() << what << ": a polygon of " << poly.corners.size() << " corners";
            continue;
        }
        V3 area{0, 0, 0};
        for (size_t k = 1; k + 1 < poly.corners.size(); ++k) {
            const V3 n = Cross(Sub(poly.corners[k], poly.corners[0]), Sub(poly.corners[k + 1], poly.corners[0]));
            for (size_t i = 0; i < 3; ++i)
                area[i] += n[i];
        }
        int axis = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs(area[size_t(i)]) > std::fabs(area[size_t(axis)]))
                axis = i;
        const int direction = 2 * axis + (area[size_t(axis)] > 0 ? 1 : 0);
        const double plane = poly.corners[0][size_t(axis)];
        bool flat = plane == std::floor(plane);
        for (const V3& c : poly.corners)
            flat = flat && c[size_t(axis)] == plane;
        if (!flat) {
            ADD_FAILURE() << what << ": a polygon off the lattice planes";
            continue;
        }
        if (Dot(poly.normal, poly.normal) > 0 && Dot(poly.normal, area) <= 0)
            ADD_FAILURE() << what << ": a face whose normal points against its winding";
        const size_t u = size_t((axis + 1) % 3), v = size_t((axis + 2) % 3);
        for (size_t k = 1; k + 1 < poly.corners.size(); ++k) {
            const V3* t[3] = {&poly.corners[0], &poly.corners[k], &poly.corners[k + 1]};
            double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
            for (const V3* p : t) {
                lo[0] = std::min(lo[0], (*p)[u]);
                hi[0] = std::max(hi[0], (*p)[u]);
                lo[1] = std::min(lo[1], (*p)[v]);
                hi[1] = std::max(hi[1], (*p)[v]);
            }
            // Twice the signed area of (a, b, p) in the plane.
            auto side = [&](const V3& a, const V3& b, double pu, double pv) {
                return (b[u] - a[u]) * (pv - a[v]) - (b[v] - a[v]) * (pu - a[u]);
            };
            const double whole = side(*t[0], *t[1], (*t[2])[u], (*t[2])[v]);
            for (double su = std::floor(lo[0]); su < hi[0]; ++su)
                for (double sv = std::floor(lo[1]); sv < hi[1]; ++sv) {
                    const double pu = su + 0.5 + 0.0123, pv = sv + 0.5 + 0.0371;
                    bool inside = true;
                    for (int e = 0; e < 3; ++e)
                        inside = inside && side(*t[e], *t[(e + 1) % 3], pu, pv) * whole > 0;
                    if (!inside)
                        continue;
                    Cell cell;
                    cell[u] = int(su);
                    cell[v] = int(sv);
                    cell[size_t(axis)] = int(plane) - (direction % 2 ? 1 : 0);
                    faces.emplace_back(cell, direction, poly.colour);
                }
        }
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

// The marching-cubes vertices that lie halfway between a cell's centre and
// its neighbour's (one coordinate whole, two at halves): the surface crosses
// there exactly where a filled cell meets an empty one. Keyed by twice the
// position, with the colour.
using HalfPoint = std::tuple<Cell, int>;

std::set<HalfPoint> CrossingPoints(const Mesh& mesh)
{
    std::set<HalfPoint> points;
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        int whole = 0, halves = 0;
        Cell twice;
        for (size_t k = 0; k < 3; ++k) {
            const double x = mesh.vertices[i][k];
            twice[k] = int(std::lround(2 * x));
            if (x == std::floor(x))
                ++whole;
            else if (2 * x == std::floor(2 * x))
                ++halves;
        }
        if (whole == 1 && halves == 2)
            points.emplace(twice, mesh.vertexColours[i]);
    }
    return points;
}

// The centres of the cells' exposed faces, where the surface must cross.
std::set<HalfPoint> CrossingPoints(const std::vector<ColouredCell>& cells)
{
    std::set<HalfPoint> points;
    for (const auto& [c, d, colour] : CellFaces(cells, false))
        points.emplace(Cell{2 * c[0] + 1 + kStep[d][0], 2 * c[1] + 1 + kStep[d][1], 2 * c[2] + 1 + kStep[d][2]},
                       colour);
    return points;
}

// Six times the volume the triangles enclose, positive when they face out.
double EnclosedVolume(const Mesh& mesh)
{
    double volume = 0;
    for (const Polygon& p : mesh.polygons)
        for (size_t k = 1; k + 1 < p.corners.size(); ++k)
            volume += Dot(p.corners[0], Cross(p.corners[k], p.corners[k + 1]));
    return volume;
}

// The exports of the table, each through its plug-in key (OBJ twice, with
// merged and with unmerged faces).
enum class Export { Points, Quads, Cubes, MergedObj, UnmergedObj, MarchingCubes };

// The axis options: none; output y from model -z (a mirror of one axis
// turned, which put the quads a cell off the points); all three mirrored.
struct AxisOption {
    const char* name;
    const char* text;              // the "axis" option, empty for none
    std::array<int, 9> rotation;   // output axis i = the sum of rotation[3i + j] x model axis j
};

const AxisOption kAxisOptions[] = {
    {"NoAxis", "", {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {"AxisXMinusZY", "x-zy", {1, 0, 0, 0, 0, -1, 0, 1, 0}},
    {"AxisAllMirrored", "-x-y-z", {-1, 0, 0, 0, -1, 0, 0, 0, -1}},
};

void PrintTo(const AxisOption& axis, std::ostream* os)
{
    *os << axis.name;
}

using PlacementCase = std::tuple<Export, AxisOption>;

const char* const kExportNames[] = {"Points", "Quads", "Cubes", "MergedObj", "UnmergedObj", "MarchingCubes"};

void PrintTo(Export kind, std::ostream* os)
{
    *os << kExportNames[int(kind)];
}

std::string CaseName(const testing::TestParamInfo<PlacementCase>& info)
{
    return std::string(kExportNames[int(std::get<0>(info.param))]) + std::get<1>(info.param).name;
}

class MeshPlacementTest : public IoCommandTest, public testing::WithParamInterface<PlacementCase> {
protected:
    MeshPlacementTest()
    {
        // Every colour distinct, so that a vertex colour names its index.
        auto palette = std::make_shared<QD_Palette>();
        for (int i = 1; i < 256; ++i) {
            palette->colours[size_t(i)] = LRV_RGBA8(uint8_t(i), uint8_t(255 - i), uint8_t((7 * i) & 255), 255);
            colourIndex[{i, 255 - i, (7 * i) & 255}] = i;
        }

        // Two groups, each turned and moved, the inner one holding a shape
        // in every orientation in each size; a turned shape beside them.
        const std::vector<QD_Transform> orientations = Orientations();
        std::mt19937 rng(52);
        std::vector<std::shared_ptr<QD_XformNode>> nodes;
        const LRV_Vec3i sizes[2] = {LRV_Vec3i(3, 4, 5), LRV_Vec3i(4, 5, 2)};
        // The turns in both sizes, the mirrors (24 onwards) in one.
        for (size_t o = 0; o < orientations.size(); ++o)
            for (int s = o < 24 ? 0 : int(o % 2); s < (o < 24 ? 2 : int(o % 2) + 1); ++s) {
                auto node = MakeShape(RandomModel(rng, sizes[s]),
                                      Placed(orientations[o], int(o) * 9 - 200, 13 * s - 6, int(o % 5) - 2));
                node->name = "o" + std::to_string(o) + "s" + std::to_string(s);
                nodes.push_back(node);
            }
        auto inner = MakeGroup(nodes, Placed(orientations[14], -7, 3, 2));
        auto outer = MakeGroup({inner}, Placed(orientations[9], 5, 9, -4));
        auto beside = MakeShape(RandomModel(rng, LRV_Vec3i(2, 3, 3)), Placed(orientations[3], 3, -2, 5));
        beside->name = "beside";
        auto scene = MakeScene({outer, beside});
        scene->palette = palette;
        Open(scene);

        auto transform = [](const std::shared_ptr<QD_XformNode>& x) {
            return QD_PackedTransform::ToTransform(x->transform);
        };
        const QD_Transform groups = QD_Transform::Multiply(transform(outer), transform(inner));
        for (const auto& node : nodes)
            shapes.push_back({node->name, ShapeOf(node).model, QD_Transform::Multiply(groups, transform(node))});
        shapes.push_back({beside->name, ShapeOf(beside).model, transform(beside)});
    }

    // Cells with about one chance in two, in three colours, and never none.
    static std::shared_ptr<QD_ShapeModel> RandomModel(std::mt19937& rng, const LRV_Vec3i& size)
    {
        auto m = std::make_shared<QD_ShapeModel>(size);
        for (int z = 0; z < size[2]; ++z)
            for (int y = 0; y < size[1]; ++y)
                for (int x = 0; x < size[0]; ++x)
                    if (rng() % 2 == 0 || m->voxels.count == 0)
                        m->voxels.Push(PackVoxel(x, y, z, 10 + int(rng() % 3)));
        return m;
    }

    // Exports every shape through "o <key>" into export/e-<n>-<name>.
    void ExportAll(const std::string& key)
    {
        answers->Push(OS_Answer::File(dir.File("export/e")));
        ASSERT_TRUE(Run("o " + key)) << key;
    }

    // The file of a shape.
    std::string FileOf(const Shape& s, const char* extension)
    {
        const std::string tail = "-" + s.name + "." + extension;
        for (const auto& e : std::filesystem::directory_iterator(dir.Path() / "export")) {
            const std::string name = e.path().filename().string();
            if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
                return e.path().string();
        }
        ADD_FAILURE() << "no file of " << s.name;
        return "";
    }

    std::vector<Shape> shapes;
    std::map<std::array<int, 3>, int> colourIndex;
};

void ExpectBox(const Mesh& mesh, const std::vector<ColouredCell>& cells)
{
    const auto [lo, hi] = mesh.Box();
    const auto [wantLo, wantHi] = CellBox(cells);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lo[i], wantLo[i]) << "axis " << i;
        EXPECT_EQ(hi[i], wantHi[i]) << "axis " << i;
    }
}

TEST_P(MeshPlacementTest, EveryShapeCoversTheCellsOfItsVoxelsInEveryOrientation)
{
    const auto& [kind, axis] = GetParam();
    // The plug-in key and its section of "config.txt".
    static const char* const kKeys[][2] = {{"pcl", "io_point"}, {"ply", "io_ply"}, {"cube", "io_cube"},
                                           {"obj", "io_obj"},   {"obj", "io_obj"},  {"mc", "io_mc"}};
    const char* const* key = kKeys[int(kind)];
    std::string options;
    if (*axis.text)
        options += std::string("axis : '") + axis.text + "' ";
    if (kind == Export::UnmergedObj)
        options += "merge : '0' ";
    if (!options.empty()) {
        std::filesystem::create_directories(g_editorGlobals.m_configFolder);
        WriteFileBytes(g_editorGlobals.m_configFolder + "config.txt",
                       std::string(key[1]) + " : { " + options + "}\n");
    }
    ExportAll(key[0]);

    QD_Transform axes;
    std::copy(axis.rotation.begin(), axis.rotation.end(), axes.r);
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const std::vector<ColouredCell> cells = SceneCells(s, axes);
        switch (kind) {
        case Export::Points: {
            // One point at each cell.
            const Mesh points = ReadPly(FileOf(s, "ply"), colourIndex);
            std::vector<ColouredCell> pointCells;
            for (size_t i = 0; i < points.vertices.size(); ++i) {
                const V3& p = points.vertices[i];
                pointCells.emplace_back(Cell{int(p[0]), int(p[1]), int(p[2])}, points.vertexColours[i]);
                EXPECT_EQ(p, (V3{std::floor(p[0]), std::floor(p[1]), std::floor(p[2])}));
            }
            std::sort(pointCells.begin(), pointCells.end());
            EXPECT_EQ(pointCells, cells);
            break;
        }
        case Export::Quads:
        case Export::Cubes: {
            const Mesh mesh = ReadPly(FileOf(s, "ply"), colourIndex);
            ExpectBox(mesh, cells);
            EXPECT_EQ(CoveredFaces(mesh, s.name), CellFaces(cells, kind == Export::Cubes));
            break;
        }
        case Export::MergedObj:
        case Export::UnmergedObj: {
            const Mesh mesh = ReadObj(FileOf(s, "obj"));
            ExpectBox(mesh, cells);
            EXPECT_EQ(CoveredFaces(mesh, s.name), CellFaces(cells, false));
            break;
        }
        case Export::MarchingCubes: {
            const Mesh mesh = ReadPly(FileOf(s, "ply"), colourIndex);
            ExpectBox(mesh, cells);
            EXPECT_EQ(CrossingPoints(mesh), CrossingPoints(cells));
            EXPECT_GT(EnclosedVolume(mesh), 0.0);
            break;
        }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, MeshPlacementTest,
                         testing::Combine(testing::Values(Export::Points, Export::Quads, Export::Cubes,
                                                          Export::MergedObj, Export::UnmergedObj,
                                                          Export::MarchingCubes),
                                          testing::ValuesIn(kAxisOptions)),
                         CaseName);

} // namespace
