/*
 * Gives a test a private folder that lives as long as the object, so paths from File and Write
 * must not be used after it is gone.
 */
#pragma once

// A fresh folder under the system's temporary folder for one test, removed
// again with everything in it when the test ends.

#include "test_files.h"

#include <filesystem>
#include <random>
#include <string>
#include <vector>

class ScratchDir {
public:
    ScratchDir()
    {
        std::random_device rd;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() / ("qd_test_" + std::to_string(rd()));
            // Returns false when the name is already taken, and then another number is drawn;
            // other errors throw.
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    ~ScratchDir()
    {
        // With an error code remove_all reports failure without throwing, which would end the
        // program from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::string p = File(name);
        WriteFileBytes(p, bytes);
        return p;
    }
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        // Built from a range, so zero bytes are kept.
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }

private:
    std::filesystem::path path_;
};
