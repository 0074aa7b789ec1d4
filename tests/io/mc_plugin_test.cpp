// The marching-cubes export, read back as PLY.
#include "io/mc_plugin.h"

#include "io/mc_case_table.h"
#include "heap_watch.h"
#include "io_test_support.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

namespace {

std::string ExportMc(QD_Plugin_MC& mc, const ScratchDir& dir, const QD_PaletteModel& m, const char* name = "mc.ply")
{
    const std::string path = dir.File(name);
    EXPECT_TRUE(mc.ExportModel(path.c_str(), "0", &m, nullptr));
    return path;
}

int Unmatched(const PlyFile& file)
{
    return UnmatchedEdges(file.faces, [&](int v) {
        const auto& p = file.vertices[size_t(v)];
        return std::tuple<double, double, double>(p[0], p[1], p[2]);
    });
}

TEST(McExport, OneVoxelIsAClosedOctahedron)
{
    ScratchDir dir;
    QD_Plugin_MC mc;
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(3, 3, 3), {{1, 1, 1, 6}}, "maps/castle.vox");
    const std::string path = ExportMc(mc, dir, m);
    PlyFile file(path);
    // Its six corners, each shared by four triangles.
    EXPECT_EQ(file.vertices.size(), 6u);
    EXPECT_EQ(file.faces.size(), 8u);
    for (const auto& v : file.vertices) {
        int off = 0;
        for (int c = 0; c < 3; ++c) {
            const double d = std::fabs(v[size_t(c)] - 1.5);
            EXPECT_TRUE(d == 0 || d == 0.5) << v[size_t(c)];
            off += d == 0.5 ? 1 : 0;
        }
        EXPECT_EQ(off, 1);
        EXPECT_EQ(v[3], 6);
        EXPECT_EQ(v[4], 249);
    }
    EXPECT_EQ(Unmatched(file), 0);
    // The title comes right after the format line.
    ASSERT_GE(file.header.size(), 4u);
    EXPECT_EQ(file.header[1], "format ascii 1.0");
    EXPECT_EQ(file.header[2], "comment : castle");
    EXPECT_EQ(file.header[3], "comment : Quadrell @ Lorvane");
    EXPECT_EQ(file.header.back(), "end_header");
    EXPECT_EQ(file.faces[0], (std::vector<int>{0, 1, 2}));
}

TEST(McExport, NoTriangleMixesColours)
{
    ScratchDir dir;
    QD_Plugin_MC mc;
    std::mt19937 rng(21);
    std::vector<QD_PaletteModel> models;
    models.push_back(MakeModel(LRV_Vec3i(2, 1, 1), {{0, 0, 0, 2}, {1, 0, 0, 3}}));
    models.push_back(MakeModel(LRV_Vec3i(2, 2, 1), {{0, 0, 0, 2}, {1, 0, 0, 3}, {0, 1, 0, 4}}));
    for (int i = 0; i < 10; ++i)
        models.push_back(RandomModel(rng, LRV_Vec3i(4, 4, 4), 0.5f, 4));
    for (size_t i = 0; i < models.size(); ++i) {
        PlyFile file(ExportMc(mc, dir, models[i]));
        EXPECT_FALSE(file.faces.empty());
        for (const auto& f : file.faces) {
            ASSERT_EQ(f.size(), 3u);
            const auto& a = file.vertices[size_t(f[0])];
            for (int k : f)
                for (int c = 3; c < 6; ++c)
                    EXPECT_EQ(file.vertices[size_t(k)][size_t(c)], a[size_t(c)]) << "model " << i;
        }
    }
}

TEST(McExport, FullBoxGivesOnlyItsOuterSurface)
{
    ScratchDir dir;
    QD_Plugin_MC mc;
    QD_PaletteModel box = MakeModel(LRV_Vec3i(4, 3, 5), {});
    box.model.Fill(1);
    PlyFile file(ExportMc(mc, dir, box));
    EXPECT_FALSE(file.vertices.empty());
    for (const auto& v : file.vertices) {
        const bool onSurface = v[0] == 0 || v[0] == 4 || v[1] == 0 || v[1] == 3 || v[2] == 0 || v[2] == 5;
        EXPECT_TRUE(onSurface) << v[0] << " " << v[1] << " " << v[2];
    }
    EXPECT_EQ(Unmatched(file), 0);
}

