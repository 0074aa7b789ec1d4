// Mesh exports through the program ("o ply", "o mc", "o cube", "o obj"),
// read back by an independent reader (assimp, a Debian package the test
// set-up installs, without its post-processing): it must take every file,
// with the counts of vertices and faces the file declares and the extent of
// the coordinates written. Turned models must land where another voxel
// editor (goxel, also installed by the set-up) puts them when it reads the
// scene file the program saved.

#include "e2e_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Reading {
    bool ok = false;
    long long vertices = -1, faces = -1;
    std::array<double, 3> lo{}, hi{};
};

// "assimp info <path> -r" (a raw import), its output parsed.
Reading ReadWithAssimp(const std::string& path)
{
    Reading r;
    const std::string command = "assimp info '" + path + "' -r 2>&1";
    int status = -1;
    const std::string output = ShellOutput(command, &status);
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Importing file ...", 0) == 0 && line.find("OK") != std::string::npos)
            r.ok = status == 0;
        std::sscanf(line.c_str(), "Vertices: %lld", &r.vertices);
        std::sscanf(line.c_str(), "Faces: %lld", &r.faces);
        std::sscanf(line.c_str(), "Minimum point (%lf %lf %lf)", &r.lo[0], &r.lo[1], &r.lo[2]);
        std::sscanf(line.c_str(), "Maximum point (%lf %lf %lf)", &r.hi[0], &r.hi[1], &r.hi[2]);
    }
    return r;
}

// What the file says of itself: for PLY the header's counts, for OBJ the
// corners of its "f" lines and their number; the extent of the positions.
Reading ReadOurselves(const std::string& path)
{
    Reading r;
    std::ifstream in(path);
    r.lo = {1e30, 1e30, 1e30};
    r.hi = {-1e30, -1e30, -1e30};
    auto extend = [&](double x, double y, double z) {
        const double v[3] = {x, y, z};
        for (int i = 0; i < 3; ++i) {
            r.lo[size_t(i)] = std::min(r.lo[size_t(i)], v[i]);
            r.hi[size_t(i)] = std::max(r.hi[size_t(i)], v[i]);
        }
    };
    std::string line;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".obj") == 0) {
        r.vertices = r.faces = 0;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key == "v") {
                double x = 0, y = 0, z = 0;
                words >> x >> y >> z;
                extend(x, y, z);
            } else if (key == "f") {
                ++r.faces;
                for (std::string corner; words >> corner;)
                    ++r.vertices;
            }
        }
        r.ok = true;
        return r;
    }
    long long vertices = -1;
    while (std::getline(in, line) && line != "end_header") {
        std::sscanf(line.c_str(), "element vertex %lld", &vertices);
        std::sscanf(line.c_str(), "element face %lld", &r.faces);
    }
    r.vertices = vertices;
    for (long long i = 0; i < vertices && std::getline(in, line); ++i) {
        double x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &x, &y, &z) == 3)
            extend(x, y, z);
    }
    r.ok = bool(in);
    return r;
}

void ExpectSameReading(const std::string& path)
{
    const Reading ours = ReadOurselves(path), theirs = ReadWithAssimp(path);
    ASSERT_TRUE(ours.ok) << path;
    EXPECT_TRUE(theirs.ok) << path;
    EXPECT_GT(ours.faces, 0) << path;
    EXPECT_EQ(theirs.vertices, ours.vertices) << path;
    EXPECT_EQ(theirs.faces, ours.faces) << path;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(theirs.lo[i], ours.lo[i], 1e-5) << path;
        EXPECT_NEAR(theirs.hi[i], ours.hi[i], 1e-5) << path;
    }
}

TEST(MeshExportReaders, ExportsOfThreeModelsReadTheSameInAssimp)
{
    const E2E_Outcome outcome = RunE2ECaseText("mesh_export_readers", R"(setup fixture layered_three vox/three.vox
args vox/three.vox
answer file export/m.ply
answer file export/mc.ply
answer file export/cube.ply
answer file export/mesh.obj
run o ply
run o mc
run o cube
run o obj
expect exit 0
expect line e2e: run ok: o ply
expect line e2e: run ok: o mc
expect line e2e: run ok: o cube
expect line e2e: run ok: o obj
)");
    for (const char* name : {"m", "mc", "cube", "mesh"})
        for (const char* model : {"-0-x", "-1", "-2"}) {
            const std::string extension = std::string(name) == "mesh" ? ".obj" : ".ply";
            ExpectSameReading(outcome.folder + "export/" + name + model + extension);
        }
    // Marching cubes shares the corners of its triangles.
    const Reading mc = ReadOurselves(outcome.folder + "export/mc-1.ply");
    EXPECT_EQ(mc.vertices, 6);
    EXPECT_EQ(mc.faces, 8);
}

