// The mesh export options, the export matrix and the plain PLY writers
// (quads, point clouds, cubes), read back from the files they write.
#include "io/ply_plugins.h"

#include "io_test_support.h"

#include <cmath>
#include <memory>

namespace {

// Each of the six faces writes four vertices of its own, hence 24 instead of 8 shared corners.
// Faces come in the order -x, +x, -y, +y, -z, +z, with corners counter-clockwise seen from
// outside: the first runs (0,0,0), (0,0,1), (0,1,1), whose edges z then y turn towards -x. The
// test palette gives colour c as c, 255 - c, 7c mod 256, so 3 becomes 3 252 21.
const char* const kOneVoxelPly =
    "ply\n"
    "format ascii 1.0\n"
    "comment : Quadrell @ Lorvane\n"
    "element vertex 24\n"
    "property float x\n"
    "property float y\n"
    "property float z\n"
    "property uchar red\n"
    "property uchar green\n"
    "property uchar blue\n"
    "element face 6\n"
    "property list uchar int vertex_index\n"
    "end_header\n"
    "0 0 0 3 252 21\n0 0 1 3 252 21\n0 1 1 3 252 21\n0 1 0 3 252 21\n"
    "1 0 0 3 252 21\n1 1 0 3 252 21\n1 1 1 3 252 21\n1 0 1 3 252 21\n"
    "0 0 0 3 252 21\n1 0 0 3 252 21\n1 0 1 3 252 21\n0 0 1 3 252 21\n"
    "0 1 0 3 252 21\n0 1 1 3 252 21\n1 1 1 3 252 21\n1 1 0 3 252 21\n"
    "0 0 0 3 252 21\n0 1 0 3 252 21\n1 1 0 3 252 21\n1 0 0 3 252 21\n"
    "0 0 1 3 252 21\n1 0 1 3 252 21\n1 1 1 3 252 21\n0 1 1 3 252 21\n"
    "4 0 1 2 3\n4 4 5 6 7\n4 8 9 10 11\n4 12 13 14 15\n4 16 17 18 19\n4 20 21 22 23\n";

// With options "0" the pivot is not subtracted, so the voxel in cell 0 spans 0 to 1 on every axis.
TEST(PlyExport, OneVoxelWithOptionsZeroIsExact)
{
    ScratchDir dir;
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 3}});
    QD_Plugin_PLY ply;
    const std::string path = dir.File("one.ply");
    ASSERT_TRUE(ply.ExportModel(path.c_str(), "0", &m, nullptr));
    EXPECT_EQ(ReadFileBytes(path), kOneVoxelPly);
    EXPECT_EQ(FilesIn(dir), 1u) << "no temporary file stays";
}

// Options "1" moves the pivot, a fraction of the model size, to the origin. The default 0.5 of
// size 1 shifts the corners 0 and 1 to -0.5 and 0.5.
TEST(PlyExport, OptionsOneCentresOnThePivot)
{
    ScratchDir dir;
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 3}});
    QD_Plugin_PLY ply;
    const std::string path = dir.File("one.ply");
    ASSERT_TRUE(ply.ExportModel(path.c_str(), "1", &m, nullptr));
    PlyFile file(path);
    ASSERT_EQ(file.vertices.size(), 24u);
    for (const auto& v : file.vertices)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(std::fabs(v[size_t(c)]), 0.5);

    // pivot 2 is stored as 1: the pivot is the far corner.
    TestConfig config("io_ply : { pivot : '2' }", "io_ply");
    ply.ReadOptions(config.section.node);
    // Size 2 with pivot 1 puts the origin at (2, 2, 2), so the voxel spanning 0 to 1 lands on -2
    // to -1. An unclamped pivot of 2 would give -4 and -3.
    const QD_PaletteModel m2 = MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0, 3}});
    ASSERT_TRUE(ply.ExportModel(path.c_str(), "1", &m2, nullptr));
    PlyFile far(path);
    for (const auto& v : far.vertices)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(v[size_t(c)] == -2 || v[size_t(c)] == -1);
}

