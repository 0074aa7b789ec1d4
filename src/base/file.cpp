#include "base/file.h"

#include "base/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdarg>
#include <new>

namespace {

bool OpenWithMode(FILE** slot, const std::string& path, const char* mode, bool forReading)
{
    if (!CloseFile(slot))
        return false;
    FILE* f = std::fopen(path.c_str(), mode);
    if (!f)
        return false;
    if (forReading) {
        // A folder opens for reading here but holds no bytes to read.
        struct stat st;
        if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
            std::fclose(f);
            return false;
        }
    }
    *slot = f;
    return true;
}

} // namespace

bool CloseFile(FILE** slot)
{
    if (!slot || !*slot)
        return true;
    int r = std::fclose(*slot);
    *slot = nullptr;
    return r == 0;
}

bool OpenFileForWriting(FILE** slot, const std::string& path)
{
    return OpenWithMode(slot, path, "wb", false);
}

bool OpenFileForReading(FILE** slot, const std::string& path)
{
    return OpenWithMode(slot, path, "rb", true);
}

bool OpenTextFileForWriting(FILE** slot, const std::string& path)
{
    return OpenWithMode(slot, path, "w", false);
}

bool PrintToFile(FILE** slot, const char* format, ...)
{
    if (!slot || !*slot)
        return false;
    va_list args;
    va_start(args, format);
    int r = std::vfprintf(*slot, format, args);
    va_end(args);
    return r >= 0;
}

int64_t StreamBytesLeft(FILE* file)
{
    if (!file)
        return -1;
    const off_t start = ftello(file);
    if (start < 0 || fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(file);
    if (fseeko(file, start, SEEK_SET) != 0 || end < start)
        return -1;
    return int64_t(end - start);
}

bool ReadWholeFile(std::vector<char>* out, const std::string& path)
{
    out->clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;

    bool ok = false;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && fseeko(f, 0, SEEK_END) == 0) {
        off_t size = ftello(f);
        if (size >= 0 && size <= kMaxWholeFileSize && fseeko(f, 0, SEEK_SET) == 0) {
            size_t n = static_cast<size_t>(size);
            try {
                out->assign(n + 1, 0);
                ok = n == 0 || std::fread(out->data(), 1, n, f) == n;
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
    }
    std::fclose(f);
    if (!ok) {
        out->clear();
        out->shrink_to_fit();
    }
    return ok;
}

namespace {

// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

mode_t NewFileMode(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool LRV_ReplaceFile::Begin(const std::string& path)
{
    if (file)
        Commit(false);
    target = path;
    temporary = path + ".tmp-XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        LogError("cannot create a temporary file beside %s: %s", EscapeLineBreaks(path).c_str(), std::strerror(errno));
        temporary.clear();
        return false;
    }
    temporary = name.data();
    fchmod(fd, NewFileMode(path));
    file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temporary.c_str());
        temporary.clear();
        return false;
    }
    return true;
}

bool LRV_ReplaceFile::Commit(bool ok)
{
    if (!file)
        return false;
    if (std::fflush(file) != 0 || std::ferror(file))
        ok = false;
    if (ok && fsync(fileno(file)) != 0)
        ok = false;
    if (std::fclose(file) != 0)
        ok = false;
    file = nullptr;
    if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
        LogError("cannot replace %s: %s", EscapeLineBreaks(target).c_str(), std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        unlink(temporary.c_str());
        temporary.clear();
        return false;
    }
    temporary.clear();
    const int dir = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

LRV_ReplaceFile::~LRV_ReplaceFile()
{
    if (file)
        Commit(false);
}

bool ReplaceFileThroughPath(const std::string& path, const std::function<bool(const std::string& temporary)>& write)
{
    LRV_ReplaceFile replace;
    if (!replace.Begin(path))
        return false;
    // The writer opens the temporary file by name; syncing the handle the
    // helper holds syncs the same file, so the commit stays as safe.
    const bool ok = write(replace.temporary);
    return replace.Commit(ok);
}
