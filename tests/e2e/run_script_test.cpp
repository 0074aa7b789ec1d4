// ./run as a user starts it: a scene named relative to the folder it was
// started in reaches the program as that file, and what the user makes in the
// program folder (vox/, export/, cache/) outlives the build folder. The
// script runs from a copy of the repository's top level whose package check,
// build tool and program are stand-ins.

#include "e2e_run.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

void WriteScript(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    WriteFileBytes(path.string(), text);
    chmod(path.c_str(), 0755);
}

// Shell words in single quotes (our own paths only).
std::string Quoted(const std::string& s)
{
    return "'" + s + "'";
}

// run and tools/ into a copy of the repository's top level, the package
// check a stand-in that installs nothing.
void CopyScripts(const fs::path& repo)
{
    const fs::path source(QD_SOURCE_DIR);
    fs::create_directories(repo / "tools");
    fs::copy_file(source / "run", repo / "run");
    for (const fs::directory_entry& e : fs::directory_iterator(source / "tools"))
        if (e.path().filename() != "packages.sh")
            fs::copy_file(e.path(), repo / "tools" / e.path().filename());
    WriteFileBytes((repo / "tools" / "packages.sh").string(),
                   std::string("QD_BUILD_PACKAGES=\"\"\nqd_ensure_packages() { :; }\n"));
}

// A copy of the repository's top level that ./run needs: run, tools/ (the
// package check a stand-in that installs nothing) and app/. bin/ holds the
// stand-in build tool: configuring does nothing; building stages the program
// folder as the real staging does (app/ copied by the real cmake, the fonts
// and the denoiser from the test build's staged folder), with the driver and
// a program that starts it on the case file $QD_TEST_CASE, run $QD_TEST_RUN
// (and does nothing when that is empty).
void MakeRepositoryCopy(const fs::path& repo, const fs::path& bin)
{
    const fs::path source(QD_SOURCE_DIR);
    CopyScripts(repo);
    fs::copy(source / "app", repo / "app", fs::copy_options::recursive);
    std::string cmake = ShellOutput("command -v cmake");
    cmake.erase(cmake.find_last_not_of("\n") + 1);
    WriteScript(bin / "cmake", "#!/bin/sh\n"
                               "[ \"$1\" = --build ] || exit 0\n"
                               "stage=\"$2/stage\"\n"
                               "c=" + Quoted(cmake) + "\n"
                               "\"$c\" -E copy_directory app \"$stage\" || exit 1\n"
                               "\"$c\" -E copy_directory " + Quoted(std::string(QD_E2E_STAGE_DIR) + "/config/font") +
                               " \"$stage/config/font\" || exit 1\n"
                               "\"$c\" -E copy_directory " + Quoted(std::string(QD_E2E_STAGE_DIR) + "/plugin") +
                               " \"$stage/plugin\" || exit 1\n"
                               "ln -f " + Quoted(QD_E2E_DRIVER) + " \"$stage/qd_e2e\" 2>/dev/null || cp " +
                               Quoted(QD_E2E_DRIVER) + " \"$stage/qd_e2e\" || exit 1\n"
                               "printf '#!/bin/sh\\n[ -n \"$QD_TEST_CASE\" ] || exit 0\\nexec \"$(dirname \"$0\")/qd_e2e\" --script \"$QD_TEST_CASE\" "
                               "--run \"$QD_TEST_RUN\"\\n' >\"$stage/quadrell\"\n"
                               "chmod +x \"$stage/quadrell\"\n");
}

// ./run in the repository copy with the stand-in build tool, the given
// environment words (such as XDG_DATA_HOME=...) and run n of the case file
// (no case file: the program does nothing); standard output and error.
std::string RunCopy(const fs::path& repo, const fs::path& bin, const std::string& env, const fs::path& caseFile, int run)
{
    return ShellOutput("cd " + Quoted(repo.string()) + " && env " + env + " PATH=" + Quoted(bin.string()) +
                  ":\"$PATH\" QD_TEST_CASE=" + Quoted(caseFile.string()) + " QD_TEST_RUN=" + std::to_string(run) +
                  " ./run 2>&1");
}

bool IsLinkTo(const fs::path& link, const fs::path& target)
{
    std::error_code ec;
    return fs::is_symlink(link, ec) && fs::read_symlink(link, ec) == target;
}

} // namespace

