// The export writes the format the user chose. The file picker tells the
// path only, so the export asks the format first (offering the one chosen
// last) and the picker shows that format's files alone; the scripted answers
// give the name as typed and the filter chosen in the dialog's list. Either
// way the name gets the format's extension unless it already ends in it (in
// any case), and the window says which files were written, or why not.
// Each file written is identified by its content: the Quadrell and Qubicle
// files through goxel, the meshes through assimp and their own headers, the
// pictures by their size (our PNG reader), the volumes by their headers and
// lengths.

#include "e2e_run.h"

#include "base/image.h"
#include "base/png.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
// picker prints the file the user chose, and adds the filters and the name
// it was started with to its log, one line a start.
std::string StandInPicker(const std::string& dir, const std::vector<std::string>& names)
{
    std::ofstream(dir + "/names") << [&] {
        std::string all;
        for (const std::string& n : names)
            all += n + "\n";
        return all;
    }();
    const std::string path = dir + "/picker";
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in --file-filter=*|--filename=*) printf '%s;' "
                           "\"$a\" >> '"
                        << dir << "/log';; esac; done\necho >> '" << dir << "/log'\nhead -n 1 '" << dir
                        << "/names'\nsed -i 1d '" << dir << "/names'\n";
    chmod(path.c_str(), 0755);
    return path;
}

struct Row {
    const char* typed;  // the name the user typed
    const char* run;    // the export line (its key: the format offered first)
    int choose;         // the format chosen in the list asked first (picker only)
    const char* file;   // the file written
    const char* format; // its format
};

// The export formats in the order of the list, with their extensions.
const struct {
    const char* description;
    const char* extension;
} kFormats[] = {{"Quadrell", "vox"},       {"Alias Wavefront", "obj"},  {"Stanford Polygon", "ply"},
                {"Marching Cubes", "ply"}, {"Slab6", "vox"},            {"Raw Volume", "xraw"},
                {"Qubicle Binary", "qb"},  {"Isometric Sprite", "png"}, {"2D Sprite", "png"},
                {"Image Slices", "png"},   {"Cubes", "ply"},            {"Point Clouds", "ply"}};

std::string FormatRow(int index)
{
    const auto& f = kFormats[index - 1];
    return std::string(f.description) + " (*." + f.extension + ")";
}

// The list of formats as the driver prints it, the row offered first marked.
std::string FormatList(int offered)
{
    std::string rows;
    for (int i = 1; i <= int(std::size(kFormats)); ++i)
        rows += (i == 1 ? "" : " | ") + std::string(i == offered ? "> " : "") + FormatRow(i);
    return "[" + rows + "]";
}

// Runs the rows in one program run on the fixture "voxel" and checks each
// file's format, and that the export folder holds those files and the ones
// there before (kept) alone. Without a picker the scripted answers give each
// dialog the row's typed words ("<name> [<filter>]"); with one, the rows'
// formats are queued for the list asked first. A row that writes a file
// there before answers yes to the export's question about it.
E2E_Outcome RunRows(const std::string& name, const std::vector<Row>& rows, const std::string& picker,
                    const std::vector<std::string>& kept = {})
{
    std::string text = "setup fixture voxel vox/v.vox\nargs vox/v.vox\n";
    for (const std::string& k : kept)
        text += "setup write export/" + k + " old\n";
    if (!picker.empty())
        text += "answer picker " + picker + "\n";
    for (const Row& r : rows) {
        text += picker.empty() ? std::string("answer file ") + r.typed + "\n"
                               : "answer choose " + std::to_string(r.choose) + "\n";
        // A file there before is asked about by the export: replaced.
        if (std::find(kept.begin(), kept.end(), r.file) != kept.end())
            text += "answer yes\n";
    }
    for (const Row& r : rows)
        text += std::string("run ") + r.run + "\n";
    text += "expect exit 0\n";
    const E2E_Outcome outcome = RunE2ECaseText(name, text);
    std::vector<std::string> expected = {"README.txt"};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        EXPECT_EQ(FormatOf(outcome.folder + "export/" + r.file), r.format) << r.file;
        expected.push_back(r.file);
        if (std::string(r.format) == "obj") { // its material and texture beside it
            const std::string base = std::string(r.file).substr(0, std::strlen(r.file) - 4);
            expected.insert(expected.end(), {base + ".mtl", base + ".png"});
        }
    }
    std::sort(expected.begin(), expected.end());
    std::istringstream listing(ShellOutput("cd '" + outcome.folder + "export' && ls | grep -v goxel.txt | LC_ALL=C sort"));
    std::vector<std::string> found;
    for (std::string entry; std::getline(listing, entry);)
        found.push_back(entry);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: asked for a file: ").size(), rows.size());
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: run ok: o").size(), rows.size());
    return outcome;
}

} // namespace

