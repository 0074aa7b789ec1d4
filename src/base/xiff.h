#pragma once

// The chunk container under the ".vox" scene file.
//
// A file is an 8-byte header (a 4-byte id and an int32 version) followed by
// chunks. A chunk is a 4-byte id, an int32 own size N, an int32 children size
// M, N bytes of own content and then M bytes of child chunks laid out the same
// way. All integers are little-endian. A finished file holds one top-level
// chunk "MAIN" (own size 0) whose children are every other chunk.
//
// LRV_XiffReader lists the chunks of a file in one flat pass, every chunk to
// the end of the file, and reads a chunk's content through bounded reads: no
// read ever leaves the content of the chunk that was opened. LRV_XiffWriter
// assembles one chunk at a time in memory and writes it with its sizes
// filled in; every write, seek and close is checked and a failure makes the
// writer's result false. The writer replaces its target atomically: a failed
// write never destroys the file it replaces.

#include "base/file_safety/content_digest.h"
#include "base/dict.h"
#include "base/fault_list.h"
#include "base/file.h"
#include "base/no_init_allocator.h"
#include "base/vec.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the container is read and written as little-endian");

// A chunk or file id as a 32-bit integer whose little-endian bytes spell it:
// the four bytes at s, or a four-letter literal.
constexpr uint32_t XiffIdOfBytes(const char* s)
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}
constexpr uint32_t XiffId(const char (&s)[5])
{
    return XiffIdOfBytes(s);
}

// A file lists an entry for each of its chunks (a scene of a million models
// four million of them), so an entry is kept to 16 bytes.
struct LRV_XiffChunkEntry {
    char id[4];
    // 0 for a chunk; n (1 or more) for an entry that stands for n empty
    // chunks of twelve zero bytes each, one after another from offset: the
    // zeros of a file cost one entry for every kMaxZeroChunks of them.
    uint32_t zeroChunks = 0;
    int64_t offset; // file offset of the chunk's 12-byte header

    static constexpr uint32_t kMaxZeroChunks = UINT32_MAX;

    uint32_t Id() const { return XiffIdOfBytes(id); }
    bool Is(const char (&s)[5]) const { return Id() == XiffId(s); }
};

class LRV_XiffReader {
public:
    LRV_XiffReader() = default;
    ~LRV_XiffReader();
    LRV_XiffReader(const LRV_XiffReader&) = delete;
    LRV_XiffReader& operator=(const LRV_XiffReader&) = delete;

    // Opens the file and reads the two header words; the id and version are
    // not checked here. False when a previous file fails to close, the file
    // does not open (OpenFileForReading: only a regular file does; why, when
    // given, says why not) or the header is short.
    bool Open(const std::string& utf8Path, std::string* why = nullptr);
    // The same for a file already open (the caller's; read through a stream
    // of its own, OpenStreamOfFile): the bytes of the file as it was opened.
    bool Open(int fd);
    // Counts (countOnly) or lists the chunks: from byte 8, one after another
    // by their own sizes, to the end of the file. A chunk's children size is
    // not added: its children are met next as chunks of their own, so the
    // list holds every chunk in file order, nesting not recorded. The walk
    // stops, with an "XIFF: " error line and the chunks before listed, at a
    // header the file does not hold whole ("failed to read chunk info"), a
    // negative own size ("chunk header size is invalid"), a seek that fails
    // ("incorrect header size") or a chunk that ends past the end of the
    // file ("incorrect file size : <id>: <offset> <size> : <end> >
    // <length>", kept in cutChunk). A run of empty zero chunks is one entry
    // (zeroChunks), found without reading the holes of a sparse file; the
    // count is that of the entries. A file scanned again says no fault
    // again: its faults are the first scan's. Always true.
    bool ScanChunks(size_t* count, bool countOnly);
    // Lists the chunks in one pass of ScanChunks; returns how many entries.
    size_t Scan();
    // The chunks that lie one after another from `from` up to `to`, walked
    // as the scan walks them but without a fault said, appended to out.
    // Returns where the walk ended: `to` when they fill the range exactly;
    // else the first that does not lie whole inside it, which goes to *stop
    // when its header was read (a chunk running past `to`).
    int64_t ListChunks(int64_t from, int64_t to, std::vector<LRV_XiffChunkEntry>& out,
                       std::optional<LRV_XiffChunkEntry>* stop = nullptr);
    // The two sizes in a chunk's header; false when it cannot be read.
    bool ReadChunkSizes(const LRV_XiffChunkEntry& chunk, int32_t& ownSize, int32_t& childrenSize);
    // n bytes of the file at pos, outside any chunk; false when short.
    bool ReadAt(int64_t pos, void* out, size_t n);
    // Closes the file; "and <n> more faults" ends the faults printed when
    // more were met than kept.
    void Close();

