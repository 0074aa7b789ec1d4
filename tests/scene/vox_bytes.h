#pragma once

// Builds ".vox" files byte by byte for the reader tests, independently of the
// writer under test.

#include <gtest/gtest.h>

#include "base/file_safety/content_digest.h"
#include "test_files.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace voxtest {

using Bytes = std::vector<uint8_t>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Chunk content, appended field by field.
struct Content {
    Bytes b;

    Content& I(int32_t v)
    {
        uint8_t raw[4];
        std::memcpy(raw, &v, 4);
        for (uint8_t byte : raw)
            b.push_back(byte);
        return *this;
    }
    Content& S(const std::string& s)
    {
        I(static_cast<int32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Content& D(const Pairs& pairs)
    {
        I(static_cast<int32_t>(pairs.size()));
        for (const auto& p : pairs) {
            S(p.first);
            S(p.second);
        }
        return *this;
    }
    Content& Raw(const Bytes& raw)
    {
        b.insert(b.end(), raw.begin(), raw.end());
        return *this;
    }
    Content& Voxel(int x, int y, int z, int c)
    {
        return Raw({uint8_t(x), uint8_t(y), uint8_t(z), uint8_t(c)});
    }
};

struct Chunk {
    std::string id;
    Bytes content;
};

inline Bytes BuildFile(const std::vector<Chunk>& chunks, int32_t version = 200, const char* fileId = "VOX ")
{
    Bytes body;
    for (const auto& c : chunks) {
        Content h;
        h.Raw(Bytes(c.id.begin(), c.id.end())).I(static_cast<int32_t>(c.content.size())).I(0).Raw(c.content);
        body.insert(body.end(), h.b.begin(), h.b.end());
    }
    Content f;
    f.Raw(Bytes(fileId, fileId + 4)).I(version);
    f.Raw({'M', 'A', 'I', 'N'}).I(0).I(static_cast<int32_t>(body.size())).Raw(body);
    return f.b;
}

// The placeholder of a file's digest in its META pairs.
inline std::string DigestPlaceholder()
{
    return std::string(kContentDigestSize, '0');
}

// The file with its digest in the place of its placeholder: the digest of
// the bytes as the writer gave them, the placeholder and MAIN's children
// size (filled in last) still zero.
inline Bytes WithContentDigest(Bytes file)
{
    const std::string key = "_content_digest";
    Bytes mark(key.begin(), key.end());
    const int32_t size = int32_t(kContentDigestSize);
    mark.insert(mark.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
    const auto at = std::search(file.begin(), file.end(), mark.begin(), mark.end());
    EXPECT_NE(at, file.end()) << "no digest in the file";
    if (at == file.end() || file.size() < 20)
        return file;
    Bytes given = file;
    std::fill(given.begin() + 16, given.begin() + 20, uint8_t(0));
    LRV_ContentDigest digest;
    digest.Add(given.data(), given.size());
    const std::string hex = digest.Hex();
    std::copy(hex.begin(), hex.end(), at + std::ptrdiff_t(mark.size()));
    return file;
}

inline std::string TempPath(const std::string& name)
{
    return TestTempPath("vox_", name);
}

} // namespace voxtest
