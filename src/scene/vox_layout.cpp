// How a scene file's chunks fit its main chunk. The container's scan lists
// every chunk to the end of the file by their own sizes and reads no
// children size; a scene file is one main chunk ("MAIN", own size 0) whose
// children are every other chunk, each without children of its own, and
// nothing after it. What the list lets through that a scene file is not is
// said here, as faults of the file; where the main chunk's own content holds
// the chunks (a writer that swapped its two sizes), they are listed and so
// read.

#include "scene/vox_file.h"

#include "base/text.h"

#include <algorithm>
#include <optional>

namespace {

// The bytes an entry covers: its chunk's header and own content (its
// children are entries of their own), or its run of zero chunks.
int64_t EntryLength(LRV_XiffReader& r, const LRV_XiffChunkEntry& e)
{
    if (e.zeroChunks > 0)
        return 12 * int64_t(e.zeroChunks);
    int32_t own = 0, children = 0;
    if (!r.ReadChunkSizes(e, own, children))
        return 12;
    return 12 + std::max(own, 0);
}

// The chunk that holds byte pos inside it, not at its start: a listed one,
// or the one cut short by the end of the file.
std::optional<LRV_XiffChunkEntry> ChunkAcross(LRV_XiffReader& r, int64_t pos)
{
    const auto after = std::upper_bound(r.chunks.begin(), r.chunks.end(), pos,
                                        [](int64_t p, const LRV_XiffChunkEntry& e) { return p < e.offset; });
    if (after != r.chunks.begin()) {
        const LRV_XiffChunkEntry& e = *(after - 1);
        if (e.offset < pos && pos < e.offset + EntryLength(r, e))
            return e;
    }
    if (r.cutChunk && r.cutChunk->offset < pos)
        return r.cutChunk;
    return std::nullopt;
}

// Whether every byte from pos to the end of the file is zero: the chunks
// listed there are runs of zero chunks, and what the scan could not take
// as a chunk at the end (fewer than twelve bytes) is zeros too.
bool ZerosFrom(LRV_XiffReader& r, int64_t pos)
{
    if (r.cutChunk)
        return false;
    int64_t listedEnd = 8;
    for (auto e = r.chunks.rbegin(); e != r.chunks.rend(); ++e) {
        const int64_t end = e->offset + EntryLength(r, *e);
        listedEnd = std::max(listedEnd, end);
        if (end <= pos)
            break;
        if (e->zeroChunks == 0)
            return false;
    }
    const int64_t from = std::max(listedEnd, pos);
    const int64_t rest = r.fileSize - from;
    if (rest <= 0)
        return true;
    // The scan stopped at a header it could not read whole, or a negative
    // size (no zeros).
    uint8_t bytes[12] = {};
    if (rest >= 12 || !r.ReadAt(from, bytes, static_cast<size_t>(rest)))
        return false;
    return std::all_of(bytes, bytes + rest, [](uint8_t b) { return b == 0; });
}

// Where the chunks listed inside the main chunk end (the file's end when its
// size says nothing that can be trusted), and the first fault of its own
// content and its size.
int64_t CheckMainChunk(LRV_XiffReader& r)
{
    std::vector<LRV_XiffChunkEntry>& list = r.chunks;
    const bool listed = !list.empty() && list[0].offset == 8 && list[0].Is("MAIN");
    const bool cut = list.empty() && r.cutChunk && r.cutChunk->offset == 8 && r.cutChunk->Is("MAIN");
    int32_t own = 0, children = 0;
    if ((!listed && !cut) || !r.ReadChunkSizes(listed ? list[0] : *r.cutChunk, own, children))
        return r.fileSize;
    if (own > 0) {
        // The scan passed over the main chunk's own content. When that
        // holds chunks, they are the scene's: listed after the main chunk.
        const int64_t contentEnd = std::min<int64_t>(20 + int64_t(own), r.fileSize);
        std::vector<LRV_XiffChunkEntry> inner;
        std::optional<LRV_XiffChunkEntry> stop;
        const int64_t readTo = r.ListChunks(20, contentEnd, inner, &stop);
        list.insert(list.begin() + (listed ? 1 : 0), inner.begin(), inner.end());
        if (stop && contentEnd == r.fileSize)
            r.cutChunk = stop; // the chunk the end of the file cuts short
        if (readTo == contentEnd)
            r.Fault(FormatString("vox error: main chunk: chunks in its own content: %d\n", own), false);
        else
            r.Fault(FormatString("vox error: main chunk: own content not read: %lld of %d\n",
                                 static_cast<long long>(contentEnd - readTo), own),
                    false);
    }
    if (cut)
        return r.fileSize; // the scan said so
    if (children < 0) {
        r.Fault(FormatString("vox error: main chunk: invalid children size: %d\n", children), false);
        return r.fileSize;
    }
    const int64_t end = 20 + int64_t(own) + children;
    const long long e = static_cast<long long>(end), length = static_cast<long long>(r.fileSize);
    if (end > r.fileSize) {
        r.Fault(FormatString("vox error: main chunk: past the end of the file: %lld > %lld\n", e, length), false);
        return r.fileSize;
    }
    if (end == r.fileSize)
        return end;
    // What follows the main chunk is listed and read as chunks as far as it
    // is chunks, and said.
    if (ZerosFrom(r, end)) {
        r.Fault(FormatString("vox error: main chunk: zero bytes after it: %lld < %lld\n", e, length), false);
        return end;
    }
    if (const auto across = ChunkAcross(r, end))
        r.Fault(FormatString("vox error: main chunk: ends inside a chunk: %s: %lld : %lld\n",
                             PrintableBytes(std::string_view(across->id, 4)).c_str(),
                             static_cast<long long>(across->offset), e),
                false);
    else
        r.Fault(FormatString("vox error: main chunk: bytes after it: %lld < %lld\n", e, length), false);
    return r.fileSize;
}

} // namespace

