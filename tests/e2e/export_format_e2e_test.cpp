// The export dialog writes the format the user chose. The file picker tells
// the path only: a name without an extension is followed by a list of the
// formats, a name whose extension several formats write by a list of those,
// and a name whose extension no format writes is refused with a notice.
// The scripted answers (a name as typed and the filter chosen in the
// dialog's list) come to the same. Each file written is identified by its
// content: the Quadrell and Qubicle files through goxel, the meshes through
// assimp and their own headers, the pictures by their size (our PNG reader),
// the volumes by their headers and lengths.

#include "e2e_run.h"

#include "base/image.h"
#include "base/png.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int32_t Int32At(const std::string& bytes, size_t at)
{
    int32_t v = 0;
    if (bytes.size() >= at + 4)
        std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The voxels goxel reads from a file (its text export: one line a voxel).
int GoxelVoxels(const std::string& path)
{
    const std::string text = path + ".goxel.txt";
    ShellOutput("goxel -e '" + text + "' '" + path + "' 2>&1");
    std::ifstream in(text);
    int voxels = 0;
    for (std::string line; std::getline(in, line);)
        voxels += !line.empty() && line[0] != '#';
    return voxels;
}

// Whether assimp reads the mesh with the vertex and face counts given (-1:
// some).
bool AssimpReads(const std::string& path, long long vertices, long long faces)
{
    std::istringstream lines(ShellOutput("assimp info '" + path + "' -r 2>&1"));
    bool ok = false;
    long long v = -1, f = -1;
    for (std::string line; std::getline(lines, line);) {
        ok = ok || (line.rfind("Importing file ...", 0) == 0 && line.find("OK") != std::string::npos);
        std::sscanf(line.c_str(), "Vertices: %lld", &v);
        std::sscanf(line.c_str(), "Faces: %lld", &f);
    }
    return ok && (vertices < 0 ? v > 0 : v == vertices) && (faces < 0 ? f > 0 : f == faces);
}

// The format of an export of the fixture "voxel" (one voxel in a 2-cube),
// told by the file's content alone; empty when it is none of them.
std::string FormatOf(const std::string& path)
{
    const std::string bytes = Bytes(path);
    if (bytes.compare(0, 4, "VOX ") == 0)
        return GoxelVoxels(path) == 1 ? "vox" : "";
    if (bytes.compare(0, 4, "XRAW") == 0)
        return bytes.size() == 24 + 8 + 1024 && Int32At(bytes, 8) == 2 ? "xraw" : "";
    if (bytes.compare(0, 4, std::string("\x01\x01\x00\x00", 4)) == 0)
        return GoxelVoxels(path) == 1 ? "qb" : "";
    if (Int32At(bytes, 0) == 2 && Int32At(bytes, 4) == 2 && Int32At(bytes, 8) == 2 && bytes.size() == 12 + 8 + 768)
        return "slab";
    if (bytes.compare(0, 4, "\x89PNG") == 0) {
        LRV_Image image;
        if (!ReadPNG(path.c_str(), &image))
            return "";
        // The isometric sprite, the front view (16 pixels a voxel) and the
        // slices (x columns, y rows per slice, the slices stacked).
        const struct {
            int w, h;
            const char* format;
        } sizes[] = {{100, 25, "iso"}, {32, 32, "2d"}, {2, 4, "slice"}};
        for (const auto& s : sizes)
            if (image.width == s.w && image.height == s.h)
                return s.format;
        return "";
    }
    if (bytes.compare(0, 4, "ply\n") == 0) {
        long long vertices = -1, faces = 0;
        std::istringstream lines(bytes);
        for (std::string line; std::getline(lines, line) && line != "end_header";) {
            std::sscanf(line.c_str(), "element vertex %lld", &vertices);
            std::sscanf(line.c_str(), "element face %lld", &faces);
        }
        // Quads, marching-cubes triangles, cube corners, one point.
        const struct {
            long long v, f;
            const char* format;
        } counts[] = {{24, 6, "ply"}, {6, 8, "mc"}, {8, 6, "cube"}, {1, 0, "pcl"}};
        for (const auto& c : counts)
            if (vertices == c.v && faces == c.f)
                return c.f == 0 || AssimpReads(path, c.v, c.f) ? c.format : "";
        return "";
    }
    if (bytes.find("\nv ") != std::string::npos && bytes.find("\nf ") != std::string::npos)
        return AssimpReads(path, -1, -1) ? "obj" : "";
    return "";
}

// The picker stand-in: prints the next line of its list of names, as the
// picker prints the file the user chose.
std::string StandInPicker(const std::string& dir, const std::vector<std::string>& names)
{
    std::ofstream(dir + "/names") << [&] {
        std::string all;
        for (const std::string& n : names)
            all += n + "\n";
        return all;
    }();
    const std::string path = dir + "/picker";
    std::ofstream(path) << "#!/bin/sh\nhead -n 1 '" << dir << "/names'\nsed -i 1d '" << dir << "/names'\n";
    chmod(path.c_str(), 0755);
    return path;
}

struct Row {
    const char* typed;  // the name the user typed
    const char* run;    // the export line (its key: the format offered first)
    int choose;         // the row chosen in the list asked next; 0: none asked
    const char* file;   // the file written; null: none
    const char* format; // its format
};

const char kAllFormats[] = "[Quadrell (*.vox) | Alias Wavefront (*.obj) | Stanford Polygon (*.ply) | "
                           "Marching Cubes (*.ply) | Slab6 (*.vox) | Raw Volume (*.xraw) | Qubicle Binary (*.qb) | "
                           "Isometric Sprite (*.png) | 2D Sprite (*.png) | Image Slices (*.png) | Cubes (*.ply) | "
                           "Point Clouds (*.ply)]";

// Runs the rows in one program run and checks each file's format. Without
// a picker the scripted answers give each dialog the row's typed words
// ("<name> [<filter>]"); the rows' choices are queued in order.
E2E_Outcome RunRows(const std::string& name, const std::vector<Row>& rows, const std::string& picker)
{
    std::string text = "setup fixture voxel vox/v.vox\nargs vox/v.vox\n";
    if (!picker.empty())
        text += "answer picker " + picker + "\n";
    for (const Row& r : rows) {
        if (picker.empty())
            text += std::string("answer file ") + r.typed + "\n";
        if (r.choose > 0)
            text += "answer choose " + std::to_string(r.choose) + "\n";
    }
    for (const Row& r : rows)
        text += std::string("run ") + r.run + "\n";
    text += "expect exit 0\n";
    const E2E_Outcome outcome = RunE2ECaseText(name, text);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        if (r.file) {
            EXPECT_EQ(FormatOf(outcome.folder + "export/" + r.file), r.format) << r.file;
        }
    }
    // A refused name leaves no file ("model.stl.vox" and the like).
    std::istringstream listing(ShellOutput("ls '" + outcome.folder + "export'"));
    for (std::string entry; std::getline(listing, entry);)
        EXPECT_EQ(entry.find(".stl"), std::string::npos) << entry;
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: asked for a file: ").size(), rows.size());
    return outcome;
}

} // namespace

