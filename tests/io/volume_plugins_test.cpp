/*
 * Checks the VOX, Slab6, XRAW and QB plug-ins by exporting models and by importing files built
 * byte by byte. Round trips show that a plug-in agrees with itself; the byte-exact tests and the
 * hand-made files pin the layout on disk, so that a mistake made alike in reader and writer still
 * shows. The import cases also compare everything printed to standard output, which makes the log
 * lines part of the contract. QB stores colours instead of palette indices, so its tests hand the
 * import a palette to match against. The last group reads the same formats as 256 x 1 palette
 * images.
 */
#include "io/plugin_qb.h"
#include "io/plugin_raw.h"
#include "io/plugin_slab.h"
#include "io/plugin_vox.h"

#include "base/image.h"
#include "io_test_support.h"
#include "scene/vox_bytes.h"
#include "scene/vox_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Any key that is not "vox", "slab" or "xraw" gives the QB plug-in, so a mistyped key is not
// reported here.
std::unique_ptr<QD_Plugin> MakePlugin(const std::string& key)
{
    if (key == "vox")
        return std::make_unique<QD_Plugin_VOX>();
    if (key == "slab")
        return std::make_unique<QD_Plugin_SLAB>();
    if (key == "xraw")
        return std::make_unique<QD_Plugin_RAW>();
    return std::make_unique<QD_Plugin_QB>();
}

// ---- Round trips --------------------------------------------------------

struct RoundTrip {
    // Picks the plug-in and also becomes the test's name, so it may hold only letters, digits and
    // underscores.
    const char* key;
    // Set for a format that keeps six bits per channel and no alpha; a channel of 255 then comes
    // back as 252.
    bool sixBitPalette;
};

class VolumeRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(VolumeRoundTrip, ExportThenImportRestoresModelAndPalette)
{
    ScratchDir dir;
    auto plugin = MakePlugin(GetParam().key);
    // Three different side lengths, so that swapped axes cannot go unnoticed.
    const QD_PaletteModel source = PatternRecord(LRV_Vec3i(5, 7, 3));
    const std::string path = dir.File("m.out");
    ASSERT_TRUE(plugin->ExportModel(path.c_str(), "0", &source, nullptr));