void ScanVoxChunks(LRV_XiffReader& r)
{
    r.Scan();
    if (r.fileSize <= 8) {
        // No chunk at all: there is nothing to read, and nothing says so.
        r.Fault("vox error: file: holds no chunk\n", false);
        return;
    }
    const int64_t mainEnd = CheckMainChunk(r);
    // Zeros where a chunk begins inside the scene (those after it were said
    // with the main chunk), and children sizes that are no part of a scene
    // file: each said once a file. The chunks are read all the same.
    bool zerosSaid = false, childrenSaid = false;
    for (const LRV_XiffChunkEntry& c : r.chunks) {
        if (zerosSaid && childrenSaid)
            break;
        if (c.zeroChunks > 0) {
            if (!zerosSaid && c.offset < mainEnd)
                r.Fault(FormatString("vox error: zero bytes where a chunk begins: %lld\n",
                                     static_cast<long long>(c.offset)),
                        false);
            zerosSaid = zerosSaid || c.offset < mainEnd;
            continue;
        }
        int32_t own = 0, children = 0;
        if (childrenSaid || (c.offset == 8 && c.Is("MAIN")) || !r.ReadChunkSizes(c, own, children) || children == 0)
            continue;
        const std::string id = PrintableBytes(std::string_view(c.id, 4));
        const long long at = static_cast<long long>(c.offset);
        const int64_t bound = c.offset < mainEnd ? mainEnd : r.fileSize;
        const int64_t end = c.offset + 12 + std::max(own, 0) + int64_t(children);
        if (children < 0)
            r.Fault(FormatString("vox error: chunk: invalid children size: %s: %lld %d\n", id.c_str(), at, children),
                    false);
        else if (end > bound)
            r.Fault(FormatString("vox error: chunk: children past the end: %s: %lld %d : %lld > %lld\n", id.c_str(), at,
                                 children, static_cast<long long>(end), static_cast<long long>(bound)),
                    false);
        childrenSaid = children < 0 || end > bound;
    }
}
