// Every writer that replaces a user's file keeps the last good copy when the
// new bytes cannot all reach the disk: with a file-size limit the writes fail
// part way, the old file stays byte for byte and no temporary file is left.

#include "base/image.h"
#include "base/jpeg.h"
#include "base/png.h"
#include "base/xiff.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Noise compresses badly, so every picture file is far beyond the limit.
LRV_Image Noise(int format)
{
    LRV_Image image;
    image.Reset(256, 256, format);
    uint32_t state = 12345;
    for (size_t i = 0; i < image.storage.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        image.pixels[i] = uint8_t(state >> 24);
    }
    return image;
}

bool WriteChunkFile(const std::string& path)
{
    LRV_XiffWriter w;
    if (!w.OpenVox(path))
        return false;
    w.BeginChunk(XiffId("XYZI"));
    std::vector<uint8_t> big(1 << 18, 7);
    w.Write(big.data(), big.size());
    bool ended = w.EndChunk(XiffId("XYZI"));
    return w.Finish() && ended;
}

struct Writer {
    const char* name;
    std::function<bool(const std::string&)> write;
};

std::vector<Writer> Writers()
{
    return {
        {"scene.vox", WriteChunkFile},
        {"picture.png", [](const std::string& p) { return WritePNG(p.c_str(), Noise(LRV_IMAGE_RGB8)); }},
        {"picture.jpg", [](const std::string& p) { return WriteJPEG(p.c_str(), Noise(LRV_IMAGE_RGB8)); }},
    };
}

} // namespace

TEST(FailedSave, OldFileSurvivesByteForByte)
{
    for (const Writer& w : Writers()) {
        ScratchDir dir;
        const std::string path = dir.File(w.name);
        const std::string old(10000, 'g'); // larger than the limit: only new writes are refused
        WriteFileBytes(path, old);
        bool written = true;
        testing::internal::CaptureStdout();
        {
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.IsSet());
            written = w.write(path);
        }
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(written) << w.name;
        EXPECT_TRUE(ReadFileBytes(path) == old) << w.name;
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{w.name}) << w.name;

        // Without the limit the same write replaces the file.
        testing::internal::CaptureStdout();
        written = w.write(path);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(written) << w.name;
        EXPECT_FALSE(ReadFileBytes(path) == old) << w.name;
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{w.name}) << w.name;
    }
}

TEST(FailedSave, AbandonedChunkFileLeavesTheTarget)
{
    ScratchDir dir;
    const std::string path = dir.Write("scene.vox", std::string("old"));
    {
        LRV_XiffWriter w;
        ASSERT_TRUE(w.OpenVox(path));
        w.BeginChunk(XiffId("PACK"));
        w.WriteInt32(1);
        EXPECT_TRUE(w.EndChunk(XiffId("PACK")));
    } // destroyed without Close
    EXPECT_EQ(ReadFileBytes(path), "old");
    LRV_XiffWriter w;
    ASSERT_TRUE(w.OpenVox(path));
    w.Discard();
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"scene.vox"});
}