TEST(ExportFormat, TheFormatChosenFirstIsThePickersOnlyFilterAndIsWritten)
{
    const std::vector<Row> rows = {
        // No extension: every format, its extension added.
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
        {"export/cube_obj", "o", 2, "cube_obj.obj", "obj"},
        // The format's extension, in any case: the name as it stands (the
        // export asks about replacing MODEL.PLY).
        {"export/m.ply", "o", 4, "m.ply", "mc"},
        {"export/p.vox", "o", 5, "p.vox", "slab"},
        {"export/MODEL.PLY", "o", 12, "MODEL.PLY", "pcl"},
        // A dot that starts no extension of the format: its extension added.
        {"export/my.house", "o", 7, "my.house.qb", "qb"},
        {"export/v1.2", "o", 3, "v1.2.ply", "ply"},
        {"export/model.stl", "o", 2, "model.stl.obj", "obj"},
    };
    const std::filesystem::path dir = FreshTestDir("export_format_picker");
    std::vector<std::string> names;
    for (const Row& r : rows)
        names.push_back(r.typed);
    const E2E_Outcome outcome =
        RunRows("export_format_picker", rows, StandInPicker(dir.string(), names), {"MODEL.PLY"});

    // The list comes first, offering the key's format, else the one chosen
    // last; the picker then shows the chosen format's files alone, and
    // proposes the scene's name with its extension.
    const std::vector<std::string> asked = LinesAfter(outcome.output, "e2e: asked Save: ");
    std::ifstream log(dir / "log");
    ASSERT_EQ(asked.size(), rows.size()) << outcome.output;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].typed);
        const int offered = i == 0 ? 2 : rows[i - 1].choose;
        EXPECT_EQ(asked[i], "Which format should the file be written in? " + FormatList(offered));
        std::string started;
        std::getline(log, started);
        const std::string ext = kFormats[rows[i].choose - 1].extension;
        // The first start names the export folder in full, the later ones
        // as the picker answered it.
        // The picker matches the extension in any case: "*.[pP][lL][yY]".
        std::string anyCase;
        for (char c : ext)
            anyCase += std::isalpha(static_cast<unsigned char>(c))
                           ? std::string{'[', char(std::tolower(c)), char(std::toupper(c)), ']'}
                           : std::string(1, c);
        const std::string tail =
            "export/v." + ext + ";--file-filter=" + FormatRow(rows[i].choose) + " | *." + anyCase + ";";
        EXPECT_EQ(started.rfind("--filename=", 0), 0u) << started;
        EXPECT_TRUE(started.size() > tail.size() && started.compare(started.size() - tail.size(), tail.size(), tail) == 0)
            << started;
        EXPECT_EQ(std::count(started.begin(), started.end(), ';'), 2) << started;
    }
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: told ").size(), 0u);
    if (HasFailure())
        std::cout << outcome.output;
}

TEST(ExportFormat, TheScriptedAnswersNameTheFilterChosenInTheList)
{
    // "answer file <name> [<n>]": the name as typed and the filter chosen
    // in the dialog's list (none: the one it offered, left as it was).
    const std::vector<Row> rows = {
        {"export/s1 2", "o", 0, "s1.obj", "obj"},           // the chosen filter's extension added
        {"export/s2.ply", "o vox", 0, "s2.ply.vox", "vox"}, // the filter offered decides, not the name
        {"export/s3.ply 12", "o", 0, "s3.ply", "pcl"},
        {"export/s4.ply", "o cube", 0, "s4.ply", "cube"},
        {"export/s5.vox 5", "o", 0, "s5.vox", "slab"},
        {"export/s6.qb 2", "o", 0, "s6.qb.obj", "obj"},
        {"export/s7.stl", "o vox", 0, "s7.stl.vox", "vox"},
        {"export/my.house 7", "o", 0, "my.house.qb", "qb"},
        {"export/v1.2 3", "o", 0, "v1.2.ply", "ply"},
        {"export/MODEL.PLY 12", "o", 0, "MODEL.PLY", "pcl"}, // replaces the file there
        {"export/s8", "o", 0, "s8.ply", "pcl"},             // offered: the format chosen last
    };
    const E2E_Outcome outcome = RunRows("export_format_scripted", rows, "", {"MODEL.PLY"});
    // The file dialogs, and the export's question about MODEL.PLY.
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: asked ").size(), rows.size() + 1);
    EXPECT_EQ(LinesAfter(outcome.output, "e2e: asked Export: MODEL.PLY already exists in ").size(), 1u);
    if (HasFailure())
        std::cout << outcome.output;
}

// The command bar says which files an export wrote (all of them: the
// material file and picture beside a mesh too), in which folder, or why it
// wrote none, however it was started; the files numbered for a scene of
// several models are named. A replacement declined and the dialog closed
// then is no refusal; a folder in which no file can be made is named.
TEST(ExportFormat, TheWindowSaysWhatWasWrittenOrWhyNot)
{
    const std::string text = R"(setup fixture voxel vox/v.vox
setup write export/keep.qb old
args vox/v.vox
answer file export/one 2
answer file export/keep 7
answer no
answer cancel
answer file /proc/single.ply 3
answer file export/house.obj 2
run o
status
run o
status
key E CTRL
wait 2
status
run i "vox/v.vox"
run o
status
expect exit 0
expect next-line e2e: run ok: o
expect next-line e2e: status Exported one.obj, one.mtl and one.png in <folder>export/
expect next-line e2e: run failed: o
expect next-line e2e: status Nothing was exported; keep.qb was kept
expect next-line e2e: status Export (Ctrl+E) : nothing was exported: the folder /proc/ cannot be written to (No such file or directory)
expect next-line e2e: run ok: i "vox/v.vox"
expect next-line e2e: run ok: o
expect next-line e2e: status Exported house-0-v.obj, house-0-v.mtl, house-0-v.png, house-1-v.obj and 2 more in <folder>export/: 3 files for each model
expect line e2e: asked Export: keep.qb already exists in <folder>export/. Replace it?
expect content export/keep.qb old
expect folder export README.txt keep.qb one.obj one.mtl one.png house-0-v.obj house-0-v.mtl house-0-v.png house-1-v.obj house-1-v.mtl house-1-v.png
)";
    const E2E_Outcome outcome = RunE2ECaseText("export_told", text);
    for (const char* file : {"one.obj", "house-0-v.obj", "house-1-v.obj"})
        EXPECT_EQ(FormatOf(outcome.folder + "export/" + file), "obj") << file;
}
