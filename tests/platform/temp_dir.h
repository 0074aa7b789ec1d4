#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        std::ofstream(path + name, std::ios::binary) << contents;
        return path + name;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(path + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string MakeDir(const std::string& name) const
    {
        std::filesystem::create_directories(path + name);
        return path + name;
    }
};
