#pragma once

// Shared pieces of the plug-in tests: small models with a known palette,
// byte builders for hand-made files, files read back as lines, PLY files
// taken apart, and a per-process file size limit that makes writes fail like
// a full disk.

#include "base/scratch_dir.h"
#include "base/tree_document.h"
#include "editor/plugin.h"
#include "io/plugin_config.h"
#include "scene/palette_model.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

// Palette colour i is (i, 255 - i, 7i mod 256) opaque: all 255 colours
// distinct; colour 0 is empty.
inline QD_Palette TestPalette()
{
    QD_Palette p;
    for (int i = 1; i < 256; ++i)
        p.colours[size_t(i)] = LRV_RGBA8(uint8_t(i), uint8_t(255 - i), uint8_t((7 * i) & 255), 255);
    return p;
}

// A model of the size with the packed voxel words (stored in one step: pushes
// grow the list by a fixed step) and the test palette.
inline QD_PaletteModel MakeRecord(LRV_Vec3i size, const std::vector<uint32_t>& voxels, const char* name = "")
{
    QD_PaletteModel r;
    r.model.Reset(size);
    r.model.voxels.Resize(int(voxels.size()));
    if (!voxels.empty())
        std::memcpy(r.model.voxels.data, voxels.data(), voxels.size() * 4);
    r.name = name;
    r.palette.Assign(TestPalette());
    return r;
}

// A model of the size with voxels {x, y, z, colour}.
inline QD_PaletteModel MakeModel(LRV_Vec3i size, std::initializer_list<std::array<int, 4>> voxels,
                                 const char* name = "test.vox")
{
    std::vector<uint32_t> words;
    for (const auto& v : voxels)
        words.push_back(PackVoxel(v[0], v[1], v[2], v[3]));
    return MakeRecord(size, words, name);
}

// A model of the size whose cells are filled by a fixed pattern (about one in
// three, colours 1..255).
inline QD_PaletteModel PatternRecord(LRV_Vec3i size)
{
    std::vector<uint32_t> voxels;
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x)
                if ((x * 7 + y * 3 + z * 5) % 3 == 0)
                    voxels.push_back(PackVoxel(x, y, z, 1 + (x * 31 + y * 17 + z * 13) % 255));
    return MakeRecord(size, voxels);
}

inline std::vector<uint32_t> SortedVoxels(const QD_Model& m)
{
    std::vector<uint32_t> v(m.voxels.begin(), m.voxels.end());
    std::sort(v.begin(), v.end());
    return v;
}

// Bytes of a hand-made file.
struct Bytes {
    std::string b;

    Bytes& U8(std::initializer_list<int> values)
    {
        for (int v : values)
            b.push_back(char(uint8_t(v)));
        return *this;
    }
    Bytes& I32(std::initializer_list<int32_t> values)
    {
        for (int32_t v : values)
            b.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Bytes& Text(const std::string& s)
    {
        b += s;
        return *this;
    }
    Bytes& Fill(size_t n, uint8_t v)
    {
        b.append(n, char(v));
        return *this;
    }
};

// Every cell set with probability `fill`, colours 1..colours.
inline QD_PaletteModel RandomModel(std::mt19937& rng, LRV_Vec3i size, float fill, int colours)
{
    QD_PaletteModel m = MakeModel(size, {});
    std::uniform_real_distribution<float> chance(0.0f, 1.0f);
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x)
                if (chance(rng) < fill)
                    m.model.voxels.Push(PackVoxel(x, y, z, 1 + int(rng() % unsigned(colours))));
    return m;
}

inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);)
        lines.push_back(line);
    return lines;
}

inline std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// An ASCII PLY file taken apart: the header lines, vertices (x, y, z, r, g,
// b) and faces (vertex numbers). The body must match the header's counts:
// every check failure is reported through gtest.
struct PlyFile {
    std::vector<std::string> header;
    std::vector<std::array<double, 6>> vertices;
    std::vector<std::vector<int>> faces;
    long long declaredVertices = -1, declaredFaces = -1;

