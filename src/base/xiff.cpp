/*
 * Walks, reads and assembles the chunk container over C streams with 64-bit positions. On the
 * reading side one stepping routine decodes a header and passes over the content; the scan and the
 * range listing both loop on it, and content is then read through a cursor kept apart from the
 * stream's real position. Reads that fail end in one fault list, which prints what it keeps and
 * counts the rest. On the writing side an open chunk lives in a buffer until it ends or gets its
 * first child, and a stack carries the sizes that are patched into headers already in the file. A
 * writer is opened, its chunks are begun and ended in nested order, and Finish patches the main
 * header and the content mark before the file takes its target's place.
 */
#include "base/xiff.h"

#include "base/log.h"
#include "base/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace {

// 2147483648, one more than an int32 size field can hold; sizes from here on are written as -1.
constexpr int64_t kLimit31 = int64_t(1) << 31;

bool SeekFile(FILE* f, int64_t pos, int whence)
{
    return fseeko(f, static_cast<off_t>(pos), whence) == 0;
}

int64_t TellFile(FILE* f)
{
    return static_cast<int64_t>(ftello(f));
}

// A chunk id as the messages show it: its bytes outside printable ASCII as
// their hexadecimal values.
std::string IdText(const char id[4])
{
    return PrintableBytes(std::string_view(id, 4));
}

} // namespace

// ---------------------------------------------------------------- reader

LRV_XiffReader::~LRV_XiffReader()
{
    ReportMoreFaults();
    if (file)
        std::fclose(file);
}

// The chunk list, the faults and the header words stay readable afterwards. With file null, SeekTo
// refuses, so later reads fail instead of touching a closed stream.
void LRV_XiffReader::Close()
{
    ReportMoreFaults();
    if (file)
        std::fclose(file);
    file = nullptr;
    m_filePos = -1;
    m_contentPos = m_contentEnd = 0;
    m_openChunk.reset();
}

void LRV_XiffReader::ReportMoreFaults()
{
    // Close and the destructor both come here, so the flag keeps the count from being printed
    // twice for one file. Begin clears it for the next.
    if (faults.more == 0 || m_moreReported)
        return;
    m_moreReported = true;
    LogError("and %zu more %s", faults.more, faults.more == 1 ? "fault" : "faults");
    std::fflush(stdout);
}

void LRV_XiffReader::Fault(const std::string& text, bool error)
{
    // Marks the chunk as already complained about, so that a later ShortContent on it adds no
    // second message.
    if (m_openChunk)
        m_chunkFaulted = true;
    // The kept text loses its trailing line ends while the printed one gets them back: "a\n\n" is
    // kept as "a" and printed with both.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n')
        --end;
    if (!faults.Add(PrintableBytes(std::string_view(text).substr(0, end))))
        return; // only counted
    // The line ends of the text stay as they were written.
    const std::string printed = faults.kept.back() + text.substr(end);
    if (error)
        LogError("%s", printed.c_str());
    else
        std::fputs(printed.c_str(), stdout);
    std::fflush(stdout);
}

void LRV_XiffReader::ShortContent()
{
    // Set before the early return, so that LeftOver gives 0 even when no new fault is said.
    m_countLies = true;
    if (!m_openChunk || m_chunkFaulted)
        return;
    Fault(FormatString("XIFF: chunk content does not read whole : %s: %lld",
                       IdText(m_openChunk->id).c_str(), static_cast<long long>(m_openChunk->offset)),
          true);
}

// The order matters: Begin closes the previous file before a new stream is stored in file. When
// the header is short the stream stays open, and the next Begin, Close or the destructor closes
// it.
bool LRV_XiffReader::Open(const std::string& utf8Path, std::string* why)
{
    // Paths are UTF-8 inside the program and on this platform alike. What
    // is no regular file (a pipe, a device) is refused without waiting.
    return Begin() && OpenFileForReading(&file, utf8Path, why) && ReadHeader();
}

bool LRV_XiffReader::Open(int fd)
{
    return Begin() && OpenStreamOfFile(&file, fd) && ReadHeader();
}