TEST(ExportFormat, ThePickersNameAndTheFormatChosenInTheListMakeTheFile)
{
    const std::vector<Row> rows = {
        // No extension: every format in the list, its extension added (the
        // first one offered another, so the list decides).
        {"export/a", "o obj", 1, "a.vox", "vox"},
        {"export/b", "o", 2, "b.obj", "obj"},
        {"export/c", "o", 3, "c.ply", "ply"},
        {"export/d", "o", 4, "d.ply", "mc"},
        {"export/e", "o", 5, "e.vox", "slab"},
        {"export/f", "o", 6, "f.xraw", "xraw"},
        {"export/g", "o", 7, "g.qb", "qb"},
        {"export/h", "o", 8, "h.png", "iso"},
        {"export/i", "o", 9, "i.png", "2d"},
        {"export/j", "o", 10, "j.png", "slice"},
        {"export/k", "o", 11, "k.ply", "cube"},
        {"export/l", "o", 12, "l.ply", "pcl"},
        // An extension of several formats: a list of those.
        {"export/m.ply", "o", 2, "m.ply", "mc"},
        {"export/n.png", "o", 3, "n.png", "slice"},
        {"export/p.vox", "o", 2, "p.vox", "slab"},
        {"export/r.PLY", "o", 4, "r.ply", "pcl"},
        // One format's extension: no question.
        {"export/q.qb", "o", 0, "q.qb", "qb"},
        // No format's: refused, nothing written.
        {"export/model.stl", "o", 0, nullptr, ""},
    };
    const std::filesystem::path dir = FreshTestDir("export_format_picker");
    std::vector<std::string> names;
    for (const Row& r : rows)
        names.push_back(r.typed);
    const E2E_Outcome outcome = RunRows("export_format_picker", rows, StandInPicker(dir.string(), names));
    const std::vector<std::string> asked = LinesAfter(outcome.output, "e2e: asked Save: ");
    const std::vector<std::string> expected = {
        "Which format should \"a\" be written in? Its extension is added to the name. " + std::string(kAllFormats),
        "Several formats write \".ply\" files. Which one should \"m.ply\" be? [Stanford Polygon (*.ply) | "
        "Marching Cubes (*.ply) | Cubes (*.ply) | Point Clouds (*.ply)]",
        "Several formats write \".png\" files. Which one should \"n.png\" be? [Isometric Sprite (*.png) | 2D Sprite "
        "(*.png) | Image Slices (*.png)]",
        "Several formats write \".vox\" files. Which one should \"p.vox\" be? [Quadrell (*.vox) | Slab6 (*.vox)]",
    };
    ASSERT_EQ(asked.size(), 16u) << outcome.output;
    EXPECT_EQ(asked[0], expected[0]);
    EXPECT_EQ(asked[12], expected[1]);
    EXPECT_EQ(asked[13], expected[2]);
    EXPECT_EQ(asked[14], expected[3]);
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: told Save: "),
              std::vector<std::string>{"\"model.stl\" is refused: no format here writes \".stl\" files. End the "
                                       "name with one of .vox .obj .ply .xraw .qb .png, or give it no extension "
                                       "and choose the format."});
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: run ok: o").size(), 17u);
    if (HasFailure())
        std::cout << outcome.output;
}