// Blocks of one colour give a closed surface: random models check that the
// table's rows fit together across block faces, blocks of four diagonal
// corners (rows 105 and 150) included.
TEST(McExport, OneColourSurfacesAreClosed)
{
    ScratchDir dir;
    std::mt19937 rng(77);
    int checked = 0;
    for (int i = 0; i < 200 && checked < 40; ++i) {
        const QD_PaletteModel m = RandomModel(rng, LRV_Vec3i(4, 4, 3), 0.5f, 1);
        if (m.model.voxels.count == 0)
            continue;
        QD_Plugin_MC mc;
        PlyFile file(ExportMc(mc, dir, m));
        EXPECT_EQ(Unmatched(file), 0) << "model " << i;
        ++checked;
    }
    EXPECT_GE(checked, 20);
}

// The edges of the mesh, by the positions of their ends, that are not used
// by exactly two triangles, once in each direction: none in a closed surface.
int EdgesNotSharedByTwo(const PlyFile& file)
{
    using P = std::tuple<double, double, double>;
    std::map<std::pair<P, P>, int> directed;
    auto at = [&](int v) {
        const auto& p = file.vertices[size_t(v)];
        return P(p[0], p[1], p[2]);
    };
    for (const auto& f : file.faces)
        for (size_t i = 0; i < f.size(); ++i)
            ++directed[{at(f[i]), at(f[(i + 1) % f.size()])}];
    int bad = 0;
    for (const auto& [edge, n] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        if (n != 1 || back == directed.end() || back->second != 1)
            ++bad;
    }
    return bad;
}

struct ClosedCase {
    const char* name;
    LRV_Vec3i size;
    std::vector<std::array<int, 4>> voxels;
};

class McClosed : public testing::TestWithParam<ClosedCase> {};