bool LRV_XiffReader::Begin()
{
    // Must come before the fault list is cleared, or the count of the previous file's unprinted
    // faults would be lost.
    ReportMoreFaults();
    chunks.clear();
    cutChunk.reset();
    faults.Clear();
    m_moreReported = m_scanned = m_chunkFaulted = false;
    m_openChunk.reset();
    m_contentPos = m_contentEnd = 0;
    m_filePos = -1;
    if (file) {
        int rc = std::fclose(file);
        // Cleared whatever fclose returned: the stream is gone even after a failed close and must
        // not be closed a second time.
        file = nullptr;
        if (rc != 0)
            return false;
    }
    return true;
}

bool LRV_XiffReader::ReadHeader()
{
    int32_t header[2];
    if (std::fread(&header[0], 4, 1, file) != 1 || std::fread(&header[1], 4, 1, file) != 1)
        return false;
    fileId = header[0];
    version = header[1];
    // The length is taken once, by seeking to the end. Every later bound is checked against it, so
    // a file that grows while it is read is still read as this long.
    if (!SeekFile(file, 0, SEEK_END))
        return false;
    fileSize = TellFile(file);
    if (fileSize < 8 || !SeekFile(file, 8, SEEK_SET))
        return false;
    m_filePos = 8;
    return true;
}

// Moves the stream only when it is not there already. This rests on m_filePos being true: code
// that reads from the stream must advance it, or set it to -1 when a read fails and the position
// is no longer known.
bool LRV_XiffReader::SeekTo(int64_t pos)
{
    if (!file)
        return false;
    if (m_filePos == pos)
        return true;
    // A short step forward is read through the stream's buffer: the scan
    // steps over every chunk's content, and a seek costs a call to the
    // system each (four million of them for a scene of a million models).
    constexpr int64_t kStepByReading = 512;
    // From position 100 a request for 164 reads 64 bytes into a throwaway array; one for 700 is
    // 600 bytes away and seeks, as do all backward steps.
    if (m_filePos >= 0 && pos > m_filePos && pos - m_filePos <= kStepByReading) {
        char skipped[kStepByReading];
        if (std::fread(skipped, size_t(pos - m_filePos), 1, file) == 1) {
            m_filePos = pos;
            return true;
        }
        // Past the end: seeking there is what the step always did.
    }
    // A seek beyond the end of a regular file succeeds, so true here does not mean that there are
    // bytes at pos. Callers compare with the file's length themselves.
    if (!SeekFile(file, pos, SEEK_SET)) {
        m_filePos = -1;
        return false;
    }
    m_filePos = pos;
    return true;
}

int64_t LRV_XiffReader::ZeroChunksFrom(int64_t pos, int64_t limit)
{
    // Read beside the stream: pread leaves the descriptor's offset, and the
    // hole lookups have theirs put back, so the stream's buffer stays true.
    const int fd = fileno(file);
    const off_t saved = lseek(fd, 0, SEEK_CUR);
    std::vector<uint8_t> block;
    int64_t at = pos;
    while (at < limit) {
        // A hole of a sparse file reads as zeros: it is passed over unread.
        const off_t data = lseek(fd, static_cast<off_t>(at), SEEK_DATA);
        // ENXIO means that no data follows this position. Another failure, such as a file system
        // without hole lookup, falls through and the bytes are simply read.
        if (data < 0 && errno == ENXIO) {
            at = limit; // zeros to the end of the file
            break;
        }
        if (data > at) {
            at = std::min<int64_t>(data, limit);
            continue;
        }
        const off_t hole = lseek(fd, static_cast<off_t>(at), SEEK_HOLE);
        // When no later hole is reported the data is taken to run up to limit.
        const int64_t dataEnd = hole > at ? std::min<int64_t>(hole, limit) : limit;
        // Allocated only once there is data to read, so a range made of holes alone costs no block
        // of 256 KiB.
        if (block.empty())
            block.resize(size_t(1) << 18);
        bool zeros = true;
        while (zeros && at < dataEnd) {
            const size_t want = static_cast<size_t>(std::min<int64_t>(int64_t(block.size()), dataEnd - at));
            const ssize_t got = pread(fd, block.data(), want, static_cast<off_t>(at));
            if (got <= 0)
                break;
            const uint8_t* b = block.data();
            size_t z = 0;
            const size_t n = static_cast<size_t>(got);
            // Eight bytes at a time while they are zero; the loop after it finds the exact first
            // nonzero byte, or finishes a tail shorter than a word.
            for (uint64_t word = 0; z + 8 <= n; z += 8) {
                std::memcpy(&word, b + z, 8);
                if (word != 0)
                    break;
            }
            while (z < n && b[z] == 0)
                ++z;
            at += static_cast<int64_t>(z);
            zeros = z == n;
        }
        // Ends at a nonzero byte, or where a read failed or gave nothing before the end of the
        // data. Otherwise the data was all zeros and the next hole is looked up.
        if (!zeros || at < dataEnd)
            break;
    }
    if (saved >= 0)
        lseek(fd, saved, SEEK_SET);
    // Only whole groups count: 30 zero bytes give 2, and the 6 left over are met by the next step
    // of the walk.
    return (at - pos) / 12;
}