    // Positions the content cursor on a chunk's own content. False, with a
    // fault, when the chunk header cannot be read. The content is bounded by
    // the own size and by the end of the file.
    bool OpenChunk(const LRV_XiffChunkEntry& chunk);
    // The chunk whose content is open (OpenChunk), or null.
    const LRV_XiffChunkEntry* OpenedChunk() const { return m_openChunk ? &*m_openChunk : nullptr; }
    // Own content bytes of the open chunk that have not been read yet.
    int64_t Remaining() const { return m_contentEnd - m_contentPos; }
    // Bounded reads of the open chunk's content; each is false, and consumes
    // nothing, when fewer bytes remain than asked or the file read fails.
    // Such a read, like a string or dictionary that does not read whole, is
    // a fault of the chunk (ShortContent).
    bool Read(void* out, size_t n);
    bool ReadInt32(int32_t& out);
    bool Skip(int64_t n);
    // int32 byte count, then that many bytes.
    bool ReadString(std::string& out);
    // int32 pair count c (c <= 0 gives an empty dictionary; c < 0 is a
    // fault), then c pairs of strings; a key given twice keeps the later
    // value (a fault when the values differ). False when a pair does not read whole (the pairs read
    // so far stay).
    bool ReadDict(LRV_Dict& out);
    // The open chunk holds less than its fields, or fields that lie: one
    // fault per chunk, and none when a fault of the chunk was already met
    // (the reader that met it said what is wrong).
    void ShortContent();
    // The open chunk's own content bytes that its reader left after the
    // values it read: bytes a count passed over. None when its content was
    // found short of its fields or a dictionary in it gave a negative count
    // (that fault said what is not read).
    int64_t LeftOver() const { return m_countLies ? 0 : Remaining(); }

    // A fault of the file met while reading it, kept in faults (its line
    // ends dropped, every byte outside printable ASCII shown as "\xNN").
    // The kept ones are printed as they are met: the text as it is, or as
    // an "[Error] " line when error; the others are only counted.
    void Fault(const std::string& text, bool error);

    FILE* file = nullptr;
    std::vector<LRV_XiffChunkEntry> chunks;
    int32_t fileId = 0;
    int32_t version = 0;
    int64_t fileSize = 0;
    // The chunk whose header the last scan read whole but whose content runs
    // past the end of the file (the scan stops there, without listing it).
    // Its content reads up to the end of the file.
    std::optional<LRV_XiffChunkEntry> cutChunk;
    // The faults met since the file was opened (Fault): what of it could not
    // be read whole. The readers built on this one add theirs.
    LRV_FaultList faults;

private:
    enum class Step { Chunk, ShortHeader, NegativeSize, SeekFailed, PastLimit };
    // Reads the header at pos and passes over the content of the chunk
    // there (one step of the walk); e: its entry, end: where the next one
    // begins. A chunk of twelve zero bytes takes the run of them that
    // follows into its entry. PastLimit: the chunk ends past limit.
    Step StepChunk(int64_t pos, int64_t limit, LRV_XiffChunkEntry& e, int32_t& ownSize, int64_t& end);
    // Twelve-byte groups of zeros from pos on, up to limit.
    int64_t ZeroChunksFrom(int64_t pos, int64_t limit);
    // Forgets the file before (false when it fails to close) / reads the
    // header words of the file just opened.
    bool Begin();
    bool ReadHeader();
    bool SeekTo(int64_t pos);
    // Prints how many faults were met beyond those printed, once.
    void ReportMoreFaults();

    int64_t m_filePos = -1; // where the file is positioned, -1 when unknown
    int64_t m_contentPos = 0;
    int64_t m_contentEnd = 0;
    std::optional<LRV_XiffChunkEntry> m_openChunk; // the chunk whose content is read
    bool m_chunkFaulted = false;                   // a fault was met in it
    bool m_countLies = false;                      // its fields or a count in it lie
    bool m_scanned = false;                        // the file was scanned: its faults said
    bool m_moreReported = false;
};

