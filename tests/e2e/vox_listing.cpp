/*
 * Turns a scene file into text lines by walking its chunks in file order and handing each known
 * kind to a lister that reads fields strictly in sequence from the shared reader. The listers
 * append to one line as they read and return false at the first failed read, so a partly built
 * line can be left behind; ListVoxFile then replaces it with an "unreadable" line naming the chunk
 * and goes on to the next. Only the model size and the model index carry over from one chunk to
 * the next.
 */
#include "vox_listing.h"

#include "base/xiff.h"

#include <algorithm>
#include <climits>
#include <map>

namespace {

// Reads a dictionary as "[k=v k=v]" (or " k=v k=v" inline); false when the
// chunk ends early.
bool ReadPairs(LRV_XiffReader& r, std::string& out, bool inline_)
{
    int32_t n = 0;
    if (!r.ReadInt32(n) || n < 0)
        return false;
    // Pairs gather here first, so a failed read leaves out as it was.
    std::string text;
    for (int32_t i = 0; i < n; ++i) {
        std::string key, value;
        if (!r.ReadString(key) || !r.ReadString(value))
            return false;
        // Inline text follows an id, so its first pair needs a leading space too: a=1, b=2 gives "
        // a=1 b=2" inline and "[a=1 b=2]" otherwise.
        text += (i == 0 && !inline_ ? "" : " ") + key + "=" + value;
    }
    out += inline_ ? text : "[" + text + "]";
    return true;
}

bool ReadIntText(LRV_XiffReader& r, std::string& out)
{
    int32_t v = 0;
    if (!r.ReadInt32(v))
        return false;
    out += std::to_string(v);
    return true;
}

bool ListTransform(LRV_XiffReader& r, std::string& line)
{
    int32_t frames = 0, reserved = 0;
    line = "nTRN ";
    if (!ReadIntText(r, line) || !ReadPairs(r, line, true))
        return false;
    line += " child ";
    // The reserved field is read only to move the reader on to the layer; it is not listed.
    if (!ReadIntText(r, line) || !r.ReadInt32(reserved))
        return false;
    line += " layer ";
    if (!ReadIntText(r, line) || !r.ReadInt32(frames))
        return false;
    line += " frames";
    for (int32_t i = 0; i < frames; ++i) {
        line += " ";
        if (!ReadPairs(r, line, false))
            return false;
    }
    return true;
}

bool ListGroup(LRV_XiffReader& r, std::string& line)
{
    std::string attrs;
    int32_t n = 0;
    line = "nGRP ";
    if (!ReadIntText(r, line) || !ReadPairs(r, attrs, true) || !r.ReadInt32(n))
        return false;
    line += attrs + " children";
    for (int32_t i = 0; i < n; ++i) {
        line += " ";
        if (!ReadIntText(r, line))
            return false;
    }
    return true;
}

bool ListShape(LRV_XiffReader& r, std::string& line)
{
    int32_t n = 0;
    line = "nSHP ";
    if (!ReadIntText(r, line) || !ReadPairs(r, line, true) || !r.ReadInt32(n))
        return false;
    line += " models";
    for (int32_t i = 0; i < n; ++i) {
        line += " ";
        if (!ReadIntText(r, line))
            return false;
        line += " ";
        if (!ReadPairs(r, line, false))
            return false;
    }
    return true;
}

bool ListModel(LRV_XiffReader& r, const int32_t size[3], int index, std::string& line)
{
    int32_t n = 0;
    // Each voxel takes 4 bytes, so a count larger than the chunk can hold is refused before the
    // loop. The product is 64-bit because a count of 2^30 would overflow 32 bits.
    if (!r.ReadInt32(n) || n < 0 || int64_t(n) * 4 > r.Remaining())
        return false;
    int lo[3] = {INT_MAX, INT_MAX, INT_MAX}, hi[3] = {INT_MIN, INT_MIN, INT_MIN};
    std::map<int, int> colours;
    for (int32_t i = 0; i < n; ++i) {
        uint8_t v[4];
        if (!r.Read(v, 4))
            return false;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], int(v[a]));
            // One past the voxel, so a lone voxel at x = 2 gives the bounds 2 and 3.
            hi[a] = std::max(hi[a], int(v[a]) + 1);
        }
        ++colours[v[3]];
    }
    line = "model " + std::to_string(index) + " size " + std::to_string(size[0]) + " " + std::to_string(size[1]) +
           " " + std::to_string(size[2]) + " voxels " + std::to_string(n) + " box";
    // Without voxels lo and hi still hold their INT_MAX and INT_MIN starting values, which must
    // not be printed.
    if (n == 0) {
        line += " none";
    } else {
        for (int v : {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]})
            line.append(" ").append(std::to_string(v));
    }
    line += " colours";
    for (const auto& [c, count] : colours)
        line.append(" ").append(std::to_string(c)).append(":").append(std::to_string(count));
    return true;
}

} // namespace

std::vector<std::string> ListVoxFile(const std::string& path)
{
    std::vector<std::string> lines;
    LRV_XiffReader r;
    if (!r.Open(path)) {
        lines.push_back("unreadable");
        return lines;
    }
    r.Scan();
    // Kept across chunks: a model is listed with the size read most recently before it, or zeros
    // if none was.
    int32_t size[3] = {0, 0, 0};
    int models = 0;
    for (const LRV_XiffChunkEntry& c : r.chunks) {
        if (!r.OpenChunk(c))
            continue;
        std::string line;
        bool ok = true;
        if (c.Is("SIZE")) {
            ok = r.ReadInt32(size[0]) && r.ReadInt32(size[1]) && r.ReadInt32(size[2]);
        } else if (c.Is("XYZI")) {
            // The index advances even when the model fails to read, so later models keep their
            // numbers.
            ok = ListModel(r, size, models++, line);
        } else if (c.Is("nTRN")) {
            ok = ListTransform(r, line);
        } else if (c.Is("nGRP")) {
            ok = ListGroup(r, line);
        } else if (c.Is("nSHP")) {
            ok = ListShape(r, line);
        }
        if (!ok)
            line = "unreadable " + std::string(c.id, 4);
        // SIZE and unlisted chunk kinds leave the line empty and add nothing, unless a SIZE fails
        // to read.
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}