TEST_P(McClosed, EveryEdgeIsSharedByTwoTriangles)
{
    const ClosedCase& c = GetParam();
    QD_PaletteModel m = MakeModel(c.size, {});
    std::vector<uint32_t> words;
    for (const auto& v : c.voxels)
        words.push_back(PackVoxel(v[0], v[1], v[2], v[3]));
    m = MakeRecord(c.size, words);
    ScratchDir dir;
    QD_Plugin_MC mc;
    PlyFile file(ExportMc(mc, dir, m));
    EXPECT_FALSE(file.faces.empty());
    EXPECT_EQ(EdgesNotSharedByTwo(file), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Models, McClosed,
    testing::Values(
        // A pentagon whose closing side joins two corners of one colour.
        ClosedCase{"TwoColoursPentagon", LRV_Vec3i(2, 3, 4), {{0, 1, 2, 1}, {0, 1, 3, 2}, {1, 1, 3, 1}, {1, 2, 3, 1}}},
        // Blocks whose four occupied corners touch only diagonally, in both
        // of their arrangements, next to blocks that keep such corners apart.
        ClosedCase{"FourDiagonalCorners", LRV_Vec3i(2, 2, 2), {{0, 0, 0, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}}},
        ClosedCase{"FourOtherDiagonalCorners", LRV_Vec3i(2, 2, 2),
                   {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}}},
        ClosedCase{"FourDiagonalCornersInFourColours", LRV_Vec3i(2, 2, 2),
                   {{0, 0, 0, 1}, {1, 1, 0, 2}, {1, 0, 1, 3}, {0, 1, 1, 4}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Random small models in one to five colours, dense and sparse: every export
// is a closed surface.
TEST(McExport, RandomModelsInAnyNumberOfColoursAreClosed)
{
    ScratchDir dir;
    std::mt19937 rng(105150);
    for (int i = 0; i < 240; ++i) {
        const int colours = 1 + i % 5;
        const float fill = (i / 5) % 2 ? 0.3f : 0.6f;
        const QD_PaletteModel m = RandomModel(rng, LRV_Vec3i(3 + i % 3, 3, 4), fill, colours);
        if (m.model.voxels.count == 0)
            continue;
        QD_Plugin_MC mc;
        PlyFile file(ExportMc(mc, dir, m));
        ASSERT_EQ(EdgesNotSharedByTwo(file), 0) << "model " << i << " in " << colours << " colours";
    }
}

TEST(McExport, CwReversesAndRepeatsAreIdentical)
{
    std::mt19937 rng(4);
    const QD_PaletteModel m = RandomModel(rng, LRV_Vec3i(5, 4, 3), 0.5f, 3);
    ScratchDir dir;
    QD_Plugin_MC first, second;
    const std::string a = ExportMc(first, dir, m, "a.ply"), b = ExportMc(second, dir, m, "b.ply");
    EXPECT_EQ(ReadFileBytes(a), ReadFileBytes(b));

    TestConfig config("io_mc : { cw : '1' }", "io_mc");
    QD_Plugin_MC cw;
    cw.ReadOptions(config.section.node);
    PlyFile forward(a), reversed(ExportMc(cw, dir, m, "cw.ply"));
    ASSERT_EQ(forward.faces.size(), reversed.faces.size());
    EXPECT_EQ(forward.vertices, reversed.vertices);
    for (size_t f = 0; f < forward.faces.size(); ++f)
        EXPECT_EQ(reversed.faces[f], (std::vector<int>{forward.faces[f][2], forward.faces[f][1], forward.faces[f][0]}));
}

// The file is complete and closed when the export returns, while the
// plug-in object still lives.
TEST(McExport, FileIsCompleteWhenTheExportReturns)
{
    std::mt19937 rng(8);
    const QD_PaletteModel m = RandomModel(rng, LRV_Vec3i(8, 8, 8), 0.5f, 3);
    ScratchDir dir;
    QD_Plugin_MC mc;
    const std::string path = ExportMc(mc, dir, m);
    PlyFile file(path);
    EXPECT_GT(file.faces.size(), 100u);
    EXPECT_EQ((long long)file.vertices.size(), mc.m_vertexCount);
}

TEST(McExport, PivotCentresTheModel)
{
    ScratchDir dir;
    QD_Plugin_MC mc;
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0, 1}, {1, 1, 1, 1}});
    const std::string path = dir.File("p.ply");
    ASSERT_TRUE(mc.ExportModel(path.c_str(), "1", &m, nullptr));
    PlyFile file(path);
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (const auto& v : file.vertices)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], v[size_t(c)]);
            hi[c] = std::max(hi[c], v[size_t(c)]);
        }
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(lo[c], -1);
        EXPECT_EQ(hi[c], 1);
    }
}

// A noisy model's mesh is many times the model (here about 90 MB of text
// for 64 cubed): the export puts the mesh aside in a scratch file as it
// marches, and writes the file from there once the header's counts are
// known. The heap holds the tables of a few layers and the parts of the
// file being formatted, not the mesh; the scratch file is gone afterwards.
TEST(McExport, TheHeapHoldsFarLessThanTheMesh)
{
    if (!HeapWatch::Available())
        GTEST_SKIP() << "measuring the heap needs the sanitizer's allocator";
    std::mt19937 rng(52);
    const QD_PaletteModel m = RandomModel(rng, LRV_Vec3i(64, 64, 64), 0.5f, 3);
    ScratchDir dir;
    const std::string path = dir.File("noise.ply");
    QD_Plugin_MC mc;
    size_t peak = 0;
    {
        HeapWatch watch;
        ASSERT_TRUE(mc.ExportModel(path.c_str(), "0", &m, nullptr));
        peak = watch.PeakBytes();
    }
    const size_t bytes = size_t(std::filesystem::file_size(path));
    EXPECT_GT(bytes, size_t(60) << 20);
    EXPECT_LT(peak, bytes / 4) << peak << " bytes of heap for a file of " << bytes;
    EXPECT_EQ(FilesIn(dir), 1u);
}

} // namespace
