// The mesh writers against the files kept under data/mesh_golden: the same
// bytes for every writer but marching cubes, whose vertices are shared, so
// that its file is compared as the set of triangles it draws (corner
// positions and colours, in winding order). Beside them, the number
// formatter against printf's "%g".
#include "io/text_output.h"

#include "mesh_export_fixtures.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <set>

namespace {

std::string Golden(const std::string& file)
{
    return ReadFileBytes(QD_TEST_DATA_DIR "/mesh_golden/" + file);
}

using Corner = std::array<double, 6>;
using Triangle = std::array<Corner, 3>;

// The triangles of a PLY file by their corners, each started at its least
// corner (the winding kept), sorted.
std::vector<Triangle> TrianglesByCorners(const PlyFile& file)
{
    std::vector<Triangle> out;
    for (const auto& f : file.faces) {
        EXPECT_EQ(f.size(), 3u);
        if (f.size() != 3)
            continue;
        Triangle t;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(f[i] >= 0 && size_t(f[i]) < file.vertices.size());
            t[i] = file.vertices.at(size_t(f[i]));
        }
        const size_t least = size_t(std::min_element(t.begin(), t.end()) - t.begin());
        std::rotate(t.begin(), t.begin() + std::ptrdiff_t(least), t.end());
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class MeshGolden : public testing::TestWithParam<MeshExportCase> {};

TEST_P(MeshGolden, ExportReadsAsTheKeptFile)
{
    const MeshExportCase& c = GetParam();
    ScratchDir dir;
    const std::string file = std::string(c.name) + "." + MeshExportExtension(c.kind);
    const std::string path = dir.File(file);
    ASSERT_TRUE(ExportMeshCase(c, path));
    const std::string golden = Golden(file);
    ASSERT_FALSE(golden.empty()) << file;
    if (c.kind != MeshExportKind::Mc) {
        EXPECT_EQ(ReadFileBytes(path), golden);
        if (c.kind == MeshExportKind::Obj) {
            EXPECT_EQ(ReadFileBytes(dir.File(std::string(c.name) + ".mtl")), Golden(std::string(c.name) + ".mtl"));
        }
        return;
    }
    PlyFile written(path), kept(QD_TEST_DATA_DIR "/mesh_golden/" + file);
    // The header differs in the vertex count only.
    ASSERT_EQ(written.header.size(), kept.header.size());
    for (size_t i = 0; i < kept.header.size(); ++i)
        if (kept.header[i].rfind("element vertex ", 0) != 0) {
            EXPECT_EQ(written.header[i], kept.header[i]);
        }
    EXPECT_EQ(written.declaredFaces, kept.declaredFaces);
    EXPECT_LT(written.vertices.size(), kept.vertices.size()) << "corners are shared";
    EXPECT_EQ(TrianglesByCorners(written), TrianglesByCorners(kept));
    // Every vertex is used, and none is written twice.
    std::vector<bool> used(written.vertices.size());
    for (const auto& f : written.faces)
        for (int v : f)
            used.at(size_t(v)) = true;
    EXPECT_EQ(std::count(used.begin(), used.end(), false), 0);
    std::set<Corner> distinct(written.vertices.begin(), written.vertices.end());
    EXPECT_EQ(distinct.size(), written.vertices.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshGolden, testing::ValuesIn(MeshExportCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Marching cubes with shared vertices, byte for byte: the vertices numbered
// in the order the march meets them, however the march is divided. The
// models have more layers of blocks than there are pieces of the march,
// in counts that do not divide evenly. The mesh goes aside in blocks as it
// is gathered; with blocks of one row of blocks each, a run's first layer
// (whose lowest plane it shares with the run below) spans many of them, and
// the file stays the same.
TEST(McGolden, SharedVerticesKeepTheirNumbers)
{
    const MeshExportCase cases[] = {
        {"mc_shared_shell", MeshExportKind::Mc, "", "1", GoldenShell24},
        {"mc_shared_noise", MeshExportKind::Mc, "io_mc : { cw : '1' }", "0", GoldenNoise},
        {"mc_shared_one", MeshExportKind::Mc, "", "0", GoldenOneVoxel},
    };
    for (const MeshExportCase& c : cases)
        for (const size_t blockBytes : {size_t(0), size_t(1)}) {
            SCOPED_TRACE(blockBytes);
            ScratchDir dir;
            const std::string path = dir.File(std::string(c.name) + ".ply");
            ASSERT_TRUE(ExportMeshCase(c, path, blockBytes)) << c.name;
            const std::string golden = Golden(std::string(c.name) + ".ply");
            ASSERT_FALSE(golden.empty()) << c.name;
            EXPECT_TRUE(ReadFileBytes(path) == golden) << c.name;
            EXPECT_EQ(FilesIn(dir), 1u) << "the scratch file stays";
        }
}

std::string Formatted(double v)
{
    char text[kGeneralNumberMax];
    return std::string(text, FormatGeneralNumber(text, v));
}

std::string Printed(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

TEST(GeneralNumber, WritesWhatPrintfWrites)
{
    const double table[] = {0.0,       -0.0,      1.0,       -1.0,     0.5,        -0.5,      0.125,    -0.375,
                            12.25,     999999.0,  -999999.0, 1e6,      -1e6,       1000000.5, 99999.5,  123456.5,
                            12345.25,  1234.125,  12345.125, 123.875,  1e-5,       0.1,       0.3,      1.0 / 3.0,
                            2.0 / 3.0, 1e300,     -1e-300,   1e15 + 1, 65536.0625, 4.5e-7,    3.5e6,    7.0e5 + 0.5};
    for (double v : table)
        EXPECT_EQ(Formatted(v), Printed(v)) << v;
    EXPECT_EQ(Formatted(std::numeric_limits<double>::infinity()), Printed(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(Formatted(-std::numeric_limits<double>::infinity()), Printed(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ(Formatted(std::nan("")), Printed(std::nan("")));

    // Every eighth over a wide range, and floats of every size.
    for (int i = -2100000; i <= 2100000; i += 7) {
        const double v = double(i) / 8.0;
        ASSERT_EQ(Formatted(v), Printed(v)) << v;
    }
    for (long long i = 7990000; i <= 8010000; ++i) {
        const double v = double(i) / 8.0;
        ASSERT_EQ(Formatted(v), Printed(v)) << v;
    }
    std::mt19937 rng(5);
    std::uniform_int_distribution<uint32_t> bits;
    for (int i = 0; i < 200000; ++i) {
        const uint32_t b = bits(rng);
        float f;
        std::memcpy(&f, &b, 4);
        ASSERT_EQ(Formatted(f), Printed(f)) << f;
    }
}

// Text held in memory comes out whole, however long; a file that refuses
// writes stops the output.
TEST(TextOutput, HeldTextAndFailedWrites)
{
    QD_TextOutput held;
    std::string expected;
    for (int i = 0; i < 50000; ++i) {
        held.Integer(i).Char(' ').Number(i * 0.25).Text(" x\n");
        expected += std::to_string(i) + " " + Printed(i * 0.25) + " x\n";
    }
    EXPECT_EQ(held.Held(), expected);

    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    {
        QD_TextOutput out(full);
        for (int i = 0; i < 100000 && out.Ok(); ++i)
            out.Text("0123456789");
        EXPECT_FALSE(out.Finish());
        EXPECT_FALSE(out.Ok());
    }
    std::fclose(full);
}

// Parts formatted on several threads come out in order, whatever their
// size against the number of items; a file that refuses writes stops them.
TEST(TextOutput, PartsComeOutInOrder)
{
    auto line = [](QD_TextOutput& text, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            text.Integer((long long)i).Char(' ').Number(double(i) * 0.125).Char('\n');
    };
    std::string expected;
    for (size_t i = 0; i < 20000; ++i)
        expected += std::to_string(i) + " " + Printed(double(i) * 0.125) + "\n";
    for (const size_t partsOf : {size_t(1), size_t(7), size_t(1000), size_t(19999), size_t(20000), size_t(50000)}) {
        ScratchDir dir;
        const std::string path = dir.File("parts.txt");
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        {
            QD_TextOutput out(file);
            out.Text("head\n");
            EXPECT_TRUE(out.WriteParts(20000, line, partsOf));
            EXPECT_TRUE(out.WriteParts(0, line, partsOf));
            out.Text("tail\n");
            EXPECT_TRUE(out.Finish());
        }
        std::fclose(file);
        EXPECT_EQ(ReadFileBytes(path), "head\n" + expected + "tail\n") << partsOf;
    }
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    {
        QD_TextOutput out(full);
        EXPECT_FALSE(out.WriteParts(2000000, line, 1000));
        EXPECT_FALSE(out.Finish());
    }
    std::fclose(full);
}

} // namespace
