// Names written into the text formats stay on their lines: a node name may
// hold line breaks and other control characters (the rename command decodes
// escapes and scene files keep them), and an export path may too.

#include "io/mc_plugin.h"
#include "io/obj_plugin.h"

#include "base/text.h"
#include "io_test_support.h"

#include <gtest/gtest.h>

namespace {

// The name and the file vary separately, so a failing case shows which of the two broke a line.
struct NameCase {
    const char* label;
    std::string name; // the model's name
    std::string file; // the file name given to the export
    // The directory and the extension are gone, and each control character has become one
    // underscore: "x\r\nend_header" reads "x__end_header", with two underscores for the two
    // characters of the line break.
    std::string line; // the name as written
};

// The first name carries text that would pass for real OBJ and PLY lines if its breaks survived;
// in the last case only the path holds a break, and the object name must come out untouched.
const NameCase kNames[] = {
    {"LineBreaks", "dir/a\nmtllib evil\nusemtl x\r\nend_header.vox", "out", "a_mtllib evil_usemtl x__end_header"},
    {"ControlCharacters", std::string("t\tab\x01\x7F" "z.vox"), "out", "t_ab__z"},
    {"PathWithALineBreak", "plain.vox", "two\nlines", "plain"},
};

class ExportedNames : public testing::TestWithParam<NameCase> {};

TEST_P(ExportedNames, MarchingCubesHeaderKeepsItsLines)
{
    const NameCase& c = GetParam();
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 1}}, c.name.c_str());
    ScratchDir dir;
    QD_Plugin_MC mc;
    const std::string path = dir.File(c.file + ".ply");
    ASSERT_TRUE(mc.ExportModel(path.c_str(), "0", &m, nullptr));
    PlyFile file(path);
    const std::vector<std::string> header = {"ply",
                                             "format ascii 1.0",
                                             "comment : " + c.line,
                                             "comment : Quadrell @ Lorvane",
                                             "element vertex 6",
                                             "property float x",
                                             "property float y",
                                             "property float z",
                                             "property uchar red",
                                             "property uchar green",
                                             "property uchar blue",
                                             "element face 8",
                                             "property list uchar int vertex_index",
                                             "end_header"};
    // Comparing the whole header catches a split comment as well as an early end_header, since
    // either one shifts or cuts the list.
    EXPECT_EQ(file.header, header);
    EXPECT_EQ(file.vertices.size(), 6u); // the octahedron's corners, shared
    // The single filled voxel is a corner of eight marching cells, and each cell cuts that corner
    // off with one triangle.
    EXPECT_EQ(file.faces.size(), 8u);
}

TEST_P(ExportedNames, ObjLinesNameTheMaterialFilesBesideIt)
{
    const NameCase& c = GetParam();
    const QD_PaletteModel m = MakeModel(LRV_Vec3i(1, 1, 1), {{0, 0, 0, 1}}, c.name.c_str());
    ScratchDir dir;
    QD_Plugin_OBJ obj;
    ASSERT_TRUE(obj.ExportModel(dir.File(c.file).c_str(), "0", &m, nullptr));
    // The .obj keeps the file name exactly as given, but the .mtl and .png are looked up under
    // this cleaned title, so the names written inside the text files must match the files on disk.
    const std::string title = NameForTextLine(c.file);
    const std::vector<std::string> lines = ReadLines(dir.File(c.file + ".obj"));
    const std::vector<std::string> head = {"# Quadrell @ Lorvane", "",          "# group",        "o " + c.line,
                                           "",                     "# material", "mtllib " + title + ".mtl",
                                           "usemtl palette",       "",          "# normals"};
    // The range compared next runs head.size() lines past begin(), so a shorter file has to stop
    // the test here.
    ASSERT_GE(lines.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + std::ptrdiff_t(head.size())), head);
    // Exactly one line of each kind: the name added none.
    for (const char* word : {"o", "mtllib", "usemtl"})
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return Words(l).size() &&
                                                                                            Words(l)[0] == word; }),
                  1)
            << word;
    const std::vector<std::string> mtl = ReadLines(dir.File(title + ".mtl"));
    // back() on an empty list is undefined, hence the fatal check.
    ASSERT_FALSE(mtl.empty());
    EXPECT_EQ(mtl.back(), "map_Kd " + title + ".png");
    EXPECT_FALSE(ReadFileBytes(dir.File(title + ".png")).empty());
}

// The label serves as the test name because GoogleTest accepts only letters, digits and
// underscores there, and needs each one unique.
INSTANTIATE_TEST_SUITE_P(Names, ExportedNames, testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