class LRV_XiffWriter {
public:
    LRV_XiffWriter() = default;
    ~LRV_XiffWriter();
    LRV_XiffWriter(const LRV_XiffWriter&) = delete;
    LRV_XiffWriter& operator=(const LRV_XiffWriter&) = delete;

    // Starts a file that will replace utf8Path, writes the 8-byte header and a
    // placeholder MAIN header. The bytes go to a temporary file beside the
    // target, which takes the target's place at Close only when every write
    // succeeded; until then, and after any failure, the target is untouched.
    // False when a previous file fails to close, the temporary file cannot be
    // made or the header write fails. how: the replacement's way of taking
    // the target's place (LRV_ReplaceHow).
    bool Open(const std::string& utf8Path, uint32_t fileId, int32_t version,
              const LRV_ReplaceHow& how = LRV_ReplaceHow());
    // Open with the scene file's id "VOX " and version 200.
    bool OpenVox(const std::string& utf8Path, const LRV_ReplaceHow& how = LRV_ReplaceHow());

    void BeginChunk(uint32_t id);
    void Write(const void* data, size_t n);
    void WriteInt32(int32_t v) { Write(&v, 4); }
    void WriteString(const std::string& s);
    // A string of kContentDigestSize characters that Finish fills in with
    // the file's content mark: the digest (base/file_safety/content_digest.h) of the
    // bytes as the writer wrote them, in that order, this string among them
    // as zeros and every size patched later as it was first written. It is
    // no checksum of the file as it lies (a reader cannot recompute it from
    // the file alone); it marks the content: the same content written again
    // gives the same mark, another content another. At most one a file, in
    // a chunk that has no children.
    void WriteContentMark();
    // A DICT: pair count, then key and value strings. A dictionary is written
    // in key order so that equal scenes give equal files.
    void WriteDict(const LRV_Dict& dict);
    void WritePairs(const std::vector<std::pair<std::string, std::string>>& pairs);
    // The 1020 bytes of colours 1..255; colour1 points at colour 1.
    void WritePaletteColors(const LRV_RGBA8* colour1);
    // Finishes the innermost open chunk (which must have this id) and writes
    // it. False when the id is not the innermost, the own size reaches 2^31 or
    // the file write fails. A tail (n bytes at data) ends the chunk's content:
    // it goes to the file as it is, without a copy in the buffer (a chunk with
    // children takes none).
    bool EndChunk(uint32_t id, const void* data = nullptr, size_t n = 0);
    // Writes the 12-byte MAIN header at the file's current position.
    bool WriteMainHeader(int64_t childrenSize);
    // Patches MAIN's children size to the file length - 20, then closes.
    bool Finish();
    // Ends chunks left open (with an error line), releases the buffer and
    // finishes the file: it replaces the target when nothing failed. False
    // when any write, seek, the sync or the replacement failed since the file
    // was opened (the target then keeps its old bytes); a name that must not
    // be replaced and was taken meanwhile fails without an error line.
    bool Close();
    // Drops the file being written; the target keeps its old bytes. A writer
    // destroyed without Close does the same.
    void Discard();

    bool Failed() const { return m_failed; }

    FILE* file = nullptr;
    int64_t position = 0;
    // The chunk being assembled: its 12 header bytes, then its content. It
    // grows without zero-filling, since every byte past the header is written.
    LRV_NoInitVector<uint8_t> buffer;

private:
    struct OpenChunk {
        uint32_t id;
        int64_t childrenTotal;
        int64_t headerOffset; // file offset once the chunk was flushed for a child, else -1
        int64_t ownSize;
    };
    bool WriteToFile(const void* data, size_t n);
    // Writes the first n bytes of the buffer (a chunk's header and content)
    // at the file's position; the digest's string, when it is among them,
    // learns its place in the file.
    bool WriteBuffer(size_t n);
    // Ends every chunk still open, with an error line; false when one fails.
    bool EndOpenChunks();
    static void PutHeader(uint8_t* dst, uint32_t id, int32_t ownSize, int32_t childrenSize);

    std::vector<OpenChunk> m_stack;
    bool m_failed = false;
    LRV_ContentDigest m_digest;
    bool m_digesting = false;        // the bytes written are digested
    int64_t m_digestInBuffer = -1;   // where the digest's string is in the buffer
    int64_t m_digestInFile = -1;     // where it is in the file
    LRV_ReplaceFile m_replace;
};
