/*
 * Tests the reader and writer of a file made of chunks: 8 bytes of file id and version, then
 * chunks with a 12-byte header of id, own size and children size. Most expected bytes are built
 * here by hand, so the reader and the writer are each checked without the other. Reading goes from
 * Open through Scan, which fills the chunk list, to OpenChunk and the read calls, which stay
 * inside that chunk. Writing goes from OpenVox through pairs of BeginChunk and EndChunk to Finish.
 * Faults are printed as well as kept in the reader, so many tests check both.
 */
#include "base/xiff.h"

#include <gtest/gtest.h>

#include "test_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

std::string TempPath(const std::string& name)
{
    return TestTempPath("xiff_", name);
}

// Copies the number in the machine's own byte order; on a little-endian machine 200 becomes C8 00
// 00 00.
void Put32(Bytes& b, int32_t v)
{
    uint8_t raw[4];
    std::memcpy(raw, &v, 4);
    for (uint8_t byte : raw)
        b.push_back(byte);
}

// Takes exactly four characters, so the id must have at least that many; the closing zero is not
// written.
void PutId(Bytes& b, const char* id)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(id[i]));
}

// The own size comes from the content, but the children size is just what the caller claims: the
// child chunks must be appended separately. This lets a test write a claim that does not match the
// file. A SIZE chunk with 12 bytes of content takes 24 bytes in all.
void PutChunk(Bytes& b, const char* id, const Bytes& content, int32_t children = 0)
{
    PutId(b, id);
    Put32(b, static_cast<int32_t>(content.size()));
    Put32(b, children);
    b.insert(b.end(), content.begin(), content.end());
}

Bytes FileHeader()
{
    Bytes b;
    PutId(b, "VOX ");
    Put32(b, 200);
    return b;
}

// The file with its MAIN chunk (the first, at byte 8) holding every byte
// after it, as a finished file's does.
Bytes Finished(Bytes f)
{
    // The 20 bytes are the file header (8) and the MAIN header (12), and byte 16 is the children
    // size: 8, then 4 for the id and 4 for the own size. This holds for a MAIN without content of
    // its own, and the file must have at least 20 bytes.
    const int32_t children = static_cast<int32_t>(f.size()) - 20;
    std::memcpy(f.data() + 16, &children, 4);
    return f;
}

// Copies instead of casting the pointer, since the position need not be aligned. The caller must
// make sure that four bytes are there.
int32_t Get32(const Bytes& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::vector<std::string> Ids(const LRV_XiffReader& r)
{
    std::vector<std::string> out;
    // The length is given because the id is compared as exactly four characters, not as text ended
    // by a zero.
    for (const auto& c : r.chunks)
        out.emplace_back(c.id, 4);
    return out;
}

} // namespace

TEST(XiffReader, HeaderOnlyFileListsNothing)
{
    std::string path = TempPath("empty.vox");
    WriteFileBytes(path, FileHeader());
    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    EXPECT_EQ(r.fileId, int32_t(XiffId("VOX ")));
    EXPECT_EQ(r.version, 200);
    // Starts at a value the scan cannot give here, so the 0 below must have been written by the
    // call.
    size_t count = 99;
    EXPECT_TRUE(r.ScanChunks(&count, true));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(r.Scan(), 0u);
}

TEST(XiffReader, OpenFailsOnMissingOrShortFile)
{
    LRV_XiffReader r;
    EXPECT_FALSE(r.Open(TempPath("does-not-exist")));
    std::string path = TempPath("short");
    // Six bytes, two short of the file header.
    WriteFileBytes(path, Bytes{'V', 'O', 'X', ' ', 200, 0});
    EXPECT_FALSE(r.Open(path));
}

TEST(XiffReader, ListsChildrenFlatInFileOrder)
{
    Bytes kids;
    PutChunk(kids, "SIZE", Bytes(12, 1));
    PutChunk(kids, "XYZI", Bytes(4, 0));
    PutChunk(kids, "SIZE", Bytes(12, 2));
    Bytes f = FileHeader();
    PutChunk(f, "MAIN", {}, static_cast<int32_t>(kids.size()));
    f.insert(f.end(), kids.begin(), kids.end());
    std::string path = TempPath("flat.vox");
    WriteFileBytes(path, f);

    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    EXPECT_EQ(r.Scan(), 4u);
    EXPECT_EQ(Ids(r), (std::vector<std::string>{"MAIN", "SIZE", "XYZI", "SIZE"}));
    // An offset points at a chunk's header, not at its content. MAIN at 8 has no content, so SIZE
    // begins at 20; its 12 + 12 bytes put XYZI at 44.
    EXPECT_EQ(r.chunks[0].offset, 8);
    EXPECT_EQ(r.chunks[1].offset, 20);
    EXPECT_EQ(r.chunks[2].offset, 20 + 24);
    EXPECT_TRUE(r.chunks[1].Is("SIZE"));
}

