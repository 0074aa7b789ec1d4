#pragma once

// A file for data too large to hold in memory while a writer works on it:
// made without a name in the folder of the file being written (or named and
// removed at once where the folder's file system cannot make one without),
// so that it never stays behind, and gone when closed. Blocks are appended
// from any thread, each at a place of its own, and read back by place.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class LRV_ScratchFile {
public:
    LRV_ScratchFile() = default;
    ~LRV_ScratchFile();
    LRV_ScratchFile(const LRV_ScratchFile&) = delete;
    LRV_ScratchFile& operator=(const LRV_ScratchFile&) = delete;

    // Makes the file in the folder of path (the current folder when path
    // names none); false when it cannot be made there.
    bool Open(const std::string& path);

    // One piece of a block: its bytes.
    struct Piece {
        const void* data;
        size_t size;
    };
    // Appends the pieces one after the other as one block; the place of its
    // first byte, or -1 when the file is not open or a write failed (then
    // and from then on).
    int64_t Append(const Piece* pieces, size_t count);

    // Reads size bytes from the place; false when they cannot all be read.
    bool Read(int64_t at, void* out, size_t size) const;

    // False once a write has failed.
    bool Ok() const { return m_fd >= 0 && !m_failed; }

private:
    int m_fd = -1;
    std::atomic<int64_t> m_end{0};
    std::atomic<bool> m_failed{false};
};