LRV_XiffReader::Step LRV_XiffReader::StepChunk(int64_t pos, int64_t limit, LRV_XiffChunkEntry& e, int32_t& ownSize,
                                               int64_t& end)
{
    uint8_t header[12];
    if (!SeekTo(pos) || std::fread(header, 12, 1, file) != 1) {
        m_filePos = -1;
        return Step::ShortHeader;
    }
    m_filePos = pos + 12;
    std::memcpy(e.id, header, 4);
    std::memcpy(&ownSize, header + 4, 4);
    // Filled in before the size is judged, so that a caller can name the chunk for each outcome
    // except ShortHeader, where the entry has no id or offset.
    e.offset = pos;
    e.zeroChunks = 0;
    if (ownSize < 0)
        return Step::NegativeSize;
    // The seek does not prove that the content is there, hence the separate comparison with limit
    // below it.
    if (!SeekTo(pos + 12 + ownSize))
        return Step::SeekFailed;
    // A chunk at 20 with own size 100 ends at 132. The children size is left out, so the next
    // header is that of its first child, if it has one.
    end = pos + ownSize + 12;
    if (end > limit)
        return Step::PastLimit;
    // With 36 zero bytes from offset 20, end is 32 at first, two more groups follow, and the entry
    // stands for 3 chunks with end at 56. The cap leaves room for the first one, so that the count
    // fits its 32 bits.
    if (std::all_of(header, header + 12, [](uint8_t b) { return b == 0; })) {
        // An empty chunk of zeros, and the run of them that follows.
        const int64_t more =
            std::min<int64_t>(ZeroChunksFrom(end, limit), int64_t(LRV_XiffChunkEntry::kMaxZeroChunks) - 1);
        e.zeroChunks = uint32_t(1 + more);
        end += 12 * more;
    }
    return Step::Chunk;
}

// When listing, *count is read as the number of entries to reserve and is not updated, so it must
// be set by the caller: to an earlier counting pass's result, or to 0 as Scan does.
bool LRV_XiffReader::ScanChunks(size_t* count, bool countOnly)
{
    if (countOnly) {
        *count = 0;
    } else {
        chunks.clear();
        chunks.reserve(*count);
    }
    cutChunk.reset();
    // With no chunk open, the faults of the scan are not charged to one, and a content read after
    // the scan needs a new OpenChunk.
    m_openChunk.reset();
    if (!file || !SeekTo(8))
        return true;
    // A scan of the file again meets the faults the first one said: they
    // are faults of the file, said once.
    const bool say = !m_scanned;
    m_scanned = true;
    auto fault = [&](const std::string& text) {
        if (say)
            Fault(text, true);
    };
    int64_t pos = 8;
    // A file of just the 8 header bytes has no chunk and no fault. One to eleven bytes left after
    // the last chunk are a short header.
    while (pos < fileSize) {
        LRV_XiffChunkEntry e;
        int32_t own = 0;
        int64_t end = 0;
        const Step step = StepChunk(pos, fileSize, e, own, end);
        if (step == Step::ShortHeader) {
            fault("XIFF: failed to read chunk info");
            break;
        }
        if (step == Step::NegativeSize) {
            fault("XIFF: chunk header size is invalid");
            break;
        }
        if (step == Step::SeekFailed) {
            fault("XIFF: incorrect header size");
            break;
        }
        if (step == Step::PastLimit) {
            cutChunk = e;
            // (The line has always ended in an empty one.)
            fault(FormatString("XIFF: incorrect file size : %s: %lld %d : %lld > %lld\n", IdText(e.id).c_str(),
                               static_cast<long long>(pos), own, static_cast<long long>(end),
                               static_cast<long long>(fileSize)));
            break;
        }
        if (countOnly)
            ++*count;
        else
            chunks.push_back(e);
        pos = end;
    }
    return true;
}