TEST(XiffReader, DamagedFilesKeepTheChunksBeforeTheFault)
{
    struct Case {
        const char* name;
        Bytes tail;
        std::string message;
    };
    Bytes cut; // a chunk claiming 100 bytes with only 3 present
    PutId(cut, "XYZI");
    Put32(cut, 100);
    Put32(cut, 0);
    cut.insert(cut.end(), 3, 7);
    Bytes overlong; // its end lies beyond 2^31: the sizes are printed as computed
    PutId(overlong, "XYZI");
    Put32(overlong, 0x7FFFFFF0);
    Put32(overlong, 0);
    // Adding -5 to the 12 header bytes would put the next chunk 7 bytes on, inside this very
    // header, so the walk has to stop here.
    Bytes negative;
    PutId(negative, "XYZI");
    Put32(negative, -5);
    Put32(negative, 0);
    negative.insert(negative.end(), 8, 0);
    Bytes zeroId(cut); // the id shows whole: its bytes as their values
    std::fill(zeroId.begin(), zeroId.begin() + 3, 0);
    zeroId[3] = '\n';
    // The bytes before the tail are 8 + 12 + 24 = 44, where the faulty chunk begins. The message
    // gives its id, offset and own size, then the end it claims and the file's size: for "cut" the
    // end is 44 + 12 + 100 = 156, and the file has 44 + 15 = 59 bytes. The overlong end,
    // 2147483688, no longer fits in a signed 32-bit number.
    std::vector<Case> cases = {
        {"cut", cut, "[Error] XIFF: incorrect file size : XYZI: 44 100 : 156 > 59\n\n"},
        {"overlong", overlong, "[Error] XIFF: incorrect file size : XYZI: 44 2147483632 : 2147483688 > 56\n\n"},
        {"stray1", Bytes(1, 0), "[Error] XIFF: failed to read chunk info\n"},
        {"stray11", Bytes(11, 0), "[Error] XIFF: failed to read chunk info\n"},
        {"negative", negative, "[Error] XIFF: chunk header size is invalid\n"},
        {"zero id", zeroId, "[Error] XIFF: incorrect file size : \\x00\\x00\\x00\\x0A: 44 100 : 156 > 59\n\n"},
    };
    for (const auto& c : cases) {
        Bytes f = FileHeader();
        PutChunk(f, "MAIN", {}, 0);
        PutChunk(f, "SIZE", Bytes(12, 1));
        f.insert(f.end(), c.tail.begin(), c.tail.end());
        std::string path = TempPath(c.name);
        WriteFileBytes(path, Finished(f));
        LRV_XiffReader r;
        ASSERT_TRUE(r.Open(path)) << c.name;
        testing::internal::CaptureStdout();
        size_t count = 0;
        // Damage does not make the scan fail: it returns true, and the count covers MAIN and SIZE,
        // the chunks before the fault.
        EXPECT_TRUE(r.ScanChunks(&count, true));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(count, 2u) << c.name;
        EXPECT_EQ(out, c.message) << c.name;
    }
}