// Whether every face line of the one-voxel export is reversed, and where
// the corner (0, 0, 1) of the first face lands. A mirror, the caller's or
// the axis option's, keeps the voxel on its cell (cell 0 onto cell 0), so
// its -x face, at x = 0, lands at x = 1 under "-x", and its corner z = 1
// lands at y = 0 under "x-zy" (output y from model -z).
struct WindingCase {
    // Options placed inside the io_ply section; empty text leaves the defaults.
    const char* config;
    bool mirror;  // caller's transform mirrors x
    bool reversed;
    std::array<double, 3> corner;
};

TEST(PlyExport, WindingTable)
{
    // By default a mirror reverses the faces; cw 1 inverts that, and cw 2 reverses them with or
    // without a mirror. The axis option counts as a mirror only when its determinant is negative:
    // "-x" has one sign change, while "x-zy" combines a swap with a sign change, which cancel out.
    // Axis letters work in either case. Scale multiplies the corner, sign included, and leaves the
    // expected order forward.
    const WindingCase cases[] = {
        {"", false, false, {0, 0, 1}},
        {"cw : '1'", false, true, {0, 0, 1}},
        {"cw : '2'", false, true, {0, 0, 1}},
        {"", true, true, {1, 0, 1}},
        {"cw : '1'", true, false, {1, 0, 1}},
        {"cw : '2'", true, true, {1, 0, 1}},
        {"axis : '-x'", false, true, {1, 0, 1}},
        {"axis : 'x-zy'", false, false, {0, 0, 0}},
        {"axis : 'X-ZY'", false, false, {0, 0, 0}},
        {"scale : '-1'", false, false, {0, 0, -1}},
        {"scale : '2'", false, false, {0, 0, 2}},
    };
    for (const WindingCase& c : cases) {
        SCOPED_TRACE(std::string(c.config) + (c.mirror ? " mirrored" : ""));
        ScratchDir dir;
        TestConfig config(std::string("io_ply : { ") + c.config + " }", "io_ply");
        QD_Plugin_PLY ply;
        ply.ReadOptions(config.section.node);
        const QD_PaletteModel m = MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 3}});
        // Only the first matrix entry is changed, which negates x and makes the caller's transform
        // a mirror.
        QD_Transform mirror;
        mirror.r[0] = -1;
        const std::string path = dir.File("w.ply");
        ASSERT_TRUE(ply.ExportModel(path.c_str(), "0", &m, c.mirror ? &mirror : nullptr));
        PlyFile file(path);
        ASSERT_EQ(file.faces.size(), 6u);
        // Faces share no vertices, so face f owns indices 4f to 4f + 3: face 1 reads 4 5 6 7, or 7
        // 6 5 4 when reversed.
        for (size_t f = 0; f < 6; ++f) {
            const int n = int(4 * f);
            const std::vector<int> forward = {n, n + 1, n + 2, n + 3}, backward = {n + 3, n + 2, n + 1, n};
            EXPECT_EQ(file.faces[f], c.reversed ? backward : forward) << "face " << f;
        }
        // Reversal changes the index lines only, not the vertex order, so vertex 1 is the model
        // corner (0, 0, 1) in every case.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(file.vertices[1][size_t(k)], c.corner[size_t(k)]);
    }
}

