// What a save may write over, decided from the bytes of the file as they are
// read: every way another program can change a file (also one that keeps
// the first bytes our writer put there), for a file of ours (it carries the
// content mark) and one of another writer (it carries none).

#include "editor/file_safety/file_safety.h"

#include "editor/editor_fixture.h"
#include "editor/scene_document.h"
#include "editor/scene_file.h"
#include "scene/model.h"
#include "scene/palette.h"
#include "scene/scene.h"
#include "scene/traversal.h"
#include "scene/vox_file.h"
#include "scene/vox_head.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Temp(const std::string& name)
{
    return TestTempPath("safety_", name);
}

// A scene file of ours (the mark among its first bytes): one model whose
// voxel lies at x, so that two files of other x differ.
void WriteOurs(const std::string& path, int x)
{
    auto model = MakeModel(LRV_Vec3i(4, 4, 4), {LRV_Vec3i(x, 0, 0)}, 5);
    QD_Scene scene;
    std::vector<std::shared_ptr<QD_ShapeModel>> models{model};
    scene.BuildFromModels(models);
    scene.palette = std::make_shared<QD_Palette>();
    scene.palette->LoadDefault();
    ASSERT_TRUE(WriteVoxFile(path, scene, QD_VoxEditorState(), -1));
}

// A file of another writer: no mark.
void WriteTheirs(const std::string& path, const std::string& text)
{
    WriteFileBytes(path, std::string("VOX \x96\0\0\0", 8) + text);
}

// Changes the file's bytes in place at from its end (the same inode, the
// first bytes kept).
void ChangeByteFromEnd(const std::string& path, size_t back)
{
    std::string bytes = ReadFileBytes(path);
    ASSERT_GT(bytes.size(), back);
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, long(bytes.size() - back), SEEK_SET);
    std::fputc(bytes[bytes.size() - back] ^ 0x5a, f);
    std::fclose(f);
}

// The mark a file carries about itself, as its first bytes give it; empty
// for none.
std::string MarkOf(const std::string& path)
{
    QD_VoxHeadValue mark;
    const int fd = open(path.c_str(), O_RDONLY);
    const bool found = fd >= 0 && ReadVoxHeadValue(fd, kVoxDigestKey, &mark);
    if (fd >= 0)
        close(fd);
    return found ? mark.value : std::string();
}

} // namespace

// Rows: what another program did to the work's own file since the work read
// it; for a file of ours and one of another writer.
TEST(FileSafety, ASaveOverItsFileAsksUnlessTheBytesAreThoseTheWorkHad)
{
    using Ask = QD_SaveAsk;
    const struct {
        const char* what;
        std::function<void(const std::string&)> since;
        Ask ask;
    } rows[] = {
        {"nothing", [](const std::string&) {}, Ask::None},
        {"touched: the same bytes, another time",
         [](const std::string& p) {
             fs::last_write_time(p, fs::last_write_time(p) + std::chrono::hours(1));
         },
         Ask::None},
        {"rewritten with the same bytes (a copy over it)",
         [](const std::string& p) {
             const std::string bytes = ReadFileBytes(p);
             fs::remove(p);
             WriteFileBytes(p, bytes);
         },
         Ask::None},
        {"a byte changed in place near its end, the first bytes kept",
         [](const std::string& p) { ChangeByteFromEnd(p, 3); }, Ask::ChangedSince},
        {"bytes appended",
         [](const std::string& p) {
             FILE* f = std::fopen(p.c_str(), "ab");
             std::fputs("more", f);
             std::fclose(f);
         },
         Ask::ChangedSince},
        {"its tail cut", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) - 2); },
         Ask::ChangedSince},
        {"replaced by another file", [](const std::string& p) { WriteOurs(p, 3); }, Ask::ChangedSince},
        {"gone", [](const std::string& p) { fs::remove(p); }, Ask::None},
    };
    for (const bool ours : {true, false}) {
        for (const auto& row : rows) {
            const std::string path = Temp("own.vox");
            fs::remove(path);
            if (ours)
                WriteOurs(path, 1);
            else
                WriteTheirs(path, "their scene");
            QD_SceneDocument doc;
            {
                const QD_FileReading read(path);
                ASSERT_TRUE(read.Opened());
                doc.m_fileStamp = read.Stamp();
                doc.m_fileDigest = read.Digest();
            }
            ASSERT_FALSE(doc.m_fileDigest.empty());
            row.since(path);
            EXPECT_EQ(AskBeforeSave(doc, QD_FileReading(path), true), row.ask)
                << row.what << (ours ? " (ours)" : " (another writer's)");
        }
    }
}

