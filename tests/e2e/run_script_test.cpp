// ./run as a user starts it from another folder: a scene named relative to
// that folder reaches the program as that file. The script runs from a copy
// of the repository's top level whose package check, build tool and program
// are stand-ins: the program prints each argument and whether it names an
// existing file.

#include "e2e_run.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

void WriteScript(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    WriteFileBytes(path.string(), text);
    chmod(path.c_str(), 0755);
}

// Standard output of a shell command line (our own paths only).
std::string Output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, pipe))
        out.append(buf, n);
    pclose(pipe);
    return out;
}

} // namespace

TEST(RunScript, ASceneNamedFromTheStartFolderIsOpened)
{
    const fs::path dir = FreshTestDir("run_script");
    const fs::path repo = dir / "repo", start = dir / "start", bin = dir / "bin";
    fs::create_directories(repo / "tools");
    fs::create_directories(start / "scenes");
    fs::copy_file(fs::path(QD_SOURCE_DIR) / "run", repo / "run");
    WriteFileBytes((repo / "tools" / "packages.sh").string(),
                   std::string("QD_BUILD_PACKAGES=\"\"\nqd_ensure_packages() { :; }\n"));
    WriteScript(bin / "cmake", "#!/bin/sh\nexit 0\n");
    WriteScript(repo / "build" / "run" / "stage" / "quadrell",
                "#!/bin/sh\nfor a in \"$@\"; do if [ -f \"$a\" ]; then echo \"file $a\"; else echo \"none $a\"; fi; done\n");
    WriteFileBytes((start / "scene.vox").string(), std::string("VOX "));
    WriteFileBytes((start / "scenes" / "b.vox").string(), std::string("VOX "));

    const std::string abs = (start / "scene.vox").string();
    const struct {
        std::string argument;
        std::string printed;
    } cases[] = {
        {"scene.vox", "file " + abs},
        {"./scenes/b.vox", "file " + (start / "." / "scenes" / "b.vox").string()},
        {"absent.vox", "none " + (start / "absent.vox").string()},
        {abs, "file " + abs}, // an absolute name is left as it is
    };
    for (const auto& c : cases) {
        const std::string line = "cd '" + start.string() + "' && PATH='" + bin.string() +
                                 "':\"$PATH\" DISPLAY=:99 ../repo/run '" + c.argument + "'";
        EXPECT_EQ(Output(line), c.printed + "\n") << c.argument;
    }
}
