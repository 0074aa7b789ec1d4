#include "base/file.h"

#include "base/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <climits>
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

std::string FolderOfFile(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

namespace {

mode_t NewFileMode(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Links followed before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;

// The file a path stands for: symbolic links are followed to the file they
// finally name (which need not exist yet), so that replacing it keeps every
// link. A link's relative text is taken from the link's own folder. False
// when the links go round or cannot be read.
bool ResolveLinks(const std::string& path, std::string& out)
{
    out = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st;
        if (lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        if (hop == kMaxLinkHops)
            break;
        std::vector<char> text(size_t(PATH_MAX) + 1);
        const ssize_t n = readlink(out.c_str(), text.data(), text.size());
        if (n <= 0 || size_t(n) >= text.size())
            break;
        const std::string link(text.data(), size_t(n));
        if (link[0] == '/' || out.find('/') == std::string::npos)
            out = link;
        else
            out = out.substr(0, out.find_last_of('/') + 1) + link;
    }
    LogError("cannot follow the links of %s", EscapeLineBreaks(path).c_str());
    return false;
}

// Whether the user may change an existing file. Root may write anything, so
// a file without any write bit counts as read-only for root too: it was
// made so on purpose, and a save must not silently replace it.
bool MayChangeFile(const std::string& path, const struct stat& st)
{
    if (access(path.c_str(), W_OK) != 0)
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

const char kTemporarySuffix[] = ".tmp-XXXXXX";

// The mkstemp template of the one temporary file beside target: its name
// followed by kTemporarySuffix, the name shortened (at a character boundary)
// so that the whole fits the folder's limit on names.
std::string TemporaryTemplate(const std::string& target)
{
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = target.substr(folder.size());
    long nameMax = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    const size_t suffix = sizeof kTemporarySuffix - 1;
    size_t keep = size_t(nameMax) > suffix ? size_t(nameMax) - suffix : 0;
    if (name.size() > keep) {
        // Never cut inside a UTF-8 sequence: back up to the start of one.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        name.resize(keep);
    }
    return folder + name + kTemporarySuffix;
}

} // namespace

bool LRV_ReplaceFile::Begin(const std::string& path)
{
    if (file)
        Commit(false);
    temporary.clear();
    if (!ResolveLinks(path, target))
        return false;
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !MayChangeFile(target, st)) {
        LogError("cannot replace the read-only file %s", EscapeLineBreaks(target).c_str());
        return false;
    }
    const std::string pattern = TemporaryTemplate(target);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        LogError("cannot create a temporary file beside %s: %s", EscapeLineBreaks(target).c_str(), std::strerror(errno));
        return false;
    }
    temporary = name.data();
    fchmod(fd, NewFileMode(target));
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
    const int dir = open(FolderOfFile(target).c_str(), O_RDONLY | O_DIRECTORY);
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