// What the work knows of how it read its file asks first whatever the
// bytes; a file that is not the work's was asked about by the dialog; work
// that knows neither the bytes nor the stamp of its file asks.
TEST(FileSafety, WhatTheWorkKnowsOfItsFileDecidesTheQuestion)
{
    const std::string path = Temp("known.vox");
    WriteOurs(path, 1);
    const QD_FileReading now(path);
    using Ask = QD_SaveAsk;
    const struct {
        const char* what;
        std::function<void(QD_SceneDocument&)> known;
        bool ownFile;
        Ask ask;
    } rows[] = {
        {"in step", [&](QD_SceneDocument& d) { d.m_fileDigest = now.Digest(); }, true, Ask::None},
        {"another file than the work's", [](QD_SceneDocument&) {}, false, Ask::None},
        {"read with errors",
         [&](QD_SceneDocument& d) {
             d.m_fileDigest = now.Digest();
             d.m_readWithFaults = true;
         },
         true, Ask::ReadWithFaults},
        {"another format's file",
         [&](QD_SceneDocument& d) {
             d.m_fileDigest = now.Digest();
             d.m_fileFormat = "Slab6";
         },
         true, Ask::OtherFormat},
        {"nothing known", [](QD_SceneDocument&) {}, true, Ask::ChangedSince},
        {"the stamp alone (an earlier version's backup), the same",
         [&](QD_SceneDocument& d) { d.m_fileStamp = now.Stamp(); }, true, Ask::None},
        {"the stamp alone, another",
         [&](QD_SceneDocument& d) {
             LRV_FileIdentity other = now.Stamp();
             other.size += 1;
             d.m_fileStamp = other;
         },
         true, Ask::ChangedSince},
    };
    for (const auto& row : rows) {
        QD_SceneDocument doc;
        row.known(doc);
        EXPECT_EQ(AskBeforeSave(doc, now, row.ownFile), row.ask) << row.what;
    }
}

// One reading is of the file as it was opened: what is read from it, its
// stamp and digest, stay those of that file when another file takes its
// name; a path that names no regular file opens nothing.
TEST(FileSafety, AReadingIsOfTheFileAsItWasOpened)
{
    const std::string path = Temp("opened.vox"), other = Temp("other.vox");
    WriteOurs(path, 1);
    WriteOurs(other, 2);
    const std::string before = QD_FileReading(path).Digest();
    const QD_FileReading first(path);
    ASSERT_TRUE(first.Opened());
    const LRV_FileIdentity stamp = first.Stamp();
    fs::rename(other, path);
    // Its digest, first asked for now, is of the bytes it opened.
    EXPECT_EQ(first.Digest(), before);
    EXPECT_EQ(first.Stamp(), stamp);
    EXPECT_NE(first.Digest(), QD_FileReading(path).Digest());
    QD_VoxEditorState state;
    const std::shared_ptr<QD_Scene> scene = ReadVoxFile(first.Fd(), "named", -1, state);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->name, "named");
    int nodes = 0, modelCount = 0;
    NumberNodesAndModels(scene->root, nodes, modelCount);
    std::vector<std::shared_ptr<QD_ShapeModel>> models(size_t(std::max(modelCount, 0)));
    CollectShapeModels(scene->root, models);
    ASSERT_EQ(models.size(), 1u);
    ASSERT_EQ(models[0]->voxels.Count(), 1);
    EXPECT_EQ(VoxelX(models[0]->voxels[0]), 1) << "the voxel of the file opened, not of the one renamed over it";

    const QD_FileReading missing(Temp("missing.vox"));
    EXPECT_FALSE(missing.Opened());
    EXPECT_EQ(missing.Error(), ENOENT);
    EXPECT_FALSE(missing.Stamp().exists);
    EXPECT_EQ(missing.Digest(), "");
    const QD_FileReading folder(testing::TempDir());
    EXPECT_FALSE(folder.Opened());
    EXPECT_FALSE(folder.Why().empty());
}