    QD_PaletteModel back;
    back.palette = source.palette; // the QB import matches colours to the palette it is given
    ASSERT_TRUE(plugin->ImportModel(path.c_str(), "", &back));
    EXPECT_EQ(back.model.size, source.model.size);
    // Sorted on both sides, because an import may list the voxels in another order than the
    // source.
    EXPECT_EQ(SortedVoxels(back.model), SortedVoxels(source.model));
    // Starts at 1 because index 0 means an empty cell and its colour is not promised to survive.
    for (int i = 1; i < 256; ++i) {
        LRV_RGBA8 want = source.palette.colours[size_t(i)];
        if (GetParam().sixBitPalette)
            want = LRV_RGBA8(want.r & 0xFC, want.g & 0xFC, want.b & 0xFC, 255);
        ASSERT_EQ(back.palette.colours[size_t(i)], want) << "colour " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, VolumeRoundTrip,
                         testing::Values(RoundTrip{"vox", false}, RoundTrip{"slab", true}, RoundTrip{"xraw", false},
                                         RoundTrip{"qb", false}),
                         [](const auto& info) { return std::string(info.param.key); });

TEST(VolumePlugins, LargeModelsRoundTripAtFullSize)
{
    ScratchDir dir;
    // 256 is the longest side a model gets from the Slab6 import, so coordinates up to 255 are
    // exercised on two axes.
    const QD_PaletteModel source = PatternRecord(LRV_Vec3i(256, 40, 256));
    for (const char* key : {"slab", "xraw", "qb"}) {
        auto plugin = MakePlugin(key);
        const std::string path = dir.File(std::string("big.") + key);
        ASSERT_TRUE(plugin->ExportModel(path.c_str(), "0", &source, nullptr)) << key;
        QD_PaletteModel back;
        back.palette = source.palette;
        ASSERT_TRUE(plugin->ImportModel(path.c_str(), "", &back)) << key;
        EXPECT_EQ(SortedVoxels(back.model), SortedVoxels(source.model)) << key;
    }
}

// ---- Byte-exact files ---------------------------------------------------

// A 2 x 3 x 4 model with three voxels, named with a folder and an extension.
QD_PaletteModel SmallRecord()
{
    // Colours 1 and 255 are the ends of the usable range, where an index shifted by one would wrap
    // or collide with the empty value.
    QD_PaletteModel r =
        MakeRecord(LRV_Vec3i(2, 3, 4), {PackVoxel(0, 0, 0, 1), PackVoxel(1, 2, 3, 5), PackVoxel(1, 0, 2, 255)});
    r.name = "dir/My Model.vox";
    return r;
}

// The four channels in RGBA order, as both the XRAW palette and the QB cells store them.
std::string ColourBytes(const QD_Palette& p, int i)
{
    const LRV_RGBA8 c = p.colours[size_t(i)];
    return Bytes().U8({c.r, c.g, c.b, c.a}).b;
}

TEST(VolumePlugins, SlabFileIsByteExact)
{
    const QD_PaletteModel r = SmallRecord();
    // In this format 255 marks an empty cell, and a filled one holds its colour index minus one,
    // so colour 255 is stored as 254.
    std::string cells(24, char(255));
    // The file runs z fastest and x slowest, with y and z counted from the far end: the offset is
    // (x * 3 + (2 - y)) * 4 + (3 - z). For (1, 0, 2) that is (3 + 2) * 4 + 1 = 21.
    cells[11] = 0;         // (0,0,0) colour 1 at file (0, 2, 3)
    cells[12] = 4;         // (1,2,3) colour 5 at file (1, 0, 0)
    cells[21] = char(254); // (1,0,2) colour 255 at file (1, 2, 1)
    Bytes want;
    want.I32({2, 3, 4}).Text(cells);
    for (int e = 0; e < 256; ++e) {
        // File entry e belongs to colour e + 1, matching the shifted cell values. The modulo puts
        // colour 0 into the last entry, 255.
        const LRV_RGBA8 c = r.palette.colours[size_t((e + 1) % 256)];
        want.U8({c.r >> 2, c.g >> 2, c.b >> 2});
    }
    ScratchDir dir;
    const std::string path = dir.File("a.vox");
    ASSERT_TRUE(QD_Plugin_SLAB().ExportModel(path.c_str(), "0", &r, nullptr));
    EXPECT_EQ(ReadFileBytes(path), want.b);
}

TEST(VolumePlugins, RawFileIsByteExact)
{
    const QD_PaletteModel r = SmallRecord();
    std::string cells(24, '\0');
    // Here x runs fastest and no axis is mirrored: the offset is x + 2 * y + 6 * z, so (1, 2, 3)
    // is 1 + 4 + 18 = 23. Cells hold the colour index itself, with 0 for empty.
    cells[0] = 1;          // (0,0,0)
    cells[23] = 5;         // (1,2,3)
    cells[13] = char(255); // (1,0,2)
    Bytes want;
    want.Text("XRAW").U8({0, 4, 8, 8}).I32({2, 3, 4, 256}).Text(cells);
    // All 256 colours are stored in index order, colour 0 included and without the shift the Slab6
    // file has.
    for (int i = 0; i < 256; ++i)
        want.Text(ColourBytes(r.palette, i));
    ScratchDir dir;
    const std::string path = dir.File("a.xraw");
    ASSERT_TRUE(QD_Plugin_RAW().ExportModel(path.c_str(), "0", &r, nullptr));
    EXPECT_EQ(ReadFileBytes(path), want.b);
}

TEST(VolumePlugins, QbFileIsByteExact)
{
    const QD_PaletteModel r = SmallRecord();
    // File size (x, z, y) = (2, 4, 3); cell (qx, qy, qz) = model (qx, 2 - qz, qy).
    std::vector<std::string> cells(24, std::string(4, '\0'));
    // The offset is qx + 2 * (qy + 4 * qz), counted in cells of four bytes. Cell (1, 2, 2) is 1 +
    // 2 * (2 + 8) = 21.
    cells[16] = ColourBytes(r.palette, 1);   // (0,0,0) at (0, 0, 2)
    cells[7] = ColourBytes(r.palette, 5);    // (1,2,3) at (1, 3, 0)
    cells[21] = ColourBytes(r.palette, 255); // (1,0,2) at (1, 2, 2)
    Bytes want;
    // Colour format RGBA, z-axis orientation 0 (left-handed, as the cells lie),
    // plain cells, no visibility mask, one matrix.
    want.U8({1, 1, 0, 0}).I32({0, 0, 0, 0, 1}).U8({8}).Text("My Model").I32({2, 4, 3, 0, 0, 0});
    for (const auto& c : cells)
        want.Text(c);
    ScratchDir dir;
    const std::string path = dir.File("a.qb");
    ASSERT_TRUE(QD_Plugin_QB().ExportModel(path.c_str(), "0", &r, nullptr));
    EXPECT_EQ(ReadFileBytes(path), want.b);
}

TEST(VolumePlugins, QbNamesAreCutAt127Bytes)
{
    QD_PaletteModel r = SmallRecord();
    // Without the extension the name has 126 + 2 + 1 = 129 bytes. A cut at 127 would keep only the
    // first half of the letter, so the whole letter has to go and 126 bytes stay.
    r.name = std::string(126, 'a') + "\xC3\xA9" + "b.vox"; // the two-byte letter would straddle the cut
    ScratchDir dir;
    const std::string path = dir.File("n.qb");
    ASSERT_TRUE(QD_Plugin_QB().ExportModel(path.c_str(), "0", &r, nullptr));
    const std::string bytes = ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 24u);
    // The header is 4 version bytes and five 32-bit numbers, 24 bytes in all, so the name's length
    // byte is at 24 and its text starts at 25.
    EXPECT_EQ(uint8_t(bytes[24]), 126);
    EXPECT_EQ(bytes.substr(25, 126), std::string(126, 'a'));
}

// ---- Writers ------------------------------------------------------------

TEST(VolumePlugins, EmptyModelsAreNotExportedAndTheOldFileStays)
{
    ScratchDir dir;
    const QD_PaletteModel empty = MakeRecord(LRV_Vec3i(4, 4, 4), {});
    for (const char* key : {"slab", "xraw", "qb"}) {
        // The file exists beforehand, so a writer that opened its target before noticing the empty
        // model would destroy the old content and fail the check below.
        const std::string path = dir.Write(std::string("old.") + key, "previous");
        EXPECT_FALSE(MakePlugin(key)->ExportModel(path.c_str(), "0", &empty, nullptr)) << key;
        EXPECT_EQ(ReadFileBytes(path), "previous") << key;
    }
    // The own format writes a model without voxels as well.
    EXPECT_TRUE(QD_Plugin_VOX().ExportModel(dir.File("e.vox").c_str(), "0", &empty, nullptr));
}

