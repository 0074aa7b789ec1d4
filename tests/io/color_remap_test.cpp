// The colour remap of imported data into the open scene's palette: by
// display position when both palettes hold the same colours (or matching is
// off), by nearest colour otherwise; entry 0 always 0; applied only when it
// changes something.

#include "io/import_commands.h"

#include "io_test_support.h"

#include <functional>

namespace {

// Shows colour a where b was shown, b where c was and c where a was.
void CyclePositions(QD_Palette& p, int a, int b, int c)
{
    const uint8_t first = p.indexMap[size_t(a)];
    p.indexMap[size_t(a)] = p.indexMap[size_t(b)];
    p.indexMap[size_t(b)] = p.indexMap[size_t(c)];
    p.indexMap[size_t(c)] = first;
    p.ValidateMap();
}

struct RemapCase {
    const char* name;
    std::function<void(QD_Palette& imported, QD_Palette& scene)> setup;
    bool match;
    std::vector<std::pair<int, int>> entries; // (c, table[c]); the rest stays c
};

TEST(ColorRemap, Table)
{
    const RemapCase cases[] = {
        {"same colours, same maps: identity", [](QD_Palette&, QD_Palette&) {}, true, {}},
        // The file shows 1 at position 2, 2 at 3 and 3 at 1; the scene shows
        // colour p at position p: each colour becomes the one shown where
        // the file showed it.
        {"same colours, the file's order differs",
         [](QD_Palette& imported, QD_Palette&) { CyclePositions(imported, 1, 2, 3); }, true, {{1, 2}, {2, 3}, {3, 1}}},
        // The scene shows 5 at position 1, 6 at 5 and 1 at 6.
        {"same colours, the scene's order differs",
         [](QD_Palette&, QD_Palette& scene) { CyclePositions(scene, 5, 1, 6); }, true, {{1, 5}, {5, 6}, {6, 1}}},
        {"alpha is not compared",
         [](QD_Palette& imported, QD_Palette&) {
             imported.colours[3].a = 10;
             CyclePositions(imported, 3, 4, 9);
         },
         true, {{3, 4}, {4, 9}, {9, 3}}},
        {"other colours: the nearest scene colour",
         [](QD_Palette& imported, QD_Palette& scene) {
             imported.colours[1] = scene.colours[9];
             imported.colours[1].r = uint8_t(imported.colours[1].r + 1);
             imported.colours[2] = scene.colours[200];
         },
         true, {{1, 9}, {2, 200}}},
        {"other colours without matching: by position",
         [](QD_Palette& imported, QD_Palette& scene) {
             imported.colours[1] = scene.colours[9];
             CyclePositions(imported, 7, 8, 10);
         },
         false, {{7, 8}, {8, 10}, {10, 7}}},
        {"only colour 0 differs: matching finds every colour itself, 0 stays 0",
         [](QD_Palette& imported, QD_Palette& scene) { imported.colours[0] = scene.colours[40]; }, true, {}},
    };
    for (const RemapCase& k : cases) {
        SCOPED_TRACE(k.name);
        QD_Palette imported = TestPalette(), scene = TestPalette();
        k.setup(imported, scene);
        uint8_t table[256];
        BuildColorRemap(imported, scene, k.match, table);
        std::vector<int> want(256);
        for (int c = 0; c < 256; ++c)
            want[size_t(c)] = c;
        for (const auto& [c, v] : k.entries)
            want[size_t(c)] = v;
        for (int c = 0; c < 256; ++c)
            EXPECT_EQ(int(table[c]), want[size_t(c)]) << "entry " << c;
    }
}

TEST(ColorRemap, AppliedOnlyWhenSomethingMoves)
{
    QD_PaletteModel m = MakeModel(LRV_Vec3i(4, 4, 4), {{0, 0, 0, 1}, {1, 2, 3, 2}, {3, 3, 3, 9}});
    uint8_t table[256];
    for (int c = 0; c < 256; ++c)
        table[c] = uint8_t(c);
    EXPECT_FALSE(ApplyColorRemap(table, m.model.voxels));
    table[2] = 7;
    table[9] = 1;
    EXPECT_TRUE(ApplyColorRemap(table, m.model.voxels));
    std::vector<uint32_t> want{PackVoxel(0, 0, 0, 1), PackVoxel(1, 2, 3, 7), PackVoxel(3, 3, 3, 1)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(SortedVoxels(m.model), want);
}

} // namespace