// The mark a file of ours carries names its content only while its bytes
// are those it was written with: a copy gives it, a file changed in place
// that kept its first bytes does not, and a file of another writer has no
// mark, but a digest of its bytes all the same.
TEST(FileSafety, AMarkIsTheFilesContentOnlyWhileItsBytesGiveIt)
{
    const std::string ours = Temp("ours.vox"), copy = Temp("copy.vox"), theirs = Temp("theirs.vox");
    WriteOurs(ours, 1);
    fs::copy_file(ours, copy, fs::copy_options::overwrite_existing);
    WriteTheirs(theirs, "bytes");
    const std::string digest = QD_FileReading(ours).Digest();
    ASSERT_FALSE(digest.empty());
    EXPECT_EQ(MarkOf(ours), digest);
    EXPECT_EQ(QD_FileReading(copy).Digest(), digest);
    ChangeByteFromEnd(copy, 3);
    EXPECT_EQ(MarkOf(copy), digest) << "the mark stays";
    EXPECT_NE(QD_FileReading(copy).Digest(), digest) << "the mark it kept is not its content";
    EXPECT_EQ(MarkOf(theirs), "");
    EXPECT_FALSE(QD_FileReading(theirs).Digest().empty());
}

// What the open of a file does first, asked once from one reading of it, for
// unsaved work in the window whose file is the file at "work": a path that
// names nothing is said at once; the work's file under another name
// (renamed, moved to another folder) takes the work on, nothing read; the
// file by its own name, a byte copy of it, another file, and any file while
// nothing is unsaved or for a recover (the models alone) are read. Crashed
// work is looked for before a read, not for a recover.
class OpenAskTest : public EditorTest {};

TEST_F(OpenAskTest, WhatTheOpenDoesFirst)
{
    using Ask = QD_OpenAsk;
    const auto renamed = [](const std::string& w) {
        fs::rename(w, w + ".renamed.vox");
        return w + ".renamed.vox";
    };
    const struct {
        const char* what;
        // Makes the file the open names from the work's file; its path.
        std::function<std::string(const std::string& work)> opened;
        bool unsaved;
        bool recover;
        Ask ask;
    } rows[] = {
        {"nothing there", [](const std::string& w) { return w + ".none"; }, true, false, Ask::NotThere},
        {"nothing there, for a recover", [](const std::string& w) { return w + ".none"; }, true, true, Ask::NotThere},
        {"its own file by its name", [](const std::string& w) { return w; }, true, false, Ask::Read},
        {"renamed",
         renamed,
         true, false, Ask::WorkMovedHere},
        {"moved to another folder",
         [](const std::string& w) {
             fs::create_directory(w + ".folder");
             fs::rename(w, w + ".folder/scene.vox");
             return w + ".folder/scene.vox";
         },
         true, false, Ask::WorkMovedHere},
        {"a byte copy, the file still there",
         [](const std::string& w) {
             fs::copy_file(w, w + ".copy.vox");
             return w + ".copy.vox";
         },
         true, false, Ask::Read},
        {"another file",
         [](const std::string& w) {
             WriteOurs(w + ".other.vox", 3);
             return w + ".other.vox";
         },
         true, false, Ask::Read},
        {"renamed, nothing unsaved",
         renamed,
         false, false, Ask::Read},
        {"renamed, for a recover",
         renamed,
         true, true, Ask::Read},
    };
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string work = Temp("work" + std::to_string(number++) + ".vox");
        WriteOurs(work, 1);
        auto scene = MakeScene({});
        scene->name = work;
        Open(scene);
        {
            const QD_FileReading read(work);
            Doc().m_fileDigest = read.Digest();
            Doc().m_fileStamp = read.Stamp();
        }
        if (row.unsaved)
            env->m_history.MarkModified();
        const std::string path = row.opened(work);
        const QD_FileReading file(path);
        const QD_OpenAnswer answer = AskBeforeOpen(*env, file, row.recover);
        EXPECT_EQ(answer.ask, row.ask);
        EXPECT_EQ(answer.crashedWork, row.ask == Ask::Read && !row.recover);
    }
}