size_t LRV_XiffReader::Scan()
{
    size_t count = 0;
    ScanChunks(&count, false);
    return chunks.size();
}

int64_t LRV_XiffReader::ListChunks(int64_t from, int64_t to, std::vector<LRV_XiffChunkEntry>& out,
                                   std::optional<LRV_XiffChunkEntry>* stop)
{
    // A range that starts inside the file header or ends past the file is not walked at all; from
    // comes back and stop is untouched.
    if (!file || from < 8 || to > fileSize)
        return from;
    int64_t pos = from;
    while (pos < to) {
        LRV_XiffChunkEntry e;
        int32_t own = 0;
        int64_t end = 0;
        const Step step = StepChunk(pos, to, e, own, end);
        if (step != Step::Chunk) {
            // After a short header the entry was never filled in, so it is not handed out.
            if (stop && step != Step::ShortHeader)
                *stop = e;
            break;
        }
        out.push_back(e);
        pos = end;
    }
    return pos;
}

bool LRV_XiffReader::ReadChunkSizes(const LRV_XiffChunkEntry& chunk, int32_t& ownSize, int32_t& childrenSize)
{
    uint8_t sizes[8];
    if (!ReadAt(chunk.offset + 4, sizes, 8))
        return false;
    std::memcpy(&ownSize, sizes, 4);
    std::memcpy(&childrenSize, sizes + 4, 4);
    return true;
}

// Moves the stream but not the content cursor, so it may be called between reads of an open chunk:
// the next Read seeks back to its own place.
bool LRV_XiffReader::ReadAt(int64_t pos, void* out, size_t n)
{
    if (pos < 0 || pos + static_cast<int64_t>(n) > fileSize || !SeekTo(pos))
        return false;
    // fread returns 0 for an item of size 0, which would look like a failure, so an empty read
    // skips the call.
    if (n > 0 && std::fread(out, n, 1, file) != 1) {
        m_filePos = -1;
        return false;
    }
    m_filePos = pos + static_cast<int64_t>(n);
    return true;
}

bool LRV_XiffReader::OpenChunk(const LRV_XiffChunkEntry& chunk)
{
    // Reset before anything can fail: after a failed open Remaining is 0 and no content of the
    // chunk before can be read by mistake.
    m_contentPos = m_contentEnd = 0;
    m_openChunk.reset();
    m_chunkFaulted = m_countLies = false;
    if (chunk.offset < 8 || chunk.offset + 12 > fileSize || !SeekTo(chunk.offset))
        return false;
    uint8_t header[12];
    if (std::fread(header, 12, 1, file) != 1) {
        m_filePos = -1;
        Fault(FormatString("XIFF: failed to read chunk info : %s: %lld", IdText(chunk.id).c_str(),
                           static_cast<long long>(chunk.offset)),
              true);
        return false;
    }
    m_filePos = chunk.offset + 12;
    int32_t own;
    std::memcpy(&own, header + 4, 4);
    int64_t start = chunk.offset + 12;
    // A negative own size gives empty content. The sum is made in 64 bits, so a size near 2^31
    // does not overflow.
    int64_t end = start + std::max<int32_t>(own, 0);
    m_contentPos = start;
    // In a file of 1000 bytes, a chunk at 900 that claims 500 has content from 912 to 1000, so 88
    // bytes can be read.
    m_contentEnd = std::min(end, fileSize);
    m_openChunk = chunk;
    return true;
}

