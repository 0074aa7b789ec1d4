/*
 * Loads small OBJ texts into LRV_ObjMesh and checks the resulting arrays, the messages on stdout
 * and the fit into a target box. Most cases go through a real file in a scratch directory, which
 * also covers the opening step, while the box test loads from memory. Vertices, indices and
 * faceStarts are filled together by a load and emptied together when it fails. FitToBox then
 * changes the loaded vertices in place and returns the box they end up in.
 */
#include "base/obj_mesh.h"

#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies into a std::vector, which gtest can compare with the expected list and print on a
// mismatch.
std::vector<int> ToVector(const LRV_Array<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

const char* kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

} // namespace

// File indices start at one and stored ones at zero, so a face index 0 is reported as -1 and 4 as
// 3. Negative indices count back from the vertices read so far: with six vertices, -3 -2 -1 become
// 3 4 5, while -4 with only three gives 3 - 4 = -1 and fails.
TEST(ObjMesh, Fixtures)
{
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        // faceStarts has one entry more than there are faces. Face i covers the indices from
        // faceStarts[i] up to faceStarts[i + 1], so {0, 3, 6} means two triangles and an empty
        // file still gives {0}.
        std::vector<int> indices, faceStarts;
        std::string printed;
    } cases[] = {
        {"relative indices", std::string(kTriangle) + "f 1 2 3\n" + kTriangle + "f -3 -2 -1\n", true,
         {0, 1, 2, 3, 4, 5}, {0, 3, 6}, ""},
        {"texture and normal forms", std::string(kTriangle) + "f 1/2 2/2/3 3//3\n", true, {0, 1, 2}, {0, 3}, ""},
        {"upper-case records", "V 1 2 3\nV 4 5 6\nV 7 8 9\nF 3 2 1\n", true, {2, 1, 0}, {0, 3}, ""},
        {"quad and skipped records",
         "# a comment\nmtllib x.mtl\no thing\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
         "g group\ns off\nusemtl m\nf 1 2 3 4\n",
         true, {0, 1, 2, 3}, {0, 4}, ""},
        {"face on the last line without newline", std::string(kTriangle) + "f 1 +2 3", true, {0, 1, 2}, {0, 3}, ""},
        {"block comment", std::string(kTriangle) + "/* f 9 9 9 */ f 1 2 3\n", true, {0, 1, 2}, {0, 3}, ""},
        {"empty file", "", true, {}, {0}, ""},
        {"stray punctuation is reported and skipped", std::string(kTriangle) + "## two hashes\n", true, {}, {0},
         "unsupported punc\n[##]\n"},
        {"fourth coordinate is reported and skipped", "v 1 2 3 4\n", true, {}, {0}, "unsupported token\n"},
        // Vertex colours: each kind of unsupported record is reported once.
        {"coloured vertices report once",
         "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nv 1 1 0 1 1 1\n@ one\n@ two\n% three\nf 1 2 3\n", true, {0, 1, 2},
         {0, 3}, "unsupported token\nunsupported punc\n[@]\nunsupported punc\n[%]\n"},
        {"vertex zero", std::string(kTriangle) + "f 0 1 2\n", false, {}, {},
         "[Error] vertex index out of range: -1 out of 3 : Line 3\n"},
        {"index past the end", std::string(kTriangle) + "\nf 1 2 4\n", false, {}, {},
         "[Error] vertex index out of range: 3 out of 3 : Line 4\n"},
        {"relative index before the first vertex", std::string(kTriangle) + "f -4 1 2\n", false, {}, {},
         "[Error] vertex index out of range: -1 out of 3 : Line 3\n"},
        {"huge index", std::string(kTriangle) + "f 2147483648 1 2\n", false, {}, {},
         "[Error] vertex index out of range: -2147483649 out of 3 : Line 3\n"},
        {"comment after a face", std::string(kTriangle) + "f 1 2 3 # done\n", false, {}, {},
         "unknown type for face index\n"},
        {"vertex with two coordinates", "v 1 2\nv 3 4 5\n", false, {}, {}, ""},
        {"unterminated string", std::string(kTriangle) + "\"name\n", false, {}, {}, ""},
    };
    for (const Case& c : cases) {
        std::string path = dir.Write("mesh.obj", c.text);
        // A new mesh for each row, so nothing left by an earlier load can make a row pass.
        LRV_ObjMesh mesh;
        testing::internal::CaptureStdout();
        bool ok = mesh.Load(path.c_str());
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(printed, c.printed) << c.name;
        EXPECT_EQ(ToVector(mesh.indices), c.indices) << c.name;
        EXPECT_EQ(ToVector(mesh.faceStarts), c.faceStarts) << c.name;
        if (!ok) {
            EXPECT_EQ(mesh.vertices.count, 0) << c.name;
            // A failed load must give its storage back, not just reset the count.
            EXPECT_EQ(mesh.vertices.capacity, 0) << c.name;
        }
    }
}