TEST(VolumePlugins, ExportsReplaceFilesAndFailForMissingFolders)
{
    // One folder shared by all formats, so that the count at the end covers what each export may
    // have left behind.
    ScratchDir dir;
    const QD_PaletteModel r = SmallRecord();
    for (const char* key : {"vox", "slab", "xraw", "qb"}) {
        const std::string path = dir.Write(std::string("x.") + key, "previous");
        EXPECT_TRUE(MakePlugin(key)->ExportModel(path.c_str(), "0", &r, nullptr)) << key;
        EXPECT_NE(ReadFileBytes(path), "previous") << key;
        EXPECT_FALSE(MakePlugin(key)->ExportModel(dir.File("no/such/x").c_str(), "0", &r, nullptr)) << key;
    }
    // Nothing but the four files is left in the folder (no temporary files).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 4);
}

// ---- Import edge cases ---------------------------------------------------

struct ImportCase {
    const char* name;
    const char* key;
    // A function rather than a string, so the bytes are built when the case runs.
    std::function<std::string()> file;
    bool ok;
    // Compared with the whole output, so an empty string demands that the import prints nothing.
    std::string printed; // exact standard output
};

// The sizes, then one byte per cell and 768 palette bytes, lengthened or shortened by extra. Every
// byte is 255, so all cells are empty and a successful import gives a model without voxels.
// SlabFile(2, 3, 4, 0) has 12 + 24 + 768 bytes.
std::string SlabFile(int32_t x, int32_t y, int32_t z, long extra)
{
    Bytes b;
    b.I32({x, y, z});
    // Widening x first makes the whole product a long.
    const long cells = long(x) * y * z;
    // The lower bound of 0 keeps a negative length from turning into a huge size_t.
    b.Fill(size_t(std::max(0L, cells + 768 + extra)), 255);
    return b.b;
}

// Only the first 24 bytes; the cases append cells and palette. XrawMissingPalette needs 8 + 1024
// bytes after it but adds 1008, so the palette is cut short.
std::string XrawHeader(int bitsPerIndex, int32_t x, int32_t y, int32_t z, int32_t palette)
{
    return Bytes().Text("XRAW").U8({0, 4, 8, bitsPerIndex}).I32({x, y, z, palette}).b;
}

// What the import prints for the header QbRle writes: colour format 0, compression 1, one matrix.
// The text has to equal the output character for character.
const char kQbLogs1[] = "[Log] QB : colorFomat  : 0\n[Log] QB : compression : 1\n[Log] QB : numModels   : 1\n";

// A left-handed header with run-length cells and one matrix of the size, then
// the codes.
std::string QbRle(int32_t sx, int32_t sy, int32_t sz, std::initializer_list<int32_t> codes)
{
    Bytes b;
    // Each code is a 32-bit number. A 2 starts a run and is followed by its length and colour, a 6
    // ends the slice, and other values are one cell's colour with red in the lowest byte, so
    // 0xFF0000FF is opaque red.
    b.U8({1, 1, 0, 0}).I32({0, 0, 1, 0, 1}).U8({1}).Text("m").I32({sx, sy, sz, 0, 0, 0}).I32(codes);
    return b.b;
}

class VolumeImportCases : public testing::TestWithParam<ImportCase> {};

TEST_P(VolumeImportCases, ResultAndPrintedLines)
{
    const ImportCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.Write("in", c.file());
    QD_PaletteModel out;
    testing::internal::CaptureStdout();
    // The QB cases get no test palette here, so they check the result, the output and the ranges
    // but not which colour was matched.
    const bool ok = MakePlugin(c.key)->ImportModel(path.c_str(), "", &out);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(ok, c.ok);
    // Runs after failed imports too: whatever voxels are left in the model must lie inside its
    // size and have a colour other than 0.
    for (uint32_t v : out.model.voxels) {
        ASSERT_LT(VoxelX(v), out.model.size[0]);
        ASSERT_LT(VoxelY(v), out.model.size[1]);
        ASSERT_LT(VoxelZ(v), out.model.size[2]);
        ASSERT_NE(VoxelColour(v), 0);
    }
}

// This line is printed before the cells are read, which is why QbEndOfFileInsideSlice expects it
// followed by the error.
const std::string kMatrixLog = "[Log] QB : # 0 : m : ( 2 2 2 ) : ( 0 0 0 )\n";
// Expected when the file declares matrices but none can be read. QbNoMatrix declares zero, and
// there the import fails without this line.
const std::string kNoMatrix = "[Error] QB : no complete matrix in the file\n";