bool LRV_XiffReader::Read(void* out, size_t n)
{
    if (n == 0)
        return true;
    // Compared as unsigned, so that a huge n cannot turn negative and pass. Remaining itself is
    // not negative, because OpenChunk keeps the end at or after the start.
    if (static_cast<uint64_t>(n) > static_cast<uint64_t>(Remaining()) || !SeekTo(m_contentPos)) {
        ShortContent();
        return false;
    }
    if (std::fread(out, n, 1, file) != 1) {
        // How far a failed fread got is unknown, so the next access has to seek. The content
        // cursor has not moved.
        m_filePos = -1;
        ShortContent();
        return false;
    }
    m_contentPos += static_cast<int64_t>(n);
    m_filePos = m_contentPos;
    return true;
}

bool LRV_XiffReader::ReadInt32(int32_t& out)
{
    // Read into a local first, so that out keeps its value when the read fails.
    int32_t v;
    if (!Read(&v, 4))
        return false;
    out = v;
    return true;
}

bool LRV_XiffReader::Skip(int64_t n)
{
    if (n < 0 || n > Remaining()) {
        ShortContent();
        return false;
    }
    // Only the cursor moves; the stream follows at the next Read, so several skips cost one seek
    // at most.
    m_contentPos += n;
    return true;
}

bool LRV_XiffReader::ReadString(std::string& out)
{
    // Kept so that a string that fails gives back its length field too, and the cursor stands
    // where it stood before the call.
    int64_t start = m_contentPos;
    int32_t n;
    if (!ReadInt32(n))
        return false;
    // Checked before the string is allocated, or a wrong length could ask for up to 2 GiB.
    if (n < 0 || n > Remaining()) {
        m_contentPos = start;
        ShortContent();
        return false;
    }
    std::string s(static_cast<size_t>(n), '\0');
    if (!Read(s.data(), s.size())) {
        m_contentPos = start;
        return false;
    }
    out = std::move(s);
    return true;
}

bool LRV_XiffReader::ReadDict(LRV_Dict& out)
{
    out.clear();
    int32_t c;
    if (!ReadInt32(c))
        return false;
    if (c == 0)
        return true;
    if (c < 0) {
        // An empty dictionary, as no writer gives a negative count: the
        // pairs that may follow it are not read.
        m_countLies = true;
        Fault(FormatString("XIFF: a dictionary gives a negative pair count : %s: %lld %d",
                           m_openChunk ? IdText(m_openChunk->id).c_str() : "",
                           static_cast<long long>(m_openChunk ? m_openChunk->offset : 0), c),
              true);
        return true;
    }
    // Every pair takes at least its two 4-byte lengths.
    if (int64_t(c) * 8 > Remaining()) {
        // A count of 100 with 300 bytes left is refused here, as it needs at least 800. The count
        // itself stays consumed.
        ShortContent();
        return false;
    }
    for (int32_t i = 0; i < c; ++i) {
        std::string key, value;
        if (!ReadString(key) || !ReadString(value))
            return false;
        // The comparison and the later move rely on try_emplace leaving value unmoved when the key
        // is already present.
        auto [at, fresh] = out.try_emplace(std::move(key), std::move(value));
        if (!fresh && at->second != value) {
            // The later value is kept; the earlier one is lost.
            Fault(FormatString("XIFF: a dictionary gives one key two values : %s",
                               PrintableBytes(std::string_view(at->first).substr(0, 32)).c_str()),
                  true);
            at->second = std::move(value);
        }
    }
    return true;
}

// ---------------------------------------------------------------- writer

LRV_XiffWriter::~LRV_XiffWriter()
{
    // A writer abandoned before Close leaves the target as it was: the
    // temporary file is removed with m_replace.
    file = nullptr;
}

bool LRV_XiffWriter::WriteToFile(const void* data, size_t n)
{
    // Without an open file a write counts as failed, so an error cannot pass unnoticed when the
    // caller ignores this result.
    if (!file) {
        m_failed = true;
        return false;
    }
    // Cleared so that a value left by an earlier call is not reported as the reason for this
    // failure.
    errno = 0;
    if (n != 0 && std::fwrite(data, n, 1, file) != 1) {
        // The system's reason (a full disk, a file-size limit), once: the
        // writes after the first that failed fail alike.
        const int error = errno;
        if (!m_failed)
            LogError("XIFF: failed to write %zu bytes%s", n,
                     error ? (std::string(": ") + std::strerror(error)).c_str() : "");
        m_failed = true;
        return false;
    }
    // Bytes are digested in the order of writing, not by their place in the file: a header patched
    // by EndChunk is added when it is patched.
    if (m_digesting)
        m_digest.Add(data, n);
    return true;
}

