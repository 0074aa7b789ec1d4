/*
 * Mixes a stream of bytes, a word of eight at a time, into two 64-bit halves and writes them as
 * hex. Bytes short of a word wait in the tail for the next Add, so how the stream was cut into
 * calls does not matter. Hex works on copies, so adding can go on after it.
 */
#include "base/file_safety/content_digest.h"

#include <bit>
#include <cstring>

namespace {

// The finaliser of splitmix64: every input bit reaches every output bit.
uint64_t Mix(uint64_t z)
{
    z ^= z >> 30;
    z *= 0xbf58476d1ce4e5b9ull;
    z ^= z >> 27;
    z *= 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

} // namespace

void LRV_ContentDigest::AddWord(uint64_t word)
{
    m_a = std::rotl(m_a ^ Mix(word), 23) * 0x9e3779b97f4a7c15ull;
    m_b = std::rotl(m_b + Mix(word ^ 0xa0761d6478bd642full), 41) * 0xe7037ed1a0b428dbull ^ m_a;
}

void LRV_ContentDigest::Add(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_size += size;
    while (size > 0 && m_tailSize > 0) {
        m_tail[m_tailSize++] = *p++;
        --size;
        if (m_tailSize == 8) {
            uint64_t w;
            std::memcpy(&w, m_tail, 8);
            AddWord(w);
            m_tailSize = 0;
        }
    }
    for (; size >= 8; p += 8, size -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        AddWord(w);
    }
    // Fewer than 8 bytes are left, and if there are any the tail is empty.
    std::memcpy(m_tail, p, size);
    m_tailSize += size;
}

std::string LRV_ContentDigest::Hex() const
{
    uint64_t last = 0;
    std::memcpy(&last, m_tail, m_tailSize);
    // The size tells a zero-padded tail from real zero bytes.
    const uint64_t a = Mix(m_a ^ Mix(last ^ m_size));
    const uint64_t b = Mix(m_b ^ a ^ std::rotl(m_size, 32));
    static const char kDigits[] = "0123456789abcdef";
    std::string out(kContentDigestSize, '0');
    for (int i = 0; i < 16; ++i) {
        out[size_t(i)] = kDigits[(a >> (60 - 4 * i)) & 15];
        out[size_t(16 + i)] = kDigits[(b >> (60 - 4 * i)) & 15];
    }
    return out;
}