TEST(ExportFormat, TheScriptedAnswersNameTheFilterChosenInTheList)
{
    // "answer file <name> [<n>]": the name as typed and the filter chosen
    // in the dialog's list (none: the one it offered, left as it was).
    const std::vector<Row> rows = {
        {"export/s1 2", "o", 0, "s1.obj", "obj"},       // the chosen filter's extension added
        {"export/s2.ply", "o", 2, "s2.ply", "mc"},      // offered Quadrell: asked among the PLY formats
        {"export/s3.ply 12", "o", 0, "s3.ply", "pcl"},  // the chosen filter writes .ply
        {"export/s4.ply", "o cube", 0, "s4.ply", "cube"}, // so does the one offered
        {"export/s5.vox 5", "o", 0, "s5.vox", "slab"},
        {"export/s6.qb 2", "o", 0, "s6.qb", "qb"},       // the extension of one format wins
        {"export/s7.stl", "o", 0, nullptr, ""},          // refused
    };
    const E2E_Outcome outcome = RunRows("export_format_scripted", rows, "");
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: asked Save: "),
              std::vector<std::string>{"Several formats write \".ply\" files. Which one should \"s2.ply\" be? "
                                       "[Stanford Polygon (*.ply) | Marching Cubes (*.ply) | Cubes (*.ply) | "
                                       "Point Clouds (*.ply)]"});
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: told Save: ").size(), 1u);
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: run failed: o").size(), 1u);
    if (HasFailure())
        std::cout << outcome.output;
}