    explicit PlyFile(const std::string& path)
    {
        const std::vector<std::string> lines = ReadLines(path);
        size_t i = 0;
        for (; i < lines.size(); ++i) {
            header.push_back(lines[i]);
            const auto w = Words(lines[i]);
            if (w.size() == 3 && w[0] == "element" && w[1] == "vertex")
                declaredVertices = std::stoll(w[2]);
            if (w.size() == 3 && w[0] == "element" && w[1] == "face")
                declaredFaces = std::stoll(w[2]);
            if (lines[i] == "end_header") {
                ++i;
                break;
            }
        }
        EXPECT_GE(declaredVertices, 0) << path;
        for (long long v = 0; v < declaredVertices && i < lines.size(); ++v, ++i) {
            const auto w = Words(lines[i]);
            EXPECT_EQ(w.size(), 6u) << lines[i];
            std::array<double, 6> values{};
            for (size_t k = 0; k < 6 && k < w.size(); ++k)
                values[k] = std::stod(w[k]);
            vertices.push_back(values);
        }
        for (long long f = 0; f < std::max(declaredFaces, 0LL) && i < lines.size(); ++f, ++i) {
            const auto w = Words(lines[i]);
            EXPECT_FALSE(w.empty());
            if (w.empty())
                continue;
            std::vector<int> face;
            for (size_t k = 1; k < w.size(); ++k)
                face.push_back(std::stoi(w[k]));
            EXPECT_EQ(size_t(std::stoi(w[0])), face.size()) << lines[i];
            for (int index : face) {
                EXPECT_GE(index, 0);
                EXPECT_LT(index, declaredVertices);
            }
            faces.push_back(face);
        }
        EXPECT_EQ(i, lines.size()) << "lines beyond the declared counts in " << path;
        EXPECT_EQ((long long)vertices.size(), declaredVertices) << path;
        if (declaredFaces >= 0) {
            EXPECT_EQ((long long)faces.size(), declaredFaces) << path;
        }
    }
};

// Counts directed edges by vertex position: a closed, consistently wound
// surface uses every edge as often one way as the other. Returns how many
// edges do not.
template <typename Position>
int UnmatchedEdges(const std::vector<std::vector<int>>& faces, Position position)
{
    std::map<std::pair<std::tuple<double, double, double>, std::tuple<double, double, double>>, int> count;
    for (const auto& f : faces)
        for (size_t i = 0; i < f.size(); ++i) {
            const auto a = position(f[i]), b = position(f[(i + 1) % f.size()]);
            ++count[{a, b}];
        }
    int bad = 0;
    for (const auto& [edge, n] : count) {
        const auto back = count.find({edge.second, edge.first});
        if (back == count.end() || back->second != n)
            ++bad;
    }
    return bad;
}

// A config section from text, as the plug-ins read it from "config.txt".
struct TestConfig {
    ScratchDir dir;
    QD_ConfigSection section;

    TestConfig(const std::string& text, const char* name)
    {
        const std::string path = dir.Write("config.txt", text);
        section.Load(path, name);
    }
};

inline size_t FilesIn(const ScratchDir& dir)
{
    return size_t(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
}

// Exports under a file size limit the output goes past: the export must fail,
// leave the file that was at the path as it was and no temporary file beside
// it. Returns what the export printed.
inline std::string ExpectFailedWriteKeepsOldFile(QD_Plugin& plugin, const QD_PaletteModel& m, const char* name,
                                                 rlim_t limit)
{
    ScratchDir dir;
    const std::string path = dir.Write(name, std::string("last good file"));
    testing::internal::CaptureStdout();
    bool ok = true;
    {
        FileSizeLimit guard(limit);
        EXPECT_TRUE(guard.IsSet());
        ok = plugin.ExportModel(path.c_str(), "0", &m, nullptr);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFileBytes(path), "last good file");
    EXPECT_EQ(FilesIn(dir), 1u);
    return out;
}
