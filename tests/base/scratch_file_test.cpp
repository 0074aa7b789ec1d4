// The scratch file: blocks appended from several threads come back whole
// from their places, the folder never shows the file, and a folder that
// cannot hold one is refused.
#include "base/scratch_file.h"

#include "base/parallel_pieces.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The bytes of block i: its own length and filling, in two pieces.
std::string BlockBytes(size_t i)
{
    std::string bytes(1 + (i * 7919) % 5000, char('a' + i % 26));
    std::memcpy(bytes.data(), &i, std::min(sizeof i, bytes.size()));
    return bytes;
}

TEST(ScratchFile, BlocksFromManyThreadsComeBackWhole)
{
    ScratchDir dir;
    LRV_ScratchFile scratch;
    ASSERT_TRUE(scratch.Open(dir.File("export.ply")));
    const size_t count = 200;
    std::vector<int64_t> places(count, -1);
    std::mutex guard;
    ForEachPiece(count, [&](size_t i, unsigned) {
        const std::string bytes = BlockBytes(i);
        const size_t half = bytes.size() / 2;
        const LRV_ScratchFile::Piece pieces[2] = {{bytes.data(), half}, {bytes.data() + half, bytes.size() - half}};
        const int64_t at = scratch.Append(pieces, 2);
        std::lock_guard<std::mutex> lock(guard);
        places[i] = at;
    });
    ASSERT_TRUE(scratch.Ok());
    for (size_t i = 0; i < count; ++i) {
        const std::string want = BlockBytes(i);
        std::string back(want.size(), '\0');
        ASSERT_TRUE(scratch.Read(places[i], back.data(), back.size())) << i;
        EXPECT_EQ(back, want) << i;
    }
    // Past the end nothing reads.
    char byte = 0;
    int64_t end = 0;
    for (size_t i = 0; i < count; ++i)
        end = std::max<int64_t>(end, places[i] + int64_t(BlockBytes(i).size()));
    EXPECT_FALSE(scratch.Read(end, &byte, 1));
    EXPECT_FALSE(scratch.Read(-1, &byte, 1));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "the scratch file has a name in the folder";
}

TEST(ScratchFile, AFolderThatCannotHoldOneIsRefused)
{
    ScratchDir dir;
    LRV_ScratchFile scratch;
    EXPECT_FALSE(scratch.Open(dir.File("missing/export.ply")));
    EXPECT_FALSE(scratch.Ok());
    const char bytes[] = "x";
    const LRV_ScratchFile::Piece piece{bytes, 1};
    EXPECT_EQ(scratch.Append(&piece, 1), -1);
}

} // namespace
