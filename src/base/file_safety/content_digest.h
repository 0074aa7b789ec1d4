#pragma once

// A digest of a stream of bytes, 128 bits written as 32 lowercase hex
// digits: the same bytes in the same order give the same digest, other bytes
// (in practice) another. It tells contents apart: a file's writer puts the
// digest of what it wrote among the file's first bytes as the file's content
// mark (LRV_XiffWriter::WriteContentMark); it is no protection against anyone
// who makes two contents alike on purpose.

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kContentDigestSize = 32;

class LRV_ContentDigest {
public:
    void Add(const void* data, size_t size);
    // The digest of every byte added so far.
    std::string Hex() const;

private:
    void AddWord(uint64_t word);

    uint64_t m_a = 0x6a09e667f3bcc908ull;
    uint64_t m_b = 0xbb67ae8584caa73bull;
    uint64_t m_size = 0;
    uint8_t m_tail[8] = {};
    size_t m_tailSize = 0;
};
