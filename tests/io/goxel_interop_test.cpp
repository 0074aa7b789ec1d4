// Qubicle Binary files checked against an independent voxel editor (goxel, a
// Debian package the test set-up installs): our files must read the same
// there, and its files the same here. goxel runs from the command line
// ("goxel -e OUT IN" converts by the extensions) on the test's X server.

#include "io/plugin_qb.h"
#include "io/plugin_vox.h"

#include "io_test_support.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <algorithm>
#include <random>
#include <sstream>

extern char** environ;

namespace {

// Runs goxel to convert `in` to `out`, its output sent to /dev/null. True when
// it exits with 0 and `out` exists.
bool GoxelConvert(const std::string& in, const std::string& out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "goxel", flag = "-e", target = out, source = in;
    char* argv[] = {program.data(), flag.data(), target.data(), source.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "goxel", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(out);
}

struct Voxel {
    int x, y, z;
    LRV_RGBA8 colour;
    bool operator<(const Voxel& o) const
    {
        return std::tie(x, y, z, colour.r, colour.g, colour.b) < std::tie(o.x, o.y, o.z, o.colour.r, o.colour.g, o.colour.b);
    }
    bool operator==(const Voxel& o) const
    {
        return x == o.x && y == o.y && z == o.z && colour.r == o.colour.r && colour.g == o.colour.g &&
               colour.b == o.colour.b;
    }
};

// Moves the voxels so that their least coordinate on each axis is 0, sorted:
// two programs may put the model anywhere, but not mirror or scatter it.
std::vector<Voxel> Normalised(std::vector<Voxel> v)
{
    int lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX};
    for (const Voxel& e : v) {
        lo[0] = std::min(lo[0], e.x);
        lo[1] = std::min(lo[1], e.y);
        lo[2] = std::min(lo[2], e.z);
    }
    for (Voxel& e : v) {
        e.x -= lo[0];
        e.y -= lo[1];
        e.z -= lo[2];
    }
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<Voxel> ModelVoxels(const QD_PaletteModel& m)
{
    std::vector<Voxel> v;
    for (uint32_t w : m.model.voxels)
        v.push_back({int(VoxelX(w)), int(VoxelY(w)), int(VoxelZ(w)), m.palette.colours[VoxelColour(w)]});
    return Normalised(v);
}

// goxel's text export: "X Y Z RRGGBB" per voxel, z up as in our models.
std::vector<Voxel> GoxelTextVoxels(const std::string& path)
{
    std::vector<Voxel> v;
    for (const std::string& line : ReadLines(path)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        Voxel e{};
        std::string hex;
        in >> e.x >> e.y >> e.z >> hex;
        const unsigned long rgb = std::stoul(hex, nullptr, 16);
        e.colour = LRV_RGBA8(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255);
        v.push_back(e);
    }
    return Normalised(v);
}

// An asymmetric model: random voxels of many colours in a box with three
// different sides, so any mirror or swap of axes shows.
QD_PaletteModel TestModel()
{
    std::mt19937 rng(39);
    return RandomModel(rng, LRV_Vec3i(5, 7, 9), 0.3f, 60);
}

TEST(GoxelInterop, OurQbFilesReadTheSameInGoxel)
{
    ScratchDir dir;
    const QD_PaletteModel model = TestModel();
    const std::string qb = dir.File("ours.qb"), txt = dir.File("ours.txt");
    ASSERT_TRUE(QD_Plugin_QB().ExportModel(qb.c_str(), "0", &model, nullptr));
    ASSERT_TRUE(GoxelConvert(qb, txt));
    EXPECT_EQ(GoxelTextVoxels(txt), ModelVoxels(model));
}

TEST(GoxelInterop, GoxelQbFilesReadTheSameHere)
{
    // goxel reads our file into a layer of its own beside an empty one and
    // writes it back right-handed, declaring both layers but storing only the
    // one with voxels.
    ScratchDir dir;
    const QD_PaletteModel model = TestModel();
    const std::string ours = dir.File("ours.qb"), theirs = dir.File("goxel.qb");
    ASSERT_TRUE(QD_Plugin_QB().ExportModel(ours.c_str(), "0", &model, nullptr));
    ASSERT_TRUE(GoxelConvert(ours, theirs));

    QD_PaletteModel back;
    back.palette = model.palette;
    testing::internal::CaptureStdout();
    const bool read = QD_Plugin_QB().ImportModel(theirs.c_str(), "", &back);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(read) << printed;
    EXPECT_EQ(ModelVoxels(back), ModelVoxels(model));
    EXPECT_EQ(back.model.size, model.model.size);
    EXPECT_NE(printed.find("[Warn] QB : the file holds 1 of the 2 matrices it declares\n"), std::string::npos)
        << printed;
}

} // namespace