// In QbRunsClampedToSlice a slice has 2 x 2 = 4 cells. The run of 1000000 may fill only those
// four, the run of -5 fills none, and the import still succeeds. QbEndOfFileInsideSlice stores one
// slice where two are declared, so its only matrix is incomplete and the import fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeImportCases,
    testing::Values(
        ImportCase{"SlabExactLength", "slab", [] { return SlabFile(2, 3, 4, 0); }, true, ""},
        ImportCase{"SlabOneByteTooLong", "slab", [] { return SlabFile(2, 3, 4, 1); }, false,
                   "[Error] SLAB : file size not match\n"},
        ImportCase{"SlabZeroSize", "slab", [] { return SlabFile(2, 0, 4, 0); }, false,
                   "[Error] SLAB : invalid size\n"},
        ImportCase{"SlabNegativeSize", "slab", [] { return Bytes().I32({-1, 3, 4}).Fill(800, 0).b; }, false,
                   "[Error] SLAB : invalid size\n"},
        // Sizes whose product overflows 32 and 64 bits are a mismatch, not an allocation.
        ImportCase{"SlabHugeSizes", "slab",
                   [] { return Bytes().I32({0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}).Fill(800, 0).b; }, false,
                   "[Error] SLAB : file size not match\n"},
        ImportCase{"SlabShortSize", "slab", [] { return std::string("\x02\x00\x00", 3); }, false, ""},
        ImportCase{"VoxFallsBackToSlab", "vox", [] { return SlabFile(2, 2, 2, 0); }, true, ""},
        ImportCase{"XrawSixteenBitIndex", "xraw",
                   [] { return XrawHeader(16, 1, 1, 1, 256) + std::string(1 + 1024, '\1'); }, false, ""},
        ImportCase{"XrawPaletteSize", "xraw",
                   [] { return XrawHeader(8, 1, 1, 1, 255) + std::string(1 + 1024, '\1'); }, false, ""},
        ImportCase{"XrawLyingCount", "xraw",
                   [] { return XrawHeader(8, 0x7FFFFFFF, 0x7FFFFFFF, 2, 256) + std::string(2000, '\1'); }, false,
                   ""},
        ImportCase{"XrawMissingPalette", "xraw",
                   [] { return XrawHeader(8, 2, 2, 2, 256) + std::string(8 + 1000, '\1'); }, false, ""},
        ImportCase{"QbWrongVersion", "qb", [] { return Bytes().U8({1, 1, 0, 1}).I32({0, 1, 0, 0, 1}).b; },
                   false, "[Error] QB : version does not match : 1.1.0.0\n"},
        ImportCase{"QbNoMatrix", "qb", [] { return Bytes().U8({1, 1, 0, 0}).I32({0, 1, 1, 0, 0}).b; }, false,
                   "[Log] QB : colorFomat  : 0\n[Log] QB : compression : 1\n[Log] QB : numModels   : 0\n"},
        ImportCase{"QbNegativeSize", "qb",
                   [] { return QbRle(2, -2, 2, {6, 6}); }, false, kQbLogs1 + kNoMatrix},
        ImportCase{"QbRunsClampedToSlice", "qb",
                   [] { return QbRle(2, 2, 2, {2, 1000000, int32_t(0xFF0000FF), 6, 2, -5, int32_t(0xFF00FF00), 6}); },
                   true, kQbLogs1 + kMatrixLog},
        ImportCase{"QbEndOfFileInsideSlice", "qb", [] { return QbRle(2, 2, 2, {int32_t(0xFF0000FF), 6}); }, false,
                   kQbLogs1 + kMatrixLog + kNoMatrix},
        // The matrices that are there are read; the missing ones are reported.
        ImportCase{"QbLyingMatrixCount", "qb",
                   [] {
                       std::string b = QbRle(2, 2, 1, {int32_t(0xFF0000FF), 6});
                       // The count is the last header number, bytes 20 to 23 with the lowest
                       // first. Changing byte 23 turns 1 into 0x7F000001, which is 2130706433.
                       b[23] = '\x7F'; // matrix count 0x7F000001
                       return b;
                   },
                   true,
                   "[Log] QB : colorFomat  : 0\n[Log] QB : compression : 1\n[Log] QB : numModels   : 2130706433\n"
                   "[Log] QB : # 0 : m : ( 2 2 1 ) : ( 0 0 0 )\n"
                   "[Warn] QB : the file holds 1 of the 2130706433 matrices it declares\n"},
        // A matrix name printed in a log line keeps the line whole.
        ImportCase{"QbNameWithLineBreaks", "qb",
                   [] {
                       // The length byte counts the raw name, four bytes with the line breaks;
                       // only the printed form is escaped.
                       return Bytes().U8({1, 1, 0, 0}).I32({0, 0, 1, 0, 1}).U8({4}).Text("a\nb\r").I32({1, 1, 1, 0, 0, 0})
                           .I32({int32_t(0xFF0000FF), 6}).b;
                   },
                   true, std::string(kQbLogs1) + "[Log] QB : # 0 : a\\nb\\r : ( 1 1 1 ) : ( 0 0 0 )\n"},
        ImportCase{"QbPlainCellsBeyondFile", "qb",
                   [] {
                       // The declared cells would take 4096 * 4096 * 4096 * 4 bytes, 256 GiB,
                       // while 64 bytes follow. The import has to fail on what the file holds
                       // instead of reserving the declared amount.
                       return Bytes().U8({1, 1, 0, 0}).I32({0, 1, 0, 0, 1}).U8({0}).I32({4096, 4096, 4096, 0, 0, 0})
                           .Fill(64, 0xFF).b;
                   },
                   false,
                   "[Log] QB : colorFomat  : 0\n[Log] QB : compression : 0\n[Log] QB : numModels   : 1\n"
                   "[Log] QB : # 0 :  : ( 4096 4096 4096 ) : ( 0 0 0 )\n" + kNoMatrix}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VolumePlugins, SlabAxesAreCappedAndOuterCellsDropped)
{
    // 300 x 10 x 10, every cell colour 1.
    Bytes b;
    // A cell value of 0 is colour 1, and the six-bit palette value 63 becomes 63 * 4 = 252.
    b.I32({300, 10, 10}).Fill(30000, 0).Fill(768, 63);
    ScratchDir dir;
    const std::string path = dir.Write("wide.vox", b.b);
    QD_PaletteModel out;
    ASSERT_TRUE(QD_Plugin_SLAB().ImportModel(path.c_str(), "", &out));
    EXPECT_EQ(out.model.size, LRV_Vec3i(256, 10, 10));
    // 256 * 10 * 10 cells remain of the 30000.
    EXPECT_EQ(out.model.voxels.Count(), 25600);
    EXPECT_EQ(out.palette.colours[1], LRV_RGBA8(252, 252, 252, 255));
    // The file's last palette entry is 63 as well, but colour 0 must stay transparent black after
    // an import.
    EXPECT_EQ(out.palette.colours[0], LRV_RGBA8(0, 0, 0, 0));
}