TEST(MeshExportReaders, ExportsOfALargerCubeReadTheSameInAssimp)
{
    const E2E_Outcome outcome = RunE2ECaseText("mesh_export_readers_cube", R"(setup fixture model40 vox/cube.vox
args vox/cube.vox
answer file export/m.ply
answer file export/mc.ply
answer file export/mesh.obj
run o ply
run o mc
run o obj
expect exit 0
expect line e2e: run ok: o ply
expect line e2e: run ok: o mc
expect line e2e: run ok: o obj
)");
    for (const char* file : {"m.ply", "mc.ply", "mesh.obj"})
        ExpectSameReading(outcome.folder + "export/" + file);
}

using Cell = std::array<int, 3>;
using CellsByColour = std::map<std::string, std::set<Cell>>; // colour as "RRGGBB"

// The voxels goxel reads from a scene file: its text export ("goxel -e
// out.txt in.vox", one "X Y Z RRGGBB" line per voxel), by colour.
CellsByColour GoxelCells(const std::string& scene, const std::string& text)
{
    const std::string command = "goxel -e '" + text + "' '" + scene + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    CellsByColour cells;
    std::ifstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Cell c;
        std::string colour;
        if (words >> c[0] >> c[1] >> c[2] >> colour)
            cells[colour].insert(c);
    }
    return cells;
}

// The points of one of our point clouds, by colour.
CellsByColour PointCloudCells(const std::string& path)
{
    CellsByColour cells;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line) && line != "end_header") {
    }
    while (std::getline(in, line)) {
        double x = 0, y = 0, z = 0;
        int r = 0, g = 0, b = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %lf %d %d %d", &x, &y, &z, &r, &g, &b) != 6)
            continue;
        char colour[8];
        std::snprintf(colour, sizeof colour, "%02x%02x%02x", r & 255, g & 255, b & 255);
        cells[colour].insert(Cell{int(x), int(y), int(z)});
    }
    return cells;
}

TEST(MeshExportReaders, TurnedModelsLandWhereTheOtherEditorPutsTheirVoxels)
{
    // Each model has a colour of its own; goxel reads the saved scene file,
    // assimp every mesh file.
    const E2E_Outcome outcome = RunE2ECaseText("mesh_export_turned", R"(setup fixture turned_models vox/turned.vox
args vox/turned.vox
answer file export/p.ply
answer file export/q.ply
answer file export/c.ply
answer file export/o.obj
answer file export/s.ply
answer file vox/saved.vox
run o pcl
run o ply
run o cube
run o obj
run o mc
run saveas
expect exit 0
expect line e2e: run ok: o pcl
expect line e2e: run ok: o ply
expect line e2e: run ok: o cube
expect line e2e: run ok: o obj
expect line e2e: run ok: o mc
expect line e2e: run ok: saveas
)");
    const std::string exported = outcome.folder + "export/";
    const CellsByColour theirs = GoxelCells(outcome.folder + "vox/saved.vox", outcome.folder + "goxel.txt");
    ASSERT_EQ(theirs.size(), 4u);
    std::set<std::string> seen;
    for (const char* model : {"-0-a", "-1-b", "-2-c", "-3-d"}) {
        SCOPED_TRACE(model);
        const CellsByColour points = PointCloudCells(exported + "p" + model + ".ply");
        ASSERT_EQ(points.size(), 1u);
        const std::string& colour = points.begin()->first;
        EXPECT_TRUE(seen.insert(colour).second) << "two models of colour " << colour;
        const auto it = theirs.find(colour);
        ASSERT_NE(it, theirs.end()) << colour;
        const std::set<Cell>& cells = it->second;
        EXPECT_EQ(points.begin()->second, cells);

        std::array<double, 3> lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
        for (const Cell& c : cells)
            for (size_t i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], double(c[i]));
                hi[i] = std::max(hi[i], double(c[i] + 1));
            }
        for (const char* kind : {"q.ply", "c.ply", "o.obj", "s.ply"}) {
            const std::string file = std::string(kind, 1).append(model).append(kind + 1);
            const Reading mesh = ReadWithAssimp(exported + file);
            ASSERT_TRUE(mesh.ok) << file;
            EXPECT_EQ(mesh.lo, lo) << file;
            EXPECT_EQ(mesh.hi, hi) << file;
        }
    }
}

} // namespace