// The scan walks from byte 8 by own sizes to the end of the file and lists
// every chunk it passes: a children size is never added (the children are
// met next as chunks), so what a main chunk claims changes nothing, and the
// chunks after it are listed too. A short header, a negative own size and a
// chunk past the end each stop the walk with their own line, the chunks
// before listed; the count pass counts what the list pass lists, and a
// second scan says nothing again.
TEST(XiffReader, ScanListsEveryChunkToTheEndOfTheFile)
{
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> ids; // a run of zero chunks as "zeros <n>"
        std::string message;
    };
    auto chunk = [](const char* id, const Bytes& content, int32_t children = 0) {
        Bytes b;
        PutChunk(b, id, content, children);
        return b;
    };
    // Puts the file header in front, so a case lists just its chunks and the first of them lies at
    // byte 8.
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out = FileHeader();
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // These take 24 and 16 bytes with their headers, which is where the 40 claimed by a correct
    // MAIN comes from.
    const Bytes size = chunk("SIZE", Bytes(12, 1)), xyzi = chunk("XYZI", Bytes(4, 0));
    const Bytes group = chunk("nGRP", Bytes(8, 2)), child = chunk("CHLD", {});
    Bytes negative; // an own size of -1
    PutId(negative, "XYZI");
    Put32(negative, -1);
    Put32(negative, 0);
    Bytes cut; // a chunk of 1024 bytes of which 10 are there
    PutId(cut, "RGBA");
    Put32(cut, 1024);
    Put32(cut, 0);
    cut.insert(cut.end(), 10, 5);
    Bytes sizeAndXyzi = size;
    sizeAndXyzi.insert(sizeAndXyzi.end(), xyzi.begin(), xyzi.end());
    const std::vector<std::string> scene{"MAIN", "SIZE", "XYZI"};
    // In "a last chunk cut short" RGBA begins at 8 + 12 + 24 + 16 = 60, claims to end at 60 + 12 +
    // 1024 = 1096, and the file stops at 82. Of 1204 zero bytes, 1200 make 100 empty chunks and
    // the last 4 are too few for a header. In "a main chunk with own content" the two chunks
    // inside MAIN are not listed, because its own size steps over them.
    std::vector<Case> cases = {
        {"a finished file", join({chunk("MAIN", {}, 40), size, xyzi}), scene, ""},
        {"a main chunk claiming no children", join({chunk("MAIN", {}, 0), group, child, size}),
         {"MAIN", "nGRP", "CHLD", "SIZE"}, ""},
        {"a main chunk claiming children past the end", join({chunk("MAIN", {}, 100000), size, xyzi}), scene, ""},
        {"a main chunk claiming negative children", join({chunk("MAIN", {}, -1), size, xyzi}), scene, ""},
        {"a child claiming children past the end", join({chunk("MAIN", {}, 40), chunk("SIZE", Bytes(12, 1), 99999), xyzi}),
         scene, ""},
        {"a chunk after the main chunk", join({chunk("MAIN", {}, 16), xyzi, size}), {"MAIN", "XYZI", "SIZE"}, ""},
        {"a negative own size after the scene", join({chunk("MAIN", {}, 40), size, xyzi, negative}), scene,
         "[Error] XIFF: chunk header size is invalid\n"},
        {"a last chunk cut short", join({chunk("MAIN", {}, 1036), size, xyzi, cut}), scene,
         "[Error] XIFF: incorrect file size : RGBA: 60 1024 : 1096 > 82\n\n"},
        {"zeros after the scene", join({chunk("MAIN", {}, 40), size, xyzi, Bytes(1200, 0)}),
         {"MAIN", "SIZE", "XYZI", "zeros 100"}, ""},
        {"zeros and stray bytes after the scene", join({chunk("MAIN", {}, 40), size, xyzi, Bytes(1204, 0)}),
         {"MAIN", "SIZE", "XYZI", "zeros 100"}, "[Error] XIFF: failed to read chunk info\n"},
        {"zeros between chunks", join({chunk("MAIN", {}, 64), size, Bytes(24, 0), xyzi}),
         {"MAIN", "SIZE", "zeros 2", "XYZI"}, ""},
        {"a main chunk with own content", join({chunk("MAIN", sizeAndXyzi, 0), size}), {"MAIN", "SIZE"}, ""},
        {"the header alone", FileHeader(), {}, ""},
    };
    // Runs through each length too short to be a 12-byte header. The bytes are not zero, so no run
    // of zero chunks is involved.
    for (int stray = 1; stray <= 11; ++stray) {
        Bytes f = join({chunk("MAIN", {}, 40), size, xyzi, Bytes(size_t(stray), 'x')});
        cases.push_back({"stray bytes", f, scene, "[Error] XIFF: failed to read chunk info\n"});
    }
    for (const auto& c : cases) {
        const std::string path = TempPath("scan");
        WriteFileBytes(path, c.file);
        LRV_XiffReader r;
        ASSERT_TRUE(r.Open(path)) << c.name;
        testing::internal::CaptureStdout();
        // The first call counts, the second fills the list. The capture spans both, so a fault
        // printed by each pass would show up twice.
        size_t count = 99;
        EXPECT_TRUE(r.ScanChunks(&count, true)) << c.name;
        // A run of zero chunks counts once, however many chunks it stands for.
        EXPECT_EQ(count, c.ids.size()) << c.name;
        EXPECT_TRUE(r.ScanChunks(&count, false)) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message) << c.name << " (" << c.file.size() << " bytes)";
        std::vector<std::string> ids;
        for (const auto& e : r.chunks)
            ids.push_back(e.zeroChunks > 0 ? "zeros " + std::to_string(e.zeroChunks) : std::string(e.id, 4));
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(r.faults.Count(), c.message.empty() ? 0u : 1u) << c.name;
        // Each entry where its chunk begins, one after another.
        int64_t at = 8;
        for (const auto& e : r.chunks) {
            EXPECT_EQ(e.offset, at) << c.name;
            // Finds the next offset from the file's own bytes: the own size lies 4 bytes into the
            // header, and the children size is left out. A run of 2 zero chunks at 44 puts the
            // next entry at 44 + 24 = 68.
            at += e.zeroChunks > 0 ? 12 * int64_t(e.zeroChunks) : 12 + Get32(c.file, size_t(e.offset) + 4);
        }
    }
}

