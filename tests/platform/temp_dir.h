#pragma once

#include "test_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test. path ends with '/'.
struct TempDir {
    std::string path;

    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qd_platform_XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            path = std::string(made) + "/";
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    std::string Write(const std::string& name, const std::string& contents) const
    {
        WriteFileBytes(path + name, contents);
        return path + name;
    }
    std::string Read(const std::string& name) const { return ReadFileBytes(path + name); }
    std::string MakeDir(const std::string& name) const
    {
        std::filesystem::create_directories(path + name);
        return path + name;
    }
};