TEST(ObjMesh, VerticesAndMissingFile)
{
    ScratchDir dir;
    LRV_ObjMesh mesh;
    // The temporary string returned by Write lives until the end of the full expression, so its
    // c_str() stays valid during Load.
    ASSERT_TRUE(mesh.Load(dir.Write("v.obj", "v -1.5 +2 3e1\nv .5 0 -0\n").c_str()));
    ASSERT_EQ(mesh.vertices.count, 2);
    EXPECT_FLOAT_EQ(mesh.vertices[0][0], -1.5f);
    EXPECT_FLOAT_EQ(mesh.vertices[0][1], 2.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[0][2], 30.0f);
    EXPECT_FLOAT_EQ(mesh.vertices[1][0], 0.5f);
    EXPECT_EQ(mesh.FaceCount(), 0);

    testing::internal::CaptureStdout();
    // Reuses the mesh that holds two vertices, so the zero counts below show that a failed open
    // also drops the old content.
    EXPECT_FALSE(mesh.Load(dir.File("missing.obj").c_str()));
    // The opener names the file and the reason; the mesh reader says its own line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Error] cannot read " + dir.File("missing.obj") + ": No such file or directory\nfailed to open obj file\n");
    EXPECT_EQ(mesh.vertices.count, 0);
    EXPECT_EQ(mesh.faceStarts.count, 0);
}

TEST(ObjMesh, FitToBox)
{
    LRV_ObjMesh mesh;
    const float target[6] = {0.5f, 0.5f, 0.5f, 10.5f, 20.5f, 30.5f};
    // With no vertices there is nothing to scale, and the result is an inverted box whose maximum
    // lies below its minimum.
    std::array<float, 6> empty = mesh.FitToBox(target);
    EXPECT_EQ(empty, (std::array<float, 6>{0, 0, 0, -1, -1, -1}));

    // Flat along z: the z ratio is huge, so the smaller of x (10/4) and y (20/2) wins.
    ASSERT_TRUE(mesh.LoadFromText("v 1 1 5\nv 5 1 5\nv 1 3 5\n"));
    // One scale serves all three axes to keep the proportions. It is 2.5 here, so y spans 2 * 2.5
    // = 5 and ends at 5.5, well short of the target's 20.5.
    std::array<float, 6> box = mesh.FitToBox(target);
    EXPECT_FLOAT_EQ(box[0], 0.5f);
    EXPECT_FLOAT_EQ(box[3], 10.5f);
    EXPECT_FLOAT_EQ(box[4], 0.5f + 2 * 2.5f);
    EXPECT_FLOAT_EQ(box[5], 0.5f);
    EXPECT_FLOAT_EQ(mesh.vertices[1][0], 10.5f);
    EXPECT_FLOAT_EQ(mesh.vertices[2][1], 5.5f);
    EXPECT_FLOAT_EQ(mesh.vertices[0][2], 0.5f);

    // Coordinates at the float limits stay finite.
    ASSERT_TRUE(mesh.LoadFromText("v -3.4e38 0 0\nv 3.4e38 1 1\n"));
    box = mesh.FitToBox(target);
    for (float f : box)
        EXPECT_TRUE(std::isfinite(f));
    for (const auto& v : mesh.vertices)
        for (int a = 0; a < 3; ++a)
            EXPECT_TRUE(std::isfinite(v[a]));
}