TEST(MeshOptions, ReadAndClamped)
{
    struct Case {
        const char* text;
        void (*check)(const QD_MeshOptions&);
    };
    // Margin and pivot are clamped to 0..1, whereas scale keeps its sign. A single pivot number
    // fills all three axes; two numbers are not accepted and leave the default 0.5.
    const Case cases[] = {
        {"margin : '-1'", [](const QD_MeshOptions& o) { EXPECT_EQ(o.m_margin, 0.0f); }},
        {"margin : '2'", [](const QD_MeshOptions& o) { EXPECT_EQ(o.m_margin, 1.0f); }},
        {"margin : 'wide'", [](const QD_MeshOptions& o) { EXPECT_EQ(o.m_margin, 0.0f); }},
        {"pivot : '2'",
         [](const QD_MeshOptions& o) { EXPECT_EQ(std::vector<float>(o.m_pivot, o.m_pivot + 3), std::vector<float>(3, 1.0f)); }},
        {"pivot : '-1 0.25 3'",
         [](const QD_MeshOptions& o) {
             // Each component is clamped separately: -1 becomes 0, 0.25 stays and 3 becomes 1.
             EXPECT_EQ(std::vector<float>(o.m_pivot, o.m_pivot + 3), (std::vector<float>{0.0f, 0.25f, 1.0f}));
         }},
        {"pivot : '1 2'",
         [](const QD_MeshOptions& o) { EXPECT_EQ(std::vector<float>(o.m_pivot, o.m_pivot + 3), std::vector<float>(3, 0.5f)); }},
        {"scale : '-1'", [](const QD_MeshOptions& o) { EXPECT_EQ(o.m_scale, -1.0f); }},
        {"tc_offset : '0.25'",
         [](const QD_MeshOptions& o) {
             EXPECT_EQ(o.m_tcOffset[0], 0.25f);
             EXPECT_EQ(o.m_tcOffset[1], 0.25f);
         }},
        {"sample_offset : '0.5 1 2'",
         [](const QD_MeshOptions& o) {
             // Unlike the pivot, the sample offset is not clamped, so 2 survives.
             EXPECT_EQ(std::vector<float>(o.m_sampleOffset, o.m_sampleOffset + 3), (std::vector<float>{0.5f, 1.0f, 2.0f}));
         }},
        {"cw : '2' merge : '0'",
         [](const QD_MeshOptions& o) {
             EXPECT_EQ(o.m_cw, 2);
             EXPECT_EQ(o.m_merge, 0);
         }},
        {"axis : 'x-zy'",
         [](const QD_MeshOptions& o) {
             // Entry i names the model axis that feeds output axis i: output y takes model z with
             // sign -1, and output z takes model y.
             EXPECT_EQ(std::vector<int>(o.m_axisIndex, o.m_axisIndex + 3), (std::vector<int>{0, 2, 1}));
             EXPECT_EQ(std::vector<int>(o.m_axisSign, o.m_axisSign + 3), (std::vector<int>{1, -1, 1}));
         }},
        {"axis : '-x'",
         [](const QD_MeshOptions& o) {
             EXPECT_EQ(std::vector<int>(o.m_axisIndex, o.m_axisIndex + 3), (std::vector<int>{0, 1, 2}));
             EXPECT_EQ(std::vector<int>(o.m_axisSign, o.m_axisSign + 3), (std::vector<int>{-1, 1, 1}));
         }},
        {"axis : '- 1 +z ? zzzz'",
         [](const QD_MeshOptions& o) {
             // Characters other than axis letters and signs are skipped, the plus overrides the
             // earlier minus, and letters after the third are ignored.
             EXPECT_EQ(std::vector<int>(o.m_axisIndex, o.m_axisIndex + 3), (std::vector<int>{2, 2, 2}));
             EXPECT_EQ(std::vector<int>(o.m_axisSign, o.m_axisSign + 3), (std::vector<int>{1, 1, 1}));
         }},
        {"axis : '-?y'",
         [](const QD_MeshOptions& o) {
             // A minus stays pending across an unknown character until the next axis letter.
             EXPECT_EQ(o.m_axisIndex[0], 1);
             EXPECT_EQ(o.m_axisSign[0], -1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestConfig config(std::string("io_cube : { ") + c.text + " }", "io_cube");
        QD_MeshOptions options;
        options.ReadOptions(config.section.node);
        c.check(options);
    }

    // A missing section, file or key keeps every default.
    QD_MeshOptions defaults;
    // The file holds only io_ply but io_cube is asked for; a margin of 0.5 would reveal that the
    // wrong section was read.
    TestConfig other("io_ply : { margin : '0.5' }", "io_cube");
    defaults.ReadOptions(other.section.node);
    EXPECT_EQ(defaults.m_margin, 0.0f);
    EXPECT_EQ(defaults.m_merge, 1);
    QD_ConfigSection missing;
    missing.Load("/no/such/config.txt", "io_ply");
    EXPECT_TRUE(missing.node.IsNil());
}

TEST(CubeExport, MarginShrinksCubesAboutTheirCentres)
{
    // The offset is half the cube's side, (1 - margin) / 2: margin 0.5 gives 0.25, and -1 is
    // clamped to 0 and gives 0.5. Margin 1 collapses all corners onto the centre, yet 8 vertices
    // and 6 faces are still written.
    for (const auto& [text, offset] : {std::pair{"0.5", 0.25}, std::pair{"0", 0.5}, std::pair{"-1", 0.5},
                                       std::pair{"1", 0.0}}) {
        SCOPED_TRACE(text);
        ScratchDir dir;
        TestConfig config(std::string("io_cube : { margin : '") + text + "' }", "io_cube");
        // Built from the file that TestConfig wrote, so the plug-in finds its own section instead
        // of being handed a node.
        std::unique_ptr<QD_Plugin> cube(NewConfiguredPlugin<QD_Plugin_Cube>(config.dir.File("config.txt")));
        const QD_PaletteModel m = MakeModel(LRV_Vec3i(4, 4, 8), {{2, 3, 4, 9}});
        const std::string path = dir.File("c.ply");
        ASSERT_TRUE(cube->ExportModel(path.c_str(), "0", &m, nullptr));
        PlyFile file(path);
        ASSERT_EQ(file.vertices.size(), 8u);
        ASSERT_EQ(file.faces.size(), 6u);
        // Bits 0, 1 and 2 of the corner number select the high side in x, y and z. With offset
        // 0.25, corner 5 is high in x and z: (2.75, 3.25, 4.75).
        for (size_t k = 0; k < 8; ++k) {
            const double centre[3] = {2.5, 3.5, 4.5};
            for (int c = 0; c < 3; ++c) {
                const double sign = ((k >> c) & 1) ? 1.0 : -1.0;
                EXPECT_DOUBLE_EQ(file.vertices[k][size_t(c)], centre[c] + sign * offset) << "corner " << k;
            }
            EXPECT_EQ(file.vertices[k][3], 9);
        }
        // Corners 0, 4, 6, 2 all have bit 0 clear, which makes this the -x face; 4, 5, 7, 6 below
        // have bit 2 set, the +z face.
        EXPECT_EQ(file.faces[0], (std::vector<int>{0, 4, 6, 2}));
        EXPECT_EQ(file.faces[5], (std::vector<int>{4, 5, 7, 6}));
    }
}

TEST(PointCloudExport, OneVertexPerVoxelAndNoFaces)
{
    ScratchDir dir;
    TestConfig config("io_point : { sample_offset : '0.5' }", "io_point");
    QD_Plugin_PCL pcl;
    pcl.ReadOptions(config.section.node);
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(8, 8, 8), {{0, 0, 0, 1}, {7, 2, 5, 200}, {3, 3, 3, 4}});
    const std::string path = dir.File("p.ply");
    ASSERT_TRUE(pcl.ExportModel(path.c_str(), "0", &m, nullptr));
    PlyFile file(path);
    // The header must have no face element at all, not one with a count of zero.
    EXPECT_EQ(file.declaredFaces, -1);
    for (const std::string& line : file.header)
        EXPECT_EQ(line.find("face"), std::string::npos) << line;
    ASSERT_EQ(file.vertices.size(), 3u);
    // Vertices follow the voxel order, so this is voxel (7, 2, 5) moved by 0.5 on each axis; its
    // blue is 1400 mod 256 = 120.
    EXPECT_EQ(file.vertices[1], (std::array<double, 6>{7.5, 2.5, 5.5, 200, 55, (7 * 200) & 255}));
}

// Every writer's header counts match what follows, for a random model with
// several colours.
TEST(MeshExport, HeaderCountsEqualTheLines)
{
    // The fixed seed yields the same number sequence on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    const QD_PaletteModel m = RandomModel(rng, LRV_Vec3i(6, 5, 4), 0.4f, 3);
    ScratchDir dir;
    QD_Plugin_PLY ply;
    QD_Plugin_PCL pcl;
    QD_Plugin_Cube cube;
    // The second value is the corner count each face must have. A point cloud has no faces, so
    // with 0 any face line with corners fails the check.
    const std::pair<QD_Plugin_Mesh*, size_t> writers[] = {{&ply, 4}, {&pcl, 0}, {&cube, 4}};
    for (const auto& [writer, corners] : writers) {
        const std::string path = dir.File("h.ply");
        ASSERT_TRUE(writer->ExportModel(path.c_str(), "1", &m, nullptr));
        PlyFile file(path);
        EXPECT_GT(file.vertices.size(), 0u);
        for (const auto& f : file.faces)
            EXPECT_EQ(f.size(), corners);
    }
}

} // namespace