bool LRV_XiffWriter::WriteBuffer(size_t n)
{
    // The position is taken before the write, while it is still where the buffer will begin: a
    // buffer going to 5000 with the string at 40 puts the string at 5040.
    if (m_digestInBuffer >= 0 && size_t(m_digestInBuffer) < n) {
        const int64_t at = file ? TellFile(file) : -1;
        m_digestInFile = at < 0 ? -1 : at + m_digestInBuffer;
        m_digestInBuffer = -1;
    }
    return WriteToFile(buffer.data(), n);
}

void LRV_XiffWriter::PutHeader(uint8_t* dst, uint32_t id, int32_t ownSize, int32_t childrenSize)
{
    std::memcpy(dst, &id, 4);
    std::memcpy(dst + 4, &ownSize, 4);
    std::memcpy(dst + 8, &childrenSize, 4);
}

bool LRV_XiffWriter::Open(const std::string& utf8Path, uint32_t fileId, int32_t version, const LRV_ReplaceHow& how)
{
    // A file still being written is finished first, and may replace its target. When that fails,
    // the new one is not started.
    if (!Close())
        return false;
    buffer.clear();
    buffer.shrink_to_fit();
    position = 0;
    m_failed = false;
    // The digest and its places start afresh before the first byte is written, as the file header
    // is digested too.
    m_digest = LRV_ContentDigest();
    m_digesting = true;
    m_digestInBuffer = m_digestInFile = -1;
    // The bytes go to a temporary file beside the target, which takes the
    // target's place only when the whole file was written.
    if (!m_replace.Begin(utf8Path, how))
        return false;
    // Borrowed: m_replace owns the stream and ends it in Commit, which is why this class sets file
    // to null and never calls fclose.
    file = m_replace.file;
    buffer.reserve(4096);
    uint8_t header[8];
    std::memcpy(header, &fileId, 4);
    std::memcpy(header + 4, &version, 4);
    if (!WriteToFile(header, 8))
        return false;
    // This puts the main header at byte 8 with a children size of 0. It is not on the stack of
    // open chunks, so Finish is what fills in its size.
    return WriteMainHeader(0);
}

bool LRV_XiffWriter::OpenVox(const std::string& utf8Path, const LRV_ReplaceHow& how)
{
    return Open(utf8Path, XiffId("VOX "), 200, how);
}

void LRV_XiffWriter::BeginChunk(uint32_t id)
{
    if (!m_stack.empty()) {
        // A child inside an open chunk: the parent's header and content go to
        // the file now, and its header is patched when it ends.
        OpenChunk& parent = m_stack.back();
        // Only the first child flushes the parent; for later ones the header is already in the
        // file. A parent with 8 bytes of content at offset 20 is written as 20 bytes, its own size
        // is noted as 8, and the child begins at 40.
        if (parent.headerOffset < 0 && file) {
            parent.headerOffset = TellFile(file);
            parent.ownSize = position - 12;
            if (parent.headerOffset < 0) {
                LogError("XIFF: failed to take the file position");
                m_failed = true;
            }
            if (buffer.size() < 12)
                buffer.resize(12);
            WriteBuffer(static_cast<size_t>(position));
        }
    }
    // The header bytes stay zero until the chunk ends and fills them in.
    buffer.assign(12, 0);
    m_stack.push_back({id, 0, -1, 0});
    position = 12;
}

// Only collects bytes in memory at position. A failing disk shows when the chunk is flushed, in
// BeginChunk or EndChunk.
void LRV_XiffWriter::Write(const void* data, size_t n)
{
    if (n == 0)
        return;
    size_t end = static_cast<size_t>(position) + n;
    if (buffer.size() < end)
        buffer.resize(end);
    std::memcpy(buffer.data() + position, data, n);
    position = static_cast<int64_t>(end);
}

