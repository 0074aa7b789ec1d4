#pragma once

// Whole files for tests: read and written in one call, file names in the test
// temporary folder, folder listings and a file-size limit that makes writes
// fail as on a full disk.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The file's bytes as a std::string or a byte vector; empty when it does not open.
template <typename Bytes = std::string>
Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Creates or replaces the file with the bytes of a std::string or a byte vector.
template <typename Bytes>
void WriteFileBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A path in the test temporary folder named after the running test.
inline std::string TestTempPath(const std::string& prefix, const std::string& name)
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps runs of the same test in other builds apart.
    return testing::TempDir() + prefix + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" +
           info->name() + "_" + name;
}

// The program folder (shaders, palettes, exports...) of this test process:
// tests run side by side in separate processes and write into it, so each
// process has its own under the test temporary folder. Made on first use and
// removed when the process ends.
inline std::string TestProgramFolder()
{
    struct Folder {
        std::string path;
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder{[] {
        const std::string path = testing::TempDir() + "qd_program_" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(path);
        return path;
    }()};
    return folder.path;
}

// While it lives, files this process writes cannot grow beyond `bytes`
// (RLIMIT_FSIZE): a write past the limit fails with EFBIG, as on a full disk,
// instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool IsSet() const { return set_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool set_ = false;
};

// The names of the entries of a folder, sorted.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
