#pragma once

// Helpers of the tests of the files a replacement makes beside the file it
// replaces (temporary files and kept copies).

#include "base/file_safety/file_records.h"
#include "failing_system_calls.h"
#include "file_facts.h"
#include "scratch_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The temporary files in a folder (names holding ".tmp-").
inline std::vector<std::string> TemporariesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().find(".tmp-") != std::string::npos)
            out.push_back(e.path().filename().string());
    return out;
}

// The names in a folder, sorted.
inline std::vector<std::string> NamesIn(const std::filesystem::path& folder)
{
    return FolderEntries(folder);
}

// Records a fact of the file at path as the program records it; false when
// it can be recorded nowhere.
inline bool RecordFact(const std::string& path, LRV_FileFact fact, const std::string& value)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && SetFileFact(fd, fact, value);
    if (fd >= 0)
        close(fd);
    return ok;
}

// Marks a file as the replace helper marks its temporary file: the mark names
// the file.
inline bool MarkAsUnfinished(const std::string& path)
{
    return RecordFact(path, LRV_FileFact::Unfinished, std::filesystem::path(path).filename().string());
}

// A process id that no process has: a child that has ended and been reaped.
inline pid_t EndedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

// The two kinds of file system a test of files runs on: one that keeps
// extended attributes, and one that refuses them (every attribute call
// failing with ENOTSUP, the program's facts then kept in the record folder).
enum class Attributes { Kept, Refused };

// A scratch folder with the program's record folder inside it for the
// test's time, on the file system of the test's kind.
class FileSystemTest : public testing::TestWithParam<Attributes> {
protected:
    FileSystemTest() { SetFileRecordFolder(dir.File("records")); }
    ~FileSystemTest() override { SetFileRecordFolder(std::string()); }

    // Runs work as the file system of the test's kind answers; false (the
    // test skips) where attribute calls cannot be made to fail.
    template <typename Work>
    bool OnFileSystem(Work work)
    {
        if (GetParam() == Attributes::Kept) {
            work();
            return true;
        }
        return WithoutExtendedAttributes(work);
    }

    ScratchDir dir;
};

inline std::string FileSystemName(const testing::TestParamInfo<Attributes>& info)
{
    return info.param == Attributes::Kept ? "WithAttributes" : "WithoutAttributes";
}