// No terminator is written: "abc" takes 7 bytes, four of length and three of text.
void LRV_XiffWriter::WriteString(const std::string& s)
{
    WriteInt32(static_cast<int32_t>(s.size()));
    Write(s.data(), s.size());
}

void LRV_XiffWriter::WriteContentMark()
{
    WriteInt32(static_cast<int32_t>(kContentDigestSize));
    // Taken after the length field, so it points at the first character, which is where Finish
    // writes.
    m_digestInBuffer = position;
    const std::string placeholder(kContentDigestSize, '0');
    Write(placeholder.data(), placeholder.size());
}

void LRV_XiffWriter::WriteDict(const LRV_Dict& dict)
{
    std::vector<const LRV_Dict::value_type*> pairs;
    pairs.reserve(dict.size());
    for (const auto& p : dict)
        pairs.push_back(&p);
    // Sorts pointers, so the strings are not copied. The order is that of std::string's
    // comparison, not of any language.
    std::sort(pairs.begin(), pairs.end(), [](auto* a, auto* b) { return a->first < b->first; });
    WriteInt32(static_cast<int32_t>(pairs.size()));
    for (auto* p : pairs) {
        WriteString(p->first);
        WriteString(p->second);
    }
}

// Unlike WriteDict this keeps the given order, and a key given twice is written twice.
void LRV_XiffWriter::WritePairs(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    WriteInt32(static_cast<int32_t>(pairs.size()));
    for (const auto& p : pairs) {
        WriteString(p.first);
        WriteString(p.second);
    }
}

void LRV_XiffWriter::WritePaletteColors(const LRV_RGBA8* colour1)
{
    static_assert(sizeof(LRV_RGBA8) == 4);
    Write(colour1, 255 * 4);
}

bool LRV_XiffWriter::EndChunk(uint32_t id, const void* data, size_t n)
{
    // A wrong id leaves the stack and the buffer as they were, so the chunk that is open can still
    // be ended properly.
    if (m_stack.empty() || m_stack.back().id != id) {
        LogError("XIFF: invalid chunk to finish");
        return false;
    }
    OpenChunk top = m_stack.back();
    m_stack.pop_back();
    bool ok = true;

    bool flushed = top.headerOffset >= 0;
    // With position at 52 and a tail of 100 bytes the own size is 40 + 100 = 140. A chunk flushed
    // for a child had its size fixed then.
    int64_t ownSize = flushed ? top.ownSize : position - 12 + static_cast<int64_t>(n);
    // Ending a child sets position to 0, so anything above that was written to this chunk after
    // its last child.
    if (flushed && (position > 0 || n > 0)) {
        // Bytes written after the chunk's children have no place in the layout.
        LogError("XIFF: chunk content written after its children is dropped");
        ok = false;
    }
    // The parent counts the whole subtree: a child with 40 bytes of content and no children adds
    // 52. The sum stays in 64 bits, whatever the header fields can hold.
    if (!m_stack.empty())
        m_stack.back().childrenTotal += 12 + ownSize + top.childrenTotal;

    int32_t ownField = static_cast<int32_t>(ownSize);
    int32_t childField = static_cast<int32_t>(top.childrenTotal);
    if (static_cast<uint64_t>(ownSize) >= static_cast<uint64_t>(kLimit31)) {
        LogError("XIFF: chunk header size exceed 2^31");
        ownField = childField = -1;
        ok = false;
        m_failed = true; // the file cannot be read back: it must not replace the target
    }
    // Only a warning, as the reader walks by own sizes and finds the children without this field.
    if (top.childrenTotal >= kLimit31) {
        LogWarning("XIFF: chunk content size exceed 2^31");
        childField = -1;
    }

    if (flushed) {
        uint8_t header[12];
        PutHeader(header, top.id, ownField, childField);
        // The end is remembered because patching moves the stream back into the file; unless it
        // returns there, the next chunk would overwrite this one's children.
        int64_t end = file ? TellFile(file) : -1;
        if (end < 0 || !SeekFile(file, top.headerOffset, SEEK_SET)) {
            LogError("XIFF: failed to seek to a chunk header");
            m_failed = true;
            ok = false;
        } else {
            ok = WriteToFile(header, 12) && ok;
            if (!SeekFile(file, end, SEEK_SET)) {
                LogError("XIFF: failed to seek to the end of the file");
                m_failed = true;
                ok = false;
            }
        }
    } else {
        if (buffer.size() < 12)
            buffer.resize(12);
        PutHeader(buffer.data(), top.id, ownField, childField);
        // The buffer goes first and the tail straight after it, as the header already counts both.
        // The write comes before && ok so that it is made even after an earlier error.
        ok = WriteBuffer(static_cast<size_t>(position)) && ok;
        if (n > 0)
            ok = WriteToFile(data, n) && ok;
    }
    // Position 0 also tells the parent's EndChunk that nothing was written after this child.
    buffer.clear();
    position = 0;
    return ok;
}

