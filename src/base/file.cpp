#include "base/file.h"

#include <sys/stat.h>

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