// A scene saved into vox/ and the automatic backup in cache/ outlive the build
// folder: the first run saves the scene and is killed after a backup; build/
// is deleted and ./run stages the program folder anew; the second run finds
// the scene where it was saved and is given the backed-up work back.
TEST(RunScript, TheUsersScenesAndBackupsOutliveTheBuildFolder)
{
    const fs::path dir = FreshTestDir("run_user_folders");
    const fs::path repo = dir / "repo", bin = dir / "bin", data = dir / "data";
    MakeRepositoryCopy(repo, bin);
    const fs::path stage = repo / "build" / "run" / "stage", kept = data / "quadrell";
    const fs::path caseFile = dir / "case.txt";
    WriteFileBytes(caseFile.string(), "answer file " + (stage / "vox" / "kept.vox").string() +
                                          "\nrun saveas\nedit 30\nkill\nrestart\ndump\n");
    const std::string env = Quoted("XDG_DATA_HOME=" + data.string());

    const std::string first = RunCopy(repo, bin, env, caseFile, 0);
    EXPECT_NE(first.find("e2e: run ok: saveas\n"), std::string::npos) << first;
    EXPECT_NE(first.find("\ncache\n"), std::string::npos) << "the automatic backup\n" << first;
    for (const char* folder : {"vox", "export", "cache"}) {
        EXPECT_TRUE(IsLinkTo(stage / folder, kept / folder)) << folder;
        EXPECT_TRUE(fs::exists(kept / folder / "README.txt")) << folder << " seeded from app/";
    }
    const std::string scene = ReadFileBytes((kept / "vox" / "kept.vox").string());
    const std::string backup = ReadFileBytes((kept / "cache" / "backup-unsaved.vox").string());
    EXPECT_FALSE(scene.empty());
    EXPECT_FALSE(backup.empty());

    fs::remove_all(repo / "build");
    const std::string second = RunCopy(repo, bin, env, caseFile, 1);
    EXPECT_NE(second.find("modified: 1\n"), std::string::npos) << "the backed-up work is given back\n" << second;
    EXPECT_EQ(ReadFileBytes((stage / "vox" / "kept.vox").string()), scene);
    EXPECT_EQ(ReadFileBytes((stage / "cache" / "backup.vox").string()), backup);
    EXPECT_FALSE(fs::exists(stage / "cache" / "backup-unsaved.vox"));
    if (HasFailure())
        std::cout << first << second;
}

// What a folder staged before holds moves to the data folder, unless the data
// folder has a different file of the same name: then that folder stays in the
// build folder, unlinked, and ./run says so. Without an absolute
// XDG_DATA_HOME the data folder is ~/.local/share/quadrell.
TEST(RunScript, StagedWorkMovesToTheDataFolderUnlessItWouldReplaceAFile)
{
    const fs::path dir = FreshTestDir("run_user_folders_moved");
    const fs::path repo = dir / "repo", bin = dir / "bin", home = dir / "home";
    MakeRepositoryCopy(repo, bin);
    const fs::path stage = repo / "build" / "run" / "stage", kept = home / ".local" / "share" / "quadrell";
    // A program folder staged before: a scene of the user's in vox/ and one
    // in export/ whose name the data folder already holds with other bytes.
    fs::create_directories(stage / "vox");
    fs::create_directories(stage / "export");
    fs::copy_file(repo / "app" / "vox" / "README.txt", stage / "vox" / "README.txt");
    WriteFileBytes((stage / "vox" / "old.vox").string(), std::string("VOX old"));
    WriteFileBytes((stage / "export" / "a.ply").string(), std::string("ply staged"));
    fs::create_directories(kept / "export");
    WriteFileBytes((kept / "export" / "a.ply").string(), std::string("ply kept"));
    for (const char* env : {"-u XDG_DATA_HOME", "XDG_DATA_HOME=relative/data"}) {
        SCOPED_TRACE(env);
        const std::string said = RunCopy(repo, bin, std::string(env) + " HOME=" + Quoted(home.string()), fs::path(), 0);
        EXPECT_TRUE(IsLinkTo(stage / "vox", kept / "vox")) << said;
        EXPECT_EQ(ReadFileBytes((kept / "vox" / "old.vox").string()), "VOX old");
        EXPECT_TRUE(fs::exists(kept / "vox" / "README.txt"));
        EXPECT_TRUE(IsLinkTo(stage / "cache", kept / "cache"));
        EXPECT_FALSE(fs::is_symlink(stage / "export"));
        EXPECT_EQ(ReadFileBytes((stage / "export" / "a.ply").string()), "ply staged");
        EXPECT_EQ(ReadFileBytes((kept / "export" / "a.ply").string()), "ply kept");
        EXPECT_NE(said.find((stage / "export" / "a.ply").string() + " differs from"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(repo / "relative"));
    }
}

TEST(RunScript, ASceneNamedFromTheStartFolderIsOpened)
{
    const fs::path dir = FreshTestDir("run_script");
    const fs::path repo = dir / "repo", start = dir / "start", bin = dir / "bin";
    CopyScripts(repo);
    fs::create_directories(start / "scenes");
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
                                 "':\"$PATH\" DISPLAY=:99 XDG_DATA_HOME='" + (dir / "data").string() +
                                 "' ../repo/run '" + c.argument + "'";
        EXPECT_EQ(ShellOutput(line), c.printed + "\n") << c.argument;
    }
}