// Zeros cost one entry however long they run, and the holes of a sparse
// file are not read: a scene followed by 256 MiB of them lists four entries.
TEST(XiffReader, ARunOfZeroChunksIsOneEntry)
{
    Bytes f = FileHeader();
    PutChunk(f, "MAIN", {}, 24);
    PutChunk(f, "SIZE", Bytes(12, 1));
    const std::string path = TempPath("sparse");
    WriteFileBytes(path, f);
    const int64_t length = int64_t(f.size()) + (int64_t(256) << 20);
    // Lengthening the file with truncate adds a hole that reads as zeros, so the test need not
    // write 256 MiB.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(length)), 0) << std::strerror(errno);
    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    testing::internal::CaptureStdout();
    // MAIN, SIZE and the run give three entries.
    EXPECT_EQ(r.Scan(), 3u);
    // 2^28 is 4 more than a multiple of 12: those stop the walk.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] XIFF: failed to read chunk info\n");
    ASSERT_EQ(r.chunks.size(), 3u);
    EXPECT_EQ(r.chunks[2].Id(), 0u);
    EXPECT_EQ(r.chunks[2].offset, 44);
    // The scene ends at byte 44, and 2^28 / 12 gives 22369621 whole zero chunks.
    EXPECT_EQ(r.chunks[2].zeroChunks, uint32_t((length - 44) / 12));
    EXPECT_EQ(r.chunks[1].zeroChunks, 0u);

    // Zeros written as bytes, with a chunk after them.
    Bytes g = FileHeader();
    PutChunk(g, "MAIN", {}, 0);
    // Here the zeros are real bytes: 50000 empty chunks, or 600000 bytes, between MAIN and XYZI.
    // The next chunk must be found right behind them, at 600020, and the 3 zero chunks at the end
    // form a run of their own.
    g.insert(g.end(), 12 * 50000, 0);
    PutChunk(g, "XYZI", Bytes(4, 0));
    g.insert(g.end(), 12 * 3, 0);
    WriteFileBytes(path, g);
    // The same reader opens the rewritten file, so the list from the earlier scan must not show up
    // in this one.
    ASSERT_TRUE(r.Open(path));
    testing::internal::CaptureStdout();
    EXPECT_EQ(r.Scan(), 4u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(r.chunks.size(), 4u);
    EXPECT_EQ(r.chunks[1].zeroChunks, 50000u);
    EXPECT_TRUE(r.chunks[2].Is("XYZI"));
    EXPECT_EQ(r.chunks[2].offset, 20 + 12 * 50000);
    EXPECT_EQ(r.chunks[3].zeroChunks, 3u);

    // A run longer than an entry holds (a sparse file of some 50 GB) takes
    // two, the second where the first ends.
    const int64_t longRun = int64_t(LRV_XiffChunkEntry::kMaxZeroChunks) + 2;
    // Writes the short scene again, which also drops the zeros added above, before the file is
    // lengthened once more.
    WriteFileBytes(path, f);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(int64_t(f.size()) + 12 * longRun)), 0) << std::strerror(errno);
    ASSERT_TRUE(r.Open(path));
    testing::internal::CaptureStdout();
    EXPECT_EQ(r.Scan(), 4u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(r.chunks.size(), 4u);
    EXPECT_EQ(r.chunks[2].zeroChunks, LRV_XiffChunkEntry::kMaxZeroChunks);
    // The second entry continues directly behind the 12 bytes of each zero chunk counted in the
    // first, and holds the 2 that did not fit.
    EXPECT_EQ(r.chunks[3].offset, 44 + 12 * int64_t(LRV_XiffChunkEntry::kMaxZeroChunks));
    EXPECT_EQ(r.chunks[3].zeroChunks, 2u);
}

// A range walked as the scan walks the file, without a word: where it ends,
// and the chunk that runs past it.
TEST(XiffReader, ListChunksWalksARange)
{
    Bytes f = FileHeader();
    PutChunk(f, "SIZE", Bytes(12, 1)); // 8..32
    PutChunk(f, "XYZI", Bytes(4, 0));  // 32..48
    PutChunk(f, "RGBA", Bytes(20, 3)); // 48..80
    const std::string path = TempPath("range");
    WriteFileBytes(path, f);
    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    testing::internal::CaptureStdout();
    std::vector<LRV_XiffChunkEntry> out;
    std::optional<LRV_XiffChunkEntry> stop;
    // The result is the position where the walk ended. Here 48 is both the end of the range and
    // the end of XYZI, so no chunk is handed back as the one that stopped it.
    EXPECT_EQ(r.ListChunks(8, 48, out, &stop), 48);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_FALSE(stop);
    out.clear();
    // RGBA spans 48 to 80 and so crosses the end of the range at 60. It is left out of the list
    // and handed back on its own, and the result is its start.
    EXPECT_EQ(r.ListChunks(8, 60, out, &stop), 48);
    EXPECT_EQ(out.size(), 2u);
    ASSERT_TRUE(stop);
    EXPECT_TRUE(stop->Is("RGBA"));
    EXPECT_EQ(stop->offset, 48);
    out.clear();
    // The last argument may be left out when the caller does not need the stopping chunk.
    EXPECT_EQ(r.ListChunks(32, 80, out), 80);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Even the walk that met a chunk crossing its range recorded no fault; judging that is left to
    // the caller.
    EXPECT_TRUE(r.faults.Empty());
    int32_t own = 0, children = 0;
    // Takes the sizes from the chunk's header in the file, here for RGBA at 48, without an
    // OpenChunk call before it.
    ASSERT_TRUE(r.ReadChunkSizes(out[1], own, children));
    EXPECT_EQ(own, 20);
    EXPECT_EQ(children, 0);
}