// Serves twice: for the placeholder at Open and for the final header at Finish. It writes wherever
// the stream stands, so the caller seeks first.
bool LRV_XiffWriter::WriteMainHeader(int64_t childrenSize)
{
    buffer.clear();
    int32_t field = static_cast<int32_t>(childrenSize);
    if (childrenSize >= kLimit31) {
        LogWarning("XIFF: chunk content size exceed 2^31");
        field = -1;
    }
    uint8_t header[12];
    PutHeader(header, XiffId("MAIN"), 0, field);
    bool ok = WriteToFile(header, 12);
    buffer.clear();
    return ok;
}

bool LRV_XiffWriter::EndOpenChunks()
{
    bool ok = true;
    if (!m_stack.empty()) {
        LogError("XIFF: chunk unfinished");
        // From the innermost outwards, each by its own id, so EndChunk accepts and pops one every
        // time and the loop ends.
        while (!m_stack.empty())
            ok = EndChunk(m_stack.back().id) && ok;
    }
    return ok;
}

bool LRV_XiffWriter::Finish()
{
    bool ok = EndOpenChunks();
    if (!file)
        return false;
    // The stream stands at the end here, since EndChunk returns there after each patch, so its
    // position is the length.
    int64_t length = TellFile(file);
    // What is patched now is no part of the content mark.
    m_digesting = false;
    // 20 is the 8-byte file header and the 12-byte main header; a file of 72 bytes gets a children
    // size of 52.
    if (length < 20 || !SeekFile(file, 8, SEEK_SET)) {
        LogError("XIFF: failed to seek to the file header");
        m_failed = true;
        ok = false;
    } else {
        ok = WriteMainHeader(length - 20) && ok;
    }
    // The mark is written last and only when all before it went well; -1 means that none was asked
    // for or that its place could not be found.
    if (ok && m_digestInFile >= 0) {
        const std::string digest = m_digest.Hex();
        if (!SeekFile(file, m_digestInFile, SEEK_SET)) {
            LogError("XIFF: failed to seek to the digest");
            m_failed = true;
            ok = false;
        } else {
            ok = WriteToFile(digest.data(), digest.size()) && ok;
        }
    }
    m_digestInFile = -1;
    // Close stands first so that it runs even when ok is already false, and the stream and the
    // temporary file do not linger.
    return Close() && ok;
}

void LRV_XiffWriter::Discard()
{
    // Emptied without ending the chunks, so nothing more is written and no line about unfinished
    // chunks appears.
    m_stack.clear();
    buffer.clear();
    buffer.shrink_to_fit();
    position = 0;
    file = nullptr;
    m_replace.Commit(false);
    m_failed = false;
}

bool LRV_XiffWriter::Close()
{
    bool ok = EndOpenChunks();
    buffer.clear();
    buffer.shrink_to_fit();
    position = 0;
    // With no file open nothing is committed, so a Close after Finish is harmless and returns
    // true.
    if (file) {
        file = nullptr;
        const bool whole = !m_failed;
        // When an earlier write failed, the error was already logged, so a line is printed only if
        // the commit itself is what failed.
        if (!m_replace.Commit(whole) && whole) {
            if (!m_replace.NameWasTaken())
                LogError("XIFF: failed to finish the file");
            m_failed = true;
        }
        ok = ok && !m_failed;
        // Cleared for the next file, so Failed tells of a problem only until Close; after it the
        // return value is the one to check.
        m_failed = false;
    }
    return ok;
}