TEST(VolumePlugins, SlabPluginReadsTheOwnFormat)
{
    ScratchDir dir;
    const QD_PaletteModel source = SmallRecord();
    const std::string path = dir.File("own.vox");
    // Written by the own format's plug-in, then read through the Slab6 one, the reverse of the
    // VoxFallsBackToSlab case.
    ASSERT_TRUE(QD_Plugin_VOX().ExportModel(path.c_str(), "0", &source, nullptr));
    QD_PaletteModel out;
    ASSERT_TRUE(QD_Plugin_SLAB().ImportModel(path.c_str(), "", &out));
    EXPECT_EQ(SortedVoxels(out.model), SortedVoxels(source.model));
    EXPECT_EQ(out.palette.colours[5], source.palette.colours[5]);
}

// Two matrices of size 4 at x 0 and x 10, plain cells, the second in BGRA
// when bgra is set (every cell of both matrices filled).
std::string TwoMatrices(bool bgra, LRV_RGBA8 colour)
{
    Bytes b;
    // After the version come colour format, z-axis orientation, compression, visibility mask and
    // matrix count.
    b.U8({1, 1, 0, 0}).I32({bgra ? 1 : 0, 1, 0, 0, 2});
    for (int m = 0; m < 2; ++m) {
        b.U8({1}).Text(m ? "b" : "a").I32({4, 4, 4, m * 10, 0, 0});
        for (int i = 0; i < 64; ++i)
            bgra ? b.U8({colour.b, colour.g, colour.r, 255}) : b.U8({colour.r, colour.g, colour.b, 255});
    }
    return b.b;
}

TEST(VolumePlugins, QbMatricesMergeIntoTheUnionOfTheirBoxes)
{
    ScratchDir dir;
    const std::string path = dir.Write("two.qb", TwoMatrices(false, LRV_RGBA8(10, 200, 30)));
    QD_PaletteModel out;
    out.palette = TestPalette();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(QD_Plugin_QB().ImportModel(path.c_str(), "", &out));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Log] QB : colorFomat  : 0\n[Log] QB : compression : 0\n[Log] QB : numModels   : 2\n"
              "[Log] QB : # 0 : a : ( 4 4 4 ) : ( 0 0 0 )\n[Log] QB : # 1 : b : ( 4 4 4 ) : ( 10 0 0 )\n");
    // The boxes cover x 0..3 and 10..13, so the union is 14 wide and the columns 4 to 9 between
    // them must stay empty.
    EXPECT_EQ(out.model.size, LRV_Vec3i(14, 4, 4));
    EXPECT_EQ(out.model.voxels.Count(), 128);
    for (uint32_t v : out.model.voxels)
        EXPECT_TRUE(VoxelX(v) < 4 || VoxelX(v) >= 10);
}

// Three matrices as other editors lay them out: file axes (x, y up, z), each
// matrix a name, size, position and plain cells; cell colours are palette
// colours 10..60 of the test palette. Matrix "c" lies at a negative x.
std::string ThreeMatrices(int32_t orientation, int32_t declared)
{
    const QD_Palette p = TestPalette();
    struct Cell {
        int x, y, z, colour;
    };
    struct Matrix {
        const char* name;
        // Both in file axes, with y up; the import swaps y and z for the model.
        int32_t size[3], position[3];
        std::vector<Cell> cells;
    };
    const Matrix matrices[] = {{"a", {3, 2, 2}, {0, 0, 0}, {{0, 0, 0, 10}, {2, 1, 1, 20}}},
                               {"b", {2, 3, 4}, {4, 1, 5}, {{0, 0, 0, 30}, {1, 2, 3, 40}, {1, 0, 3, 50}}},
                               {"c", {1, 1, 2}, {-2, 0, 8}, {{0, 0, 1, 60}}}};
    Bytes b;
    // The declared count is written as given while three matrices always follow, so a caller can
    // make the two disagree.
    b.U8({1, 1, 0, 0}).I32({0, orientation, 0, 0, declared});
    for (const Matrix& m : matrices) {
        b.U8({1}).Text(m.name).I32({m.size[0], m.size[1], m.size[2], m.position[0], m.position[1], m.position[2]});
        for (int z = 0; z < m.size[2]; ++z)
            for (int y = 0; y < m.size[1]; ++y)
                for (int x = 0; x < m.size[0]; ++x) {
                    // Stays 0 for a cell that is not listed, which is then written as four zero
                    // bytes, an empty cell.
                    int colour = 0;
                    for (const Cell& c : m.cells)
                        if (c.x == x && c.y == y && c.z == z)
                            colour = c.colour;
                    const LRV_RGBA8 rgb = p.colours[size_t(colour)];
                    colour ? b.U8({rgb.r, rgb.g, rgb.b, 255}) : b.U8({0, 0, 0, 0});
                }
    }
    return b.b;
}