TEST(XiffReader, FaultsBeyondTheFirstSixteenAreCounted)
{
    // A chunk cut short: one fault for both passes of the scan, and the chunk
    // is there to read up to the end of the file.
    Bytes f = FileHeader();
    PutChunk(f, "MAIN", {}, 0);
    PutId(f, "XYZI");
    Put32(f, 100);
    Put32(f, 0);
    Put32(f, 5);
    const std::string path = TempPath("faults");
    WriteFileBytes(path, Finished(f));
    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    testing::internal::CaptureStdout();
    // Only MAIN is listed. The cut chunk begins at 20, claims to end at 20 + 12 + 100 = 132 in a
    // file of 36 bytes, and is set aside in cutChunk.
    EXPECT_EQ(r.Scan(), 1u);
    ASSERT_TRUE(r.cutChunk);
    ASSERT_TRUE(r.OpenChunk(*r.cutChunk));
    int32_t v = 0;
    // Of the 100 bytes claimed just 4 are there, and they can still be read.
    EXPECT_TRUE(r.ReadInt32(v));
    EXPECT_EQ(v, 5);
    // Together with the scan's fault this makes 40: 16 are kept and 24 are merely counted. With
    // false the text is printed as it stands, without the error prefix.
    for (int i = 2; i <= 40; ++i)
        r.Fault("fault " + std::to_string(i) + "\n", false);
    // The first Close prints how many faults were not shown; the second must not print that line
    // again.
    r.Close();
    r.Close();
    const std::string out = testing::internal::GetCapturedStdout();

    ASSERT_EQ(r.faults.kept.size(), LRV_FaultList::kKept);
    EXPECT_EQ(r.faults.more, 24u);
    // The kept text has neither the prefix nor the line breaks of the printed line, so it can be
    // used inside other messages.
    EXPECT_EQ(r.faults.kept[0], "XIFF: incorrect file size : XYZI: 20 100 : 132 > 36");
    EXPECT_EQ(r.faults.kept[15], "fault 16");
    // The summary counts what follows the first fault, 40 - 1 = 39, unlike the closing line, which
    // counts the 24 that were not kept.
    EXPECT_EQ(r.faults.Summary(), "XIFF: incorrect file size : XYZI: 20 100 : 132 > 36 (and 39 more)");
    std::string expected = "[Error] XIFF: incorrect file size : XYZI: 20 100 : 132 > 36\n\n";
    for (int i = 2; i <= 16; ++i)
        expected += "fault " + std::to_string(i) + "\n";
    EXPECT_EQ(out, expected + "[Error] and 24 more faults\n");
}

TEST(XiffReader, AReadPastTheContentIsOneFaultOfItsChunk)
{
    Bytes f = FileHeader();
    PutChunk(f, "MAIN", {}, 0);
    Bytes x;
    Put32(x, 4);
    PutChunk(f, "SIZE", x);
    PutChunk(f, "SIZE", x);
    const std::string path = TempPath("short");
    WriteFileBytes(path, Finished(f));
    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    ASSERT_EQ(r.Scan(), 3u);
    testing::internal::CaptureStdout();
    int32_t v = 0;
    // Each SIZE chunk holds a single number. The second read fails and records the fault with the
    // chunk's id and offset, 20; the failing ReadString after it adds nothing.
    ASSERT_TRUE(r.OpenChunk(r.chunks[1]));
    EXPECT_TRUE(r.ReadInt32(v));
    EXPECT_FALSE(r.ReadInt32(v));
    std::string s;
    EXPECT_FALSE(r.ReadString(s));
    // A chunk whose reader said what is wrong with it gets no second fault.
    ASSERT_TRUE(r.OpenChunk(r.chunks[2]));
    r.Fault("size: wrong", false);
    // Eight bytes are more than the chunk has, so this fails, but silently, because a fault was
    // already given for this chunk. That leaves two faults in all, one for each chunk.
    EXPECT_FALSE(r.Skip(8));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Error] XIFF: chunk content does not read whole : SIZE: 20\nsize: wrong");
    EXPECT_EQ(r.faults.Count(), 2u);
}

