/*
 * Stores blocks in a temporary file through positional reads and writes, so threads share one
 * descriptor but no file offset. Open comes first; Append then returns the place that Read needs.
 * Open and the destructor close the descriptor, so neither may overlap a running Append or Read.
 */
#include "base/scratch_file.h"

#include "base/file.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

LRV_ScratchFile::~LRV_ScratchFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool LRV_ScratchFile::Open(const std::string& path)
{
    if (m_fd >= 0)
        close(m_fd);
    m_end = 0;
    m_failed = false;
    m_fd = MakeScratchFile(FolderOfFile(path));
    return m_fd >= 0;
}

int64_t LRV_ScratchFile::Append(const Piece* pieces, size_t count)
{
    if (!Ok())
        return -1;
    size_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += pieces[i].size;
    // Claims the whole block's range in one atomic step, so concurrent blocks never overlap: from
    // end 100, a 30-byte block gets bytes 100 to 129.
    const int64_t start = m_end.fetch_add(int64_t(total));
    int64_t at = start;
    for (size_t i = 0; i < count; ++i) {
        const char* p = static_cast<const char*>(pieces[i].data);
        for (size_t left = pieces[i].size; left > 0;) {
            const ssize_t n = pwrite(m_fd, p, left, off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_failed = true;
                return -1;
            }
            p += n;
            at += n;
            left -= size_t(n);
        }
    }
    return start;
}

bool LRV_ScratchFile::Read(int64_t at, void* out, size_t size) const
{
    if (m_fd < 0 || at < 0)
        return false;
    char* p = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = pread(m_fd, p, size, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before size bytes were read; out may be partly filled.
        if (n <= 0)
            return false;
        p += n;
        at += n;
        size -= size_t(n);
    }
    return true;
}