struct PlacementCase {
    const char* name;
    int32_t orientation;
    int32_t declared;
    LRV_Vec3i size;
    std::vector<std::array<int, 4>> voxels; // x, y, z, colour
    // Expected after the matrix lines; empty when the declared count is right.
    std::string warning;
};

class QbPlacement : public testing::TestWithParam<PlacementCase> {};

// The expected voxels are where the other editor puts the cells, moved so that
// the union of the matrix boxes starts at the origin: a left-handed file runs
// the file's z axis (and the matrix positions with it) against the model's y
// axis, a right-handed file along it.
TEST_P(QbPlacement, CellsAndMatricesLandWhereOtherEditorsPutThem)
{
    const PlacementCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.Write("three.qb", ThreeMatrices(c.orientation, c.declared));
    QD_PaletteModel out;
    out.palette = TestPalette();
    testing::internal::CaptureStdout();
    const bool read = QD_Plugin_QB().ImportModel(path.c_str(), "", &out);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Shows the captured log on failure, since capturing has kept it from the console.
    ASSERT_TRUE(read) << printed;
    EXPECT_EQ(out.model.size, c.size);
    std::vector<uint32_t> want;
    for (const auto& v : c.voxels)
        want.push_back(PackVoxel(v[0], v[1], v[2], v[3]));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(SortedVoxels(out.model), want);
    const std::string header = "[Log] QB : colorFomat  : 0\n[Log] QB : compression : 0\n[Log] QB : numModels   : " +
                               std::to_string(c.declared) + "\n";
    // Sizes are printed in file order, but positions with y and z swapped: matrix "b" at (4, 1, 5)
    // appears as ( 4 5 1 ).
    EXPECT_EQ(printed, header +
                           "[Log] QB : # 0 : a : ( 3 2 2 ) : ( 0 0 0 )\n"
                           "[Log] QB : # 1 : b : ( 2 3 4 ) : ( 4 5 1 )\n"
                           "[Log] QB : # 2 : c : ( 1 1 2 ) : ( -2 8 0 )\n" +
                           c.warning);
}