TEST(XiffReader, ChunkEndingExactlyAtFileEndIsAccepted)
{
    Bytes f = FileHeader();
    PutChunk(f, "MAIN", {}, 0);
    // Five bytes also show that content need not fill whole numbers: no padding follows, and the
    // chunk ends at 20 + 12 + 5 = 37, the size of the file.
    PutChunk(f, "NOTE", Bytes(5, 1));
    std::string path = TempPath("exact");
    WriteFileBytes(path, Finished(f));
    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    testing::internal::CaptureStdout();
    EXPECT_EQ(r.Scan(), 2u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(XiffReader, ReadsStayInsideTheOpenChunk)
{
    // The first chunk holds one int32; the bytes after it belong to the next chunk.
    Bytes first;
    Put32(first, 42);
    Bytes second;
    Put32(second, 7);
    Put32(second, 8);
    Bytes f = FileHeader();
    PutChunk(f, "MAIN", {}, 0);
    PutChunk(f, "PACK", first);
    PutChunk(f, "PACK", second);
    std::string path = TempPath("bounded");
    WriteFileBytes(path, Finished(f));

    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    ASSERT_EQ(r.Scan(), 3u);
    ASSERT_TRUE(r.OpenChunk(r.chunks[1]));
    EXPECT_EQ(r.Remaining(), 4);
    int32_t v = -1;
    EXPECT_TRUE(r.ReadInt32(v));
    EXPECT_EQ(v, 42);
    // Set back so the check below can tell that a failed read leaves the variable alone.
    v = -1;
    EXPECT_FALSE(r.ReadInt32(v)); // would read the next chunk's header
    EXPECT_EQ(v, -1);
    // Skipping is bounded like reading: after the one number not even a single byte is left.
    EXPECT_FALSE(r.Skip(1));

    ASSERT_TRUE(r.OpenChunk(r.chunks[2]));
    EXPECT_TRUE(r.ReadInt32(v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(r.ReadInt32(v));
    EXPECT_EQ(v, 8);
    // Reopening a chunk starts again at its content.
    ASSERT_TRUE(r.OpenChunk(r.chunks[1]));
    EXPECT_TRUE(r.ReadInt32(v));
    EXPECT_EQ(v, 42);
}

TEST(XiffReader, StringsAndDictsRefuseLyingLengths)
{
    struct Case {
        const char* name;
        Bytes content;
        bool ok;
        LRV_Dict expected;
        // The bytes the count passed over (LeftOver): none when the count
        // or a length lies.
        int64_t left = 0;
    };
    // A string is its length as an int32 followed by its bytes, with no closing zero.
    auto str = [](Bytes& b, const std::string& s) {
        Put32(b, static_cast<int32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    };
    std::vector<Case> cases;
    {
        Bytes b;
        // A key that comes twice is not an error; the second value replaces the first.
        Put32(b, 2);
        str(b, "_a");
        str(b, "1");
        str(b, "_a");
        str(b, "2");
        cases.push_back({"later key wins", b, true, {{"_a", "2"}}});
    }
    {
        Bytes b;
        // A negative count reads as no pairs and still succeeds, although the bytes of a pair
        // follow.
        Put32(b, -3);
        str(b, "k");
        str(b, "v");
        cases.push_back({"negative count", b, true, {}});
    }
    {
        Bytes b;
        // The pair beyond the count stays unread: k2 and v2 take 4 + 2 bytes each, hence the 12
        // left over.
        Put32(b, 1);
        str(b, "k");
        str(b, "v");
        str(b, "k2");
        str(b, "v2");
        cases.push_back({"short count", b, true, {{"k", "v"}}, 12});
    }
    {
        Bytes b;
        Put32(b, 1);
        str(b, "k");
        str(b, "v");
        b.push_back(0);
        cases.push_back({"a byte after the pairs", b, true, {{"k", "v"}}, 1});
    }
    {
        Bytes b;
        // No pair is kept here, though the first one is whole: a count this large is refused
        // before any pair is taken.
        Put32(b, 0x7fffffff);
        str(b, "k");
        str(b, "v");
        cases.push_back({"huge count", b, false, {}});
    }
    {
        Bytes b;
        // This count is plausible, so the first pair is read and stays in the result; the failure
        // comes with the second key.
        Put32(b, 2);
        str(b, "k");
        str(b, "v");
        Put32(b, 1000000); // key length past the chunk
        b.insert(b.end(), 4, 'x');
        cases.push_back({"long key", b, false, {{"k", "v"}}});
    }
    {
        Bytes b;
        Put32(b, 1);
        str(b, "k");
        // A key whose value cannot be read is not added, so the result stays empty.
        Put32(b, -1);
        cases.push_back({"negative value length", b, false, {}});
    }
    {
        Bytes b;
        Put32(b, 1);
        str(b, "key");
        cases.push_back({"missing value", b, false, {}});
    }
    for (const auto& c : cases) {
        Bytes f = FileHeader();
        PutChunk(f, "MAIN", {}, 0);
        PutChunk(f, "META", c.content);
        // Trailing bytes after the chunk must never be read as its content.
        PutChunk(f, "NOTE", Bytes(64, 'z'));
        std::string path = TempPath("dict");
        WriteFileBytes(path, Finished(f));
        LRV_XiffReader r;
        ASSERT_TRUE(r.Open(path));
        ASSERT_EQ(r.Scan(), 3u);
        ASSERT_TRUE(r.OpenChunk(r.chunks[1]));
        // Filled beforehand to show that ReadDict starts from an empty dictionary, even when it
        // then fails.
        LRV_Dict d{{"stale", "x"}};
        EXPECT_EQ(r.ReadDict(d), c.ok) << c.name;
        EXPECT_EQ(d, c.expected) << c.name;
        EXPECT_EQ(r.LeftOver(), c.left) << c.name;
    }
}

TEST(XiffWriter, WritesHeaderMainAndChunks)
{
    std::string path = TempPath("w.vox");
    LRV_XiffWriter w;
    ASSERT_TRUE(w.OpenVox(path));
    w.BeginChunk(XiffId("PACK"));
    w.WriteInt32(3);
    EXPECT_TRUE(w.EndChunk(XiffId("PACK")));
    w.BeginChunk(XiffId("NOTE")); // no content: 12 bytes
    EXPECT_TRUE(w.EndChunk(XiffId("NOTE")));
    ASSERT_TRUE(w.Finish());

    Bytes expected = FileHeader();
    // MAIN claims the chunks after it with their headers: PACK has 12 + 4 bytes and NOTE has 12.
    PutChunk(expected, "MAIN", {}, 16 + 12);
    Bytes pack;
    Put32(pack, 3);
    PutChunk(expected, "PACK", pack);
    PutChunk(expected, "NOTE", {});
    EXPECT_EQ(ReadFileBytes<Bytes>(path), expected);
}

TEST(XiffWriter, EndingTheWrongChunkWritesNothing)
{
    std::string path = TempPath("wrong.vox");
    LRV_XiffWriter w;
    ASSERT_TRUE(w.OpenVox(path));
    w.BeginChunk(XiffId("PACK"));
    w.WriteInt32(5);
    testing::internal::CaptureStdout();
    // The id given at the end must be that of the chunk open at the moment. A mismatch is refused
    // with a message and changes nothing, so the right call can still follow.
    EXPECT_FALSE(w.EndChunk(XiffId("SIZE")));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] XIFF: invalid chunk to finish\n");
    EXPECT_TRUE(w.EndChunk(XiffId("PACK"))); // still open, still holding its content
    ASSERT_TRUE(w.Finish());
    Bytes f = ReadFileBytes<Bytes>(path);
    // The file is 8 + 12 + 16 bytes. PACK begins at 20, so its own size is at 24 and its content
    // at 32; MAIN's children size, at 16, counts PACK's 16 bytes.
    ASSERT_EQ(f.size(), 36u);
    EXPECT_EQ(Get32(f, 16), 16);
    EXPECT_EQ(Get32(f, 24), 4);
    EXPECT_EQ(Get32(f, 32), 5);
}

TEST(XiffWriter, UnfinishedChunksAreEndedOnFinish)
{
    std::string path = TempPath("open.vox");
    LRV_XiffWriter w;
    ASSERT_TRUE(w.OpenVox(path));
    w.BeginChunk(XiffId("PACK"));
    w.WriteInt32(9);
    testing::internal::CaptureStdout();
    // Finish ends the open chunk itself and reports it, yet still succeeds, and the chunk can be
    // read back with its content.
    EXPECT_TRUE(w.Finish());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] XIFF: chunk unfinished\n");
    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    ASSERT_EQ(r.Scan(), 2u);
    ASSERT_TRUE(r.OpenChunk(r.chunks[1]));
    int32_t v = 0;
    EXPECT_TRUE(r.ReadInt32(v));
    EXPECT_EQ(v, 9);
}

TEST(XiffWriter, NestedChunksGetTheirSizes)
{
    std::string path = TempPath("nested.vox");
    LRV_XiffWriter w;
    ASSERT_TRUE(w.OpenVox(path));
    // A chunk begun while another is open becomes its child. The parent's own content has to come
    // first, since the own size covers just the bytes directly behind the header.
    w.BeginChunk(XiffId("nGRP"));
    w.WriteInt32(1);
    w.BeginChunk(XiffId("nTRN"));
    w.WriteInt32(2);
    w.WriteInt32(3);
    EXPECT_TRUE(w.EndChunk(XiffId("nTRN")));
    w.BeginChunk(XiffId("nSHP"));
    EXPECT_TRUE(w.EndChunk(XiffId("nSHP")));
    EXPECT_TRUE(w.EndChunk(XiffId("nGRP")));
    w.BeginChunk(XiffId("PACK"));
    w.WriteInt32(4);
    EXPECT_TRUE(w.EndChunk(XiffId("PACK")));
    ASSERT_TRUE(w.Finish());

    Bytes f = ReadFileBytes<Bytes>(path);
    // nGRP at 20: own 4, children 20 + 12.
    EXPECT_EQ(Get32(f, 24), 4);
    // nTRN takes 12 + 8 bytes and nSHP 12, which gives the 32; the 4 bytes of nGRP's own content
    // are not part of it.
    EXPECT_EQ(Get32(f, 28), 32);
    EXPECT_EQ(Get32(f, 16), static_cast<int32_t>(f.size()) - 20);
    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    // The scan lists the nested chunks flat, in file order, so PACK is the last of five.
    ASSERT_EQ(r.Scan(), 5u);
    EXPECT_EQ(Ids(r), (std::vector<std::string>{"MAIN", "nGRP", "nTRN", "nSHP", "PACK"}));
    ASSERT_TRUE(r.OpenChunk(r.chunks[4]));
    int32_t v = 0;
    EXPECT_TRUE(r.ReadInt32(v));
    EXPECT_EQ(v, 4);
}

// A chunk's tail goes to the file after the buffered content, as its last
// bytes, without passing through the buffer. A chunk with children takes no
// tail: it is dropped with an error, as content after children is.
TEST(XiffWriter, ATailEndsTheChunkWithoutACopy)
{
    std::string path = TempPath("tail.vox");
    std::vector<int32_t> list(100000);
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = int32_t(i * 7);
    LRV_XiffWriter w;
    ASSERT_TRUE(w.OpenVox(path));
    w.BeginChunk(XiffId("XYZI"));
    // Goes through the buffer as the start of the content; the list itself is handed over when the
    // chunk ends.
    w.WriteInt32(int32_t(list.size()));
    EXPECT_TRUE(w.EndChunk(XiffId("XYZI"), list.data(), list.size() * 4));
    // The buffer never grew to the 400000 bytes of the list, which shows that the list was not
    // copied into it.
    EXPECT_LT(w.buffer.capacity(), list.size() * 4);
    w.BeginChunk(XiffId("nGRP"));
    w.BeginChunk(XiffId("nSHP"));
    EXPECT_TRUE(w.EndChunk(XiffId("nSHP")));
    testing::internal::CaptureStdout();
    // The result is false because the 8 bytes are dropped, but nGRP is ended all the same: Finish
    // reports no open chunk, and the expected file has nGRP with an own size of 0.
    EXPECT_FALSE(w.EndChunk(XiffId("nGRP"), list.data(), 8));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Error] XIFF: chunk content written after its children is dropped\n");
    ASSERT_TRUE(w.Finish());

    Bytes expected = FileHeader();
    Bytes xyzi;
    Put32(xyzi, int32_t(list.size()));
    for (int32_t v : list)
        Put32(xyzi, v);
    Bytes group;
    PutChunk(group, "nSHP", {});
    // Counts XYZI with its number and list, 12 + 400004, and nGRP with its child, 12 + 12.
    PutChunk(expected, "MAIN", {}, int32_t(12 + xyzi.size() + 12 + group.size()));
    PutChunk(expected, "XYZI", xyzi);
    PutChunk(expected, "nGRP", {}, int32_t(group.size()));
    expected.insert(expected.end(), group.begin(), group.end());
    EXPECT_EQ(ReadFileBytes<Bytes>(path), expected);
}

TEST(XiffWriter, DictsAndPairsHaveTheirByteLayout)
{
    std::string path = TempPath("dict.vox");
    LRV_XiffWriter w;
    ASSERT_TRUE(w.OpenVox(path));
    w.BeginChunk(XiffId("META"));
    // The dictionary is given out of order and expected in the file sorted by key, while the pairs
    // below keep the order they are given in, z before y. An empty value is written as a length of
    // 0.
    w.WriteDict({{"_b", "2"}, {"_a", "1"}, {"_c", ""}});
    w.WritePairs({{"z", "9"}, {"y", ""}});
    EXPECT_TRUE(w.EndChunk(XiffId("META")));
    ASSERT_TRUE(w.Finish());

    Bytes content;
    auto str = [&](const std::string& s) {
        Put32(content, static_cast<int32_t>(s.size()));
        content.insert(content.end(), s.begin(), s.end());
    };
    Put32(content, 3);
    str("_a");
    str("1");
    str("_b");
    str("2");
    str("_c");
    str("");
    Put32(content, 2);
    str("z");
    str("9");
    str("y");
    str("");
    Bytes expected = FileHeader();
    PutChunk(expected, "MAIN", {}, static_cast<int32_t>(12 + content.size()));
    PutChunk(expected, "META", content);
    EXPECT_EQ(ReadFileBytes<Bytes>(path), expected);

    LRV_XiffReader r;
    ASSERT_TRUE(r.Open(path));
    ASSERT_EQ(r.Scan(), 2u);
    ASSERT_TRUE(r.OpenChunk(r.chunks[1]));
    LRV_Dict d;
    EXPECT_TRUE(r.ReadDict(d));
    EXPECT_EQ(d, (LRV_Dict{{"_a", "1"}, {"_b", "2"}, {"_c", ""}}));
    // Reads on where the first dictionary ended, and replaces the entries of the first call.
    // Nothing may remain after it.
    EXPECT_TRUE(r.ReadDict(d));
    EXPECT_EQ(d, (LRV_Dict{{"z", "9"}, {"y", ""}}));
    EXPECT_EQ(r.Remaining(), 0);
}

TEST(XiffWriter, FailuresAreReported)
{
    LRV_XiffWriter w;
    EXPECT_FALSE(w.OpenVox(TempPath("no-such-dir") + "/x.vox"));

    // A chunk whose bytes cannot reach the disk fails the file.
    std::string path = TempPath("limited.vox");
    // The same writer is used again, so a failed open must leave it able to start another file.
    ASSERT_TRUE(w.OpenVox(path));
    w.BeginChunk(XiffId("XYZI"));
    std::vector<uint8_t> big(1 << 20, 1);
    // This goes to the chunk's buffer; the limit set below meets the bytes when the chunk ends.
    w.Write(big.data(), big.size());
    testing::internal::CaptureStdout();
    // Both start as true, so the false results checked below must come from the calls.
    bool ended = true, finished = true;
    {
        // The limit lasts for this inner block, so reading the captured output and the checks run
        // without it.
        FileSizeLimit limit(4096);
        ended = w.EndChunk(XiffId("XYZI"));
        finished = w.Finish();
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ended);
    EXPECT_FALSE(finished);
    // Once, with the system's reason.
    EXPECT_NE(out.find("[Error] XIFF: failed to write 1048588 bytes: " + std::string(std::strerror(EFBIG)) + "\n"),
              std::string::npos)
        << out;
    // The first and the last place of the text are the same, so it was printed once, although both
    // EndChunk and Finish failed. The number in it is 1048576 bytes of content and 12 of header.
    EXPECT_EQ(out.find("failed to write"), out.rfind("failed to write")) << out;
}
