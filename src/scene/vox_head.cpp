#include "scene/vox_head.h"

#include "base/file_safety/content_digest.h"
#include "base/file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Reads an int32 at at when four bytes remain before end.
bool Int32At(const uint8_t* bytes, size_t at, size_t end, int32_t& out)
{
    if (at > end || end - at < 4)
        return false;
    std::memcpy(&out, bytes + at, 4);
    return true;
}

} // namespace

bool FindVoxHeadValue(const uint8_t* bytes, size_t size, std::string_view key, QD_VoxHeadValue* out)
{
    // "VOX ", the version, then MAIN's header and its own content.
    int32_t mainOwn = 0, metaOwn = 0, count = 0;
    if (size < 32 || std::memcmp(bytes, "VOX ", 4) != 0 || std::memcmp(bytes + 8, "MAIN", 4) != 0 ||
        !Int32At(bytes, 12, size, mainOwn) || mainOwn < 0 || size_t(mainOwn) > size - 20)
        return false;
    const size_t meta = 20 + size_t(mainOwn);
    if (size - meta < 12 || std::memcmp(bytes + meta, "META", 4) != 0 || !Int32At(bytes, meta + 4, size, metaOwn) ||
        metaOwn < 0)
        return false;
    // The dictionary, as far as it lies within both the chunk and the bytes.
    const size_t end = meta + 12 + std::min(size_t(metaOwn), size - meta - 12);
    size_t at = meta + 12;
    if (!Int32At(bytes, at, end, count))
        return false;
    at += 4;
    for (int32_t pair = 0; pair < count; ++pair) {
        int32_t keySize = 0, valueSize = 0;
        if (!Int32At(bytes, at, end, keySize) || keySize < 0 || size_t(keySize) > end - at - 4)
            return false;
        const std::string_view found(reinterpret_cast<const char*>(bytes + at + 4), size_t(keySize));
        at += 4 + size_t(keySize);
        if (!Int32At(bytes, at, end, valueSize) || valueSize < 0 || size_t(valueSize) > end - at - 4)
            return false;
        if (found == key) {
            out->value.assign(reinterpret_cast<const char*>(bytes + at + 4), size_t(valueSize));
            out->offset = int64_t(at + 4);
            return true;
        }
        at += 4 + size_t(valueSize);
    }
    return false;
}

bool ReadVoxHeadValue(int fd, std::string_view key, QD_VoxHeadValue* out)
{
    const std::string head = ReadFileHead(fd);
    return FindVoxHeadValue(reinterpret_cast<const uint8_t*>(head.data()), head.size(), key, out);
}

bool IsVoxDigestText(std::string_view text)
{
    return text.size() == kContentDigestSize &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string DigestOfFileBytes(int fd)
{
    QD_VoxHeadValue mark;
    const bool marked = ReadVoxHeadValue(fd, kVoxDigestKey, &mark) && IsVoxDigestText(mark.value);
    // The writer digests the main chunk's children size as 0 (it is filled
    // in last); the size it fills in is the one the file's length gives, so
    // another one is counted apart, after the bytes.
    int32_t mainChildren = 0;
    bool mainSized = false;
    LRV_ContentDigest digest;
    std::vector<char> block(size_t(1) << 20);
    int64_t at = 0;
    for (;;) {
        const ssize_t n = pread(fd, block.data(), block.size(), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::string();
        if (n == 0)
            break;
        // The mark's bytes, where this block holds them, as the writer
        // digested them: zeros.
        if (marked && at <= 16 && at + n >= 20) {
            std::memcpy(&mainChildren, block.data() + (16 - at), 4);
            std::memset(block.data() + (16 - at), 0, 4);
            mainSized = true;
        }
        if (marked) {
            const int64_t from = std::max(at, mark.offset);
            const int64_t to = std::min(at + int64_t(n), mark.offset + int64_t(kContentDigestSize));
            if (from < to)
                std::memset(block.data() + (from - at), '0', size_t(to - from));
        }
        digest.Add(block.data(), size_t(n));
        at += n;
    }
    if (mainSized && int64_t(mainChildren) != at - 20)
        digest.Add(&mainChildren, 4);
    return digest.Hex();
}