// The boxes span x -2..5, file z 0..9 and file y 0..3, hence the size (8, 10, 4). Cell (1, 2, 3)
// of "b", colour 40, lies at x 4 + 1 + 2 = 7, height 1 + 2 = 3 and file z 5 + 3 = 8. Right-handed
// that is model y 8, left-handed 9 - 8 = 1.
INSTANTIATE_TEST_SUITE_P(
    Files, QbPlacement,
    testing::Values(
        PlacementCase{"LeftHanded", 0, 3, LRV_Vec3i(8, 10, 4),
                      {{2, 9, 0, 10}, {4, 8, 1, 20}, {6, 4, 1, 30}, {7, 1, 3, 40}, {7, 1, 1, 50}, {0, 0, 0, 60}},
                      ""},
        PlacementCase{"RightHanded", 1, 3, LRV_Vec3i(8, 10, 4),
                      {{2, 0, 0, 10}, {4, 1, 1, 20}, {6, 5, 1, 30}, {7, 8, 3, 40}, {7, 8, 1, 50}, {0, 9, 0, 60}},
                      ""},
        // As a widely used editor writes its files: right-handed, with a
        // matrix count one above the matrices stored.
        PlacementCase{"CountOneAboveTheMatrices", 1, 4, LRV_Vec3i(8, 10, 4),
                      {{2, 0, 0, 10}, {4, 1, 1, 20}, {6, 5, 1, 30}, {7, 8, 3, 40}, {7, 8, 1, 50}, {0, 9, 0, 60}},
                      "[Warn] QB : the file holds 3 of the 4 matrices it declares\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VolumePlugins, QbRunLengthRightHandedFileMirrorsTheFileZAxis)
{
    // Two slices of 1 x 1: slice 0 red, slice 1 empty. Left-handed, slice 0
    // is the far side of the model's y axis; right-handed, the near side.
    const int32_t red = int32_t(0xFF0000FF);
    for (int32_t orientation : {0, 1}) {
        std::string file = QbRle(1, 1, 2, {red, 6, 0, 6});
        // Byte 8 is the lowest byte of the orientation, after 4 version bytes and the colour
        // format.
        file[8] = char(orientation);
        ScratchDir dir;
        QD_PaletteModel out;
        out.palette = TestPalette();
        testing::internal::CaptureStdout();
        const bool read = QD_Plugin_QB().ImportModel(dir.Write("r.qb", file).c_str(), "", &out);
        // The output is not compared here, but the call is needed to end the capture before the
        // next one starts.
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(read);
        ASSERT_EQ(out.model.voxels.Count(), 1) << orientation;
        EXPECT_EQ(out.model.size, LRV_Vec3i(1, 2, 1));
        EXPECT_EQ(VoxelY(out.model.voxels[0]), orientation ? 0 : 1) << orientation;
    }
}

TEST(VolumePlugins, QbFileWithoutACompleteMatrixFailsWithAnError)
{
    // Two matrices declared; the first is cut inside its cells.
    std::string file = ThreeMatrices(0, 2);
    // Header, name with its length byte, size and position, then 10 of the 48 bytes that 3 * 2 * 2
    // cells need. The cut falls inside the third cell.
    file.resize(24 + 2 + 24 + 10);
    ScratchDir dir;
    QD_PaletteModel out;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(QD_Plugin_QB().ImportModel(dir.Write("cut.qb", file).c_str(), "", &out));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Log] QB : colorFomat  : 0\n[Log] QB : compression : 0\n[Log] QB : numModels   : 2\n"
              "[Log] QB : # 0 : a : ( 3 2 2 ) : ( 0 0 0 )\n[Error] QB : no complete matrix in the file\n");
}

TEST(VolumePlugins, QbBgraMatchesTheSameColoursAsRgba)
{
    ScratchDir dir;
    QD_PaletteModel rgba, bgra;
    rgba.palette = bgra.palette = TestPalette();
    const LRV_RGBA8 colour = rgba.palette.colours[77];
    testing::internal::CaptureStdout();
    ASSERT_TRUE(QD_Plugin_QB().ImportModel(dir.Write("a.qb", TwoMatrices(false, colour)).c_str(), "", &rgba));
    ASSERT_TRUE(QD_Plugin_QB().ImportModel(dir.Write("b.qb", TwoMatrices(true, colour)).c_str(), "", &bgra));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(SortedVoxels(rgba.model), SortedVoxels(bgra.model));
    // An exact match must give back the index the colour came from.
    EXPECT_EQ(VoxelColour(rgba.model.voxels[0]), 77);
}

TEST(VolumePlugins, QbTiesTakeTheLowerPaletteIndex)
{
    QD_PaletteModel out;
    // Black everywhere else keeps the other entries far from the cell's colour, so only 3 and 7
    // compete.
    for (int i = 1; i < 256; ++i)
        out.palette.colours[size_t(i)] = LRV_RGBA8(0, 0, 0, 255);
    out.palette.colours[3] = LRV_RGBA8(100, 0, 0);
    out.palette.colours[7] = LRV_RGBA8(120, 0, 0);
    ScratchDir dir;
    // 0x6E is 110, exactly 10 away from both 100 and 120.
    const std::string path = dir.Write("t.qb", QbRle(1, 1, 1, {int32_t(0xFF00006E), 6})); // r = 110
    testing::internal::CaptureStdout();
    ASSERT_TRUE(QD_Plugin_QB().ImportModel(path.c_str(), "", &out));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.model.voxels.Count(), 1);
    EXPECT_EQ(VoxelColour(out.model.voxels[0]), 3);
}

TEST(VolumePlugins, QbRunsFillTheirCellsAndStopAtTheSlice)
{
    // 3 x 2 cells per slice, 2 slices. Slice 0: an empty cell, a run of 4, one
    // cell, and one more past the slice's end (dropped). Slice 1: five empty
    // cells and one at index 5.
    ScratchDir dir;
    const int32_t red = int32_t(0xFF0000FF);
    const std::string path =
        dir.Write("r.qb", QbRle(3, 2, 2, {0, 2, 4, red, red, red, 6, 0, 0, 0, 0, 0, red, 6}));
    QD_PaletteModel out;
    out.palette = TestPalette();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(QD_Plugin_QB().ImportModel(path.c_str(), "", &out));
    testing::internal::GetCapturedStdout();
    // Model size (3, 2, 2); file (qx, qy, qz) is model (qx, 1 - qz, qy).
    EXPECT_EQ(out.model.size, LRV_Vec3i(3, 2, 2));
    ASSERT_FALSE(out.model.voxels.Empty());
    // Which entry is closest to red does not matter here. Taking the colour from one voxel still
    // requires all six to share it.
    const int c = VoxelColour(out.model.voxels[0]);
    // Index i in a slice is qx = i % 3, qy = i / 3. The run covers indices 1 to 4 and the single
    // cell index 5, all in slice 0 at model y 1. Index 5 of slice 1 is (2, 1), which gives model
    // voxel (2, 0, 1).
    std::vector<uint32_t> want{PackVoxel(1, 1, 0, c), PackVoxel(2, 1, 0, c), PackVoxel(0, 1, 1, c),
                               PackVoxel(1, 1, 1, c), PackVoxel(2, 1, 1, c), PackVoxel(2, 0, 1, c)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(SortedVoxels(out.model), want);
}

TEST(VolumePlugins, QbEmptyCellsStayEmptyWhateverColourZeroHolds)
{
    QD_PaletteModel r = SmallRecord();
    r.palette.colours[0] = LRV_RGBA8(9, 9, 9, 255); // as an XRAW palette may carry it
    ScratchDir dir;
    const std::string path = dir.File("z.qb");
    ASSERT_TRUE(QD_Plugin_QB().ExportModel(path.c_str(), "0", &r, nullptr));
    QD_PaletteModel back;
    back.palette = r.palette;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(QD_Plugin_QB().ImportModel(path.c_str(), "", &back));
    testing::internal::GetCapturedStdout();
    // The model has 24 cells. If the writer took colour 0 for the 21 empty ones, their alpha of
    // 255 would bring them back as voxels.
    EXPECT_EQ(back.model.voxels.Count(), 3);
}

// ---- Palette images -----------------------------------------------------

void ExpectPaletteImage(const LRV_Image& image, const std::function<LRV_RGBA8(int)>& pixel)
{
    ASSERT_EQ(image.width, 256);
    ASSERT_EQ(image.height, 1);
    ASSERT_EQ(image.format, LRV_IMAGE_RGBA8);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* p = image.pixels + 4 * i;
        // Pixel i shows colour i + 1, so the last pixel has no colour and must be transparent. The
        // callback is not called for it, which lets callers index the palette with i + 1.
        const LRV_RGBA8 want = i == 255 ? LRV_RGBA8(0, 0, 0, 0) : pixel(i);
        ASSERT_EQ(LRV_RGBA8(p[0], p[1], p[2], p[3]), want) << "pixel " << i;
    }
}

