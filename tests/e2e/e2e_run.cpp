#include "e2e_run.h"

#include "base/xiff.h"
#include "read_only_folder.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Single quotes for the shell; our own paths and the case's words only.
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void CopyProgramFolder(const fs::path& to)
{
    fs::remove_all(to);
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(QD_E2E_STAGE_DIR)) {
        if (e.path().filename() == "quadrell")
            continue; // the driver stands in for the program
        fs::copy(e.path(), to / e.path().filename(), fs::copy_options::recursive);
    }
    const fs::path driver = to / "qd_e2e";
    std::error_code ec;
    fs::create_hard_link(QD_E2E_DRIVER, driver, ec);
    if (ec)
        fs::copy_file(QD_E2E_DRIVER, driver);
}

void ApplySetup(const E2E_Script& script, const fs::path& folder)
{
    for (const E2E_Directive& d : script.directives) {
        if (d.word != "setup" || d.args.empty())
            continue;
        const std::string& what = d.args[0];
        if (what == "remove" && d.args.size() > 1) {
            fs::remove(folder / d.args[1]);
        } else if (what == "copy" && d.args.size() > 2) {
            fs::copy_file(fs::path(QD_E2E_DATA_DIR) / d.args[1], folder / d.args[2],
                          fs::copy_options::overwrite_existing);
        } else if (what == "readonly" && d.args.size() > 1) {
            // Made read-only around the runs (RunE2ECase).
        } else if (what == "write" && d.args.size() > 1) {
            // setup write <path> <text...>: the text after the path.
            const size_t at = d.rest.find(d.args[1]) + d.args[1].size();
            std::string text = d.rest.substr(at);
            text.erase(0, text.find_first_not_of(' '));
            WriteFileBytes((folder / d.args[1]).string(), text);
        } else {
            ADD_FAILURE() << "line " << d.line << ": unknown setup " << d.rest;
        }
    }
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The contents of the chunks with an id, in file order.
std::vector<std::string> ChunksOf(const std::string& path, const std::string& id)
{
    std::vector<std::string> out;
    LRV_XiffReader reader;
    if (id.size() != 4 || !reader.Open(path))
        return out;
    reader.Scan();
    for (const LRV_XiffChunkEntry& c : reader.chunks) {
        if (c.Id() != XiffIdOfBytes(id.c_str()) || !reader.OpenChunk(c))
            continue;
        std::string bytes(size_t(reader.Remaining()), '\0');
        if (reader.Read(bytes.data(), bytes.size()))
            out.push_back(std::move(bytes));
    }
    return out;
}

struct FileVoxel {
    int x, y, z, colour;
};

// The voxels of the file's models (each XYZI chunk: a count, then x, y, z
// and colour bytes), one list per model.
std::vector<std::vector<FileVoxel>> ModelsOf(const std::string& path)
{
    std::vector<std::vector<FileVoxel>> out;
    for (const std::string& chunk : ChunksOf(path, "XYZI")) {
        std::vector<FileVoxel>& model = out.emplace_back();
        uint32_t count = 0;
        if (chunk.size() < 4)
            continue;
        std::memcpy(&count, chunk.data(), 4);
        for (size_t i = 0; i < count && 4 + 4 * i + 4 <= chunk.size(); ++i) {
            const auto* b = reinterpret_cast<const uint8_t*>(chunk.data() + 4 + 4 * i);
            model.push_back({b[0], b[1], b[2], b[3]});
        }
    }
    return out;
}

// Every voxel reached from the first one through shared faces.
bool OnePiece(const std::vector<FileVoxel>& voxels)
{
    auto key = [](int x, int y, int z) { return (x & 0xff) | (y & 0xff) << 8 | (z & 0xff) << 16; };
    std::set<int> left;
    for (const FileVoxel& v : voxels)
        left.insert(key(v.x, v.y, v.z));
    if (left.empty())
        return true;
    std::vector<int> stack = {*left.begin()};
    left.erase(left.begin());
    while (!stack.empty()) {
        const int k = stack.back();
        stack.pop_back();
        const int x = k & 0xff, y = (k >> 8) & 0xff, z = k >> 16;
        const int steps[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const auto& d : steps) {
            const int nx = x + d[0], ny = y + d[1], nz = z + d[2];
            if (nx < 0 || ny < 0 || nz < 0 || nx > 255 || ny > 255 || nz > 255)
                continue;
            auto it = left.find(key(nx, ny, nz));
            if (it != left.end()) {
                stack.push_back(*it);
                left.erase(it);
            }
        }
    }
    return left.empty();
}

// The text of an expectation after its kind word.
std::string ExpectedText(const E2E_Directive& d)
{
    std::string text = d.rest.substr(d.args[0].size());
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

} // namespace

E2E_Outcome RunE2ECase(const std::string& name, const std::string& caseFile)
{
    E2E_Outcome outcome;
    E2E_Script script;
    if (!script.Load(caseFile)) {
        ADD_FAILURE() << "cannot read " << caseFile;
        return outcome;
    }
    const fs::path folder = fs::path(QD_E2E_RUN_DIR) / name;
    CopyProgramFolder(folder);
    ApplySetup(script, folder);
    outcome.folder = folder.string() + "/";

    // The trash and other per-user data stay inside the run's folder.
    const fs::path dataHome = folder / "home-data";
    fs::create_directories(dataHome);
    std::string env = " " + Quote("XDG_DATA_HOME=" + dataHome.string());
    for (const E2E_Directive& d : script.directives)
        if (d.word == "env" && !d.args.empty())
            env += " " + Quote(d.args[0]);
    std::vector<std::unique_ptr<ReadOnlyFolder>> readOnly;
    for (const E2E_Directive& d : script.directives) {
        if (d.word == "setup" && d.args.size() > 1 && d.args[0] == "readonly") {
            readOnly.push_back(std::make_unique<ReadOnlyFolder>((folder / d.args[1]).string()));
            if (!readOnly.back()->Ok())
                ADD_FAILURE() << "line " << d.line << ": cannot make " << d.args[1] << " read-only";
        }
    }
    const std::string outputFile = (folder / "e2e-output.txt").string();
    for (int run = 0; run < script.RunCount(); ++run) {
        const std::string command = "cd " + Quote(folder.string()) + " && env" + env + " ./qd_e2e --script " +
                                    Quote(fs::absolute(caseFile).string()) + " --run " + std::to_string(run) +
                                    " > " + Quote(outputFile) + " 2>&1";
        const int raw = std::system(command.c_str());
        outcome.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
        outcome.output += ReadFileBytes(outputFile);
    }
    return outcome;
}

void CheckE2EExpectations(const E2E_Script& script, const E2E_Outcome& outcome)
{
    const std::vector<std::string> lines = Lines(outcome.output);
    bool exitChecked = false;
    for (const E2E_Directive& d : script.directives) {
        if (d.word != "expect" || d.args.empty())
            continue;
        const std::string& kind = d.args[0];
        const std::string text = ExpectedText(d);
        SCOPED_TRACE("case line " + std::to_string(d.line) + ": " + d.rest);
        if (kind == "exit") {
            EXPECT_EQ(outcome.status, std::atoi(text.c_str()));
            exitChecked = true;
        } else if (kind == "line") {
            EXPECT_NE(std::find(lines.begin(), lines.end(), text), lines.end());
        } else if (kind == "output") {
            EXPECT_NE(outcome.output.find(text), std::string::npos);
        } else if (kind == "no-output") {
            EXPECT_EQ(outcome.output.find(text), std::string::npos);
        } else if (kind == "file") {
            EXPECT_TRUE(fs::is_regular_file(outcome.folder + text));
        } else if (kind == "no-file") {
            EXPECT_FALSE(fs::exists(outcome.folder + text));
        } else if (kind == "same-chunks" && d.args.size() > 3) {
            // expect same-chunks <path> <path> <ID>...
            size_t total = 0;
            for (size_t i = 3; i < d.args.size(); ++i) {
                const auto a = ChunksOf(outcome.folder + d.args[1], d.args[i]);
                EXPECT_EQ(a, ChunksOf(outcome.folder + d.args[2], d.args[i])) << d.args[i];
                total += a.size();
            }
            EXPECT_GT(total, 0u);
        } else if (kind == "chunk-count" && d.args.size() > 3) {
            // expect chunk-count <path> <ID> <n>
            EXPECT_EQ(ChunksOf(outcome.folder + d.args[1], d.args[2]).size(), size_t(std::atoi(d.args[3].c_str())));
        } else if (kind == "voxels" && d.args.size() > 2) {
            // expect voxels <path> <n> [<colour>]
            const int colour = d.args.size() > 3 ? std::atoi(d.args[3].c_str()) : -1;
            long long n = 0;
            for (const auto& model : ModelsOf(outcome.folder + d.args[1]))
                for (const FileVoxel& v : model)
                    n += colour < 0 || v.colour == colour;
            EXPECT_EQ(n, std::atoll(d.args[2].c_str()));
        } else if (kind == "size" && d.args.size() > 4) {
            // expect size <path> <x> <y> <z>
            const auto sizes = ChunksOf(outcome.folder + d.args[1], "SIZE");
            if (sizes.empty() || sizes[0].size() < 12) {
                ADD_FAILURE() << "no model size";
                continue;
            }
            int32_t s[3];
            std::memcpy(s, sizes[0].data(), 12);
            EXPECT_EQ(s[0], std::atoi(d.args[2].c_str()));
            EXPECT_EQ(s[1], std::atoi(d.args[3].c_str()));
            EXPECT_EQ(s[2], std::atoi(d.args[4].c_str()));
        } else if (kind == "connected" && d.args.size() > 1) {
            // expect connected <path>
            const auto models = ModelsOf(outcome.folder + d.args[1]);
            EXPECT_TRUE(!models.empty() && OnePiece(models[0]));
        } else if (kind == "content" && d.args.size() > 1) {
            // expect content <path> <text...>
            std::string want = text.substr(d.args[1].size());
            want.erase(0, want.find_first_not_of(' '));
            EXPECT_EQ(ReadFileBytes(outcome.folder + d.args[1]), want);
        } else {
            ADD_FAILURE() << "unknown expectation";
        }
    }
    if (!exitChecked)
        EXPECT_EQ(outcome.status, 0);
}