TEST(VolumePlugins, VoxPaletteImageFollowsTheDisplayOrder)
{
    // Colours 1 and 2 swap places in the display order (IMAP holds the
    // display position of colours 1..255).
    voxtest::Content rgba, imap;
    // Red equals the colour's index, so each pixel of the image tells which colour it shows.
    for (int i = 1; i < 256; ++i) {
        rgba.Raw({uint8_t(i), 0, 0, 255});
        imap.Raw({uint8_t(i == 1 ? 2 : i == 2 ? 1 : i)});
    }
    // The RGBA chunk starts at colour 1 and holds 256 entries; this is the spare last one.
    rgba.Raw({0, 0, 0, 0});
    const voxtest::Bytes file = voxtest::BuildFile({{"SIZE", voxtest::Content().I(1).I(1).I(1).b},
                                                    {"XYZI", voxtest::Content().I(1).Voxel(0, 0, 0, 1).b},
                                                    {"RGBA", rgba.b},
                                                    {"IMAP", imap.b}});
    ScratchDir dir;
    const std::string path = dir.Write("p.vox", file);
    LRV_Image image;
    ASSERT_TRUE(QD_Plugin_VOX().ImportImage(path.c_str(), "", &image));
    // Position 0 shows colour 2 and position 1 colour 1; from there on pixel i shows colour i + 1.
    ExpectPaletteImage(image, [](int i) { return LRV_RGBA8(uint8_t(i == 0 ? 2 : i == 1 ? 1 : i + 1), 0, 0, 255); });
}

TEST(VolumePlugins, VolumePaletteImagesListColoursByIndex)
{
    ScratchDir dir;
    const QD_PaletteModel r = SmallRecord();
    for (const char* key : {"xraw", "slab", "vox"}) {
        const std::string path = dir.File(std::string("p.") + key);
        // A Slab6 file read through the own format's plug-in too.
        auto writer = MakePlugin(std::string(key) == "vox" ? "slab" : key);
        ASSERT_TRUE(writer->ExportModel(path.c_str(), "0", &r, nullptr));
        LRV_Image image;
        ASSERT_TRUE(MakePlugin(key)->ImportImage(path.c_str(), "", &image)) << key;
        // The "vox" file was written by the Slab6 plug-in, so its palette has six bits per channel
        // too.
        const bool six = std::string(key) != "xraw";
        ExpectPaletteImage(image, [&](int i) {
            const LRV_RGBA8 c = r.palette.colours[size_t(i + 1)];
            return six ? LRV_RGBA8(c.r & 0xFC, c.g & 0xFC, c.b & 0xFC, 255) : c;
        });
    }
    LRV_Image untouched;
    // Only the four identifying bytes are there, so the import has to fail for lack of a header.
    EXPECT_FALSE(QD_Plugin_RAW().ImportImage(dir.Write("bad", "XRAW").c_str(), "", &untouched));
}

TEST(VolumePlugins, QbPaletteImageCollectsDistinctColoursInFileOrder)
{
    ScratchDir dir;
    // Run colours count once; alpha-0 cells are skipped; the alpha byte is kept.
    const std::string path = dir.Write(
        "c.qb", QbRle(4, 1, 2, {2, 3, int32_t(0x80030201), int32_t(0x00FFFFFF), 6, int32_t(0xFF030201),
                               int32_t(0xFF060504), 6}));
    LRV_Image image;
    testing::internal::CaptureStdout();
    // The first slice gives 0x80030201, that is (1, 2, 3) with alpha 0x80, three times but listed
    // once. In the second slice 0xFF030201 differs only in alpha and adds nothing, so the first
    // alpha stays, and 0xFF060504 becomes the second pixel.
    ASSERT_TRUE(QD_Plugin_QB().ImportImage(path.c_str(), "", &image));
    // Reading the image prints the header lines but no line for the matrix.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kQbLogs1);
    ExpectPaletteImage(image, [](int i) {
        if (i == 0)
            return LRV_RGBA8(1, 2, 3, 0x80);
        if (i == 1)
            return LRV_RGBA8(4, 5, 6, 255);
        // Places left over after the colours found are filled with this opaque grey.
        return LRV_RGBA8(75, 75, 75, 255);
    });
}

} // namespace
