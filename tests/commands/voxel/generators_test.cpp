#include "voxel_edit_fixture.h"

#include "base/noise.h"
#include "editor/pattern_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

namespace {

class GeneratorTest : public VoxelEditTest {
protected:
    void SetPattern(LRV_Vec3i size, std::initializer_list<LRV_Vec3i> cells, int colour = 1)
    {
        env->m_patterns->Add(MakeModel(size, cells, colour));
    }
};

// Every set cell reachable from the first one through face neighbours.
bool SixConnected(const QD_Volume& v)
{
    const std::vector<Voxel> cells = VoxelsOf(v);
    if (cells.empty())
        return true;
    std::vector<uint8_t> seen(v.cells.size(), 0);
    std::vector<LRV_Vec3i> stack = {LRV_Vec3i(cells[0].x, cells[0].y, cells[0].z)};
    seen[size_t(v.Index(stack[0]))] = 1;
    size_t reached = 0;
    const LRV_Vec3i steps[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    while (!stack.empty()) {
        const LRV_Vec3i c = stack.back();
        stack.pop_back();
        ++reached;
        for (const LRV_Vec3i& d : steps) {
            const LRV_Vec3i n = c + d;
            if (v.Get(n) && !seen[size_t(v.Index(n))]) {
                seen[size_t(v.Index(n))] = 1;
                stack.push_back(n);
            }
        }
    }
    return reached == cells.size();
}

TEST_F(GeneratorTest, MazeIsOneTreeOfCorridorsAtItsPitch)
{
    struct Case {
        const char* line;
        LRV_Vec3i size;
        int pitch;
        int voxels;
    };
    // One start cell plus pitch voxels for every further cell of the grid.
    const Case cases[] = {
        {"maze", {40, 40, 40}, 3, 1 + (14 * 14 * 14 - 1) * 3},
        {"maze 2", {40, 40, 40}, 4, 1 + (10 * 10 * 10 - 1) * 4},
        {"maze 3", {41, 21, 6}, 5, 1 + (9 * 5 * 2 - 1) * 5},
        {"maze", {1, 1, 1}, 3, 1},
        // A spacing near the int range is kept to 256: one cell per axis.
        {"maze 2147483647", {40, 40, 40}, 258, 1},
    };
    for (const Case& c : cases) {
        OpenFull(c.size, 2);
        g_editorGlobals.m_colorIndex = 17;
        ASSERT_TRUE(RunLine(c.line)) << c.line;
        const QD_Volume& m = Base();
        EXPECT_EQ(m.size, c.size) << c.line;
        EXPECT_EQ(CountSet(m), c.voxels) << c.line;
        EXPECT_TRUE(SixConnected(m)) << c.line;
        for (const Voxel& v : VoxelsOf(m)) {
            // Corridors run along grid lines: two coordinates on the pitch.
            const int onPitch = (v.x % c.pitch == 0) + (v.y % c.pitch == 0) + (v.z % c.pitch == 0);
            ASSERT_GE(onPitch, 2) << c.line << " " << v;
            ASSERT_EQ(v.colour, 17);
        }
    }
    // The generator ignores the model's voxels: an empty model gets a maze too.
    OpenModel(LRV_Vec3i(7, 7, 7), {});
    ASSERT_TRUE(RunLine("maze"));
    EXPECT_EQ(CountSet(Base()), 1 + (27 - 1) * 3);
    // A pitch below 1, one beyond 32 bits (no longer wrapped to a negative
    // one) or a second number refuse the line: the model stays.
    for (const char* line : {"maze 0", "maze -7", "maze 2147483648", "maze 2 3", "maze two"}) {
        OpenFull(LRV_Vec3i(8, 8, 8), 2);
        EXPECT_FALSE(RunLine(line)) << line;
        EXPECT_EQ(CountSet(Base()), 8 * 8 * 8) << line;
    }
}

TEST_F(GeneratorTest, NoiseKeepsItsSettingsAndAnEmptyBandEmpties)
{
    OpenFull(LRV_Vec3i(40, 40, 40), 3);
    g_editorGlobals.m_colorIndex = 12;
    ASSERT_TRUE(RunLine("noise 0 0.04 0.2 0.5"));
    EXPECT_EQ(QD_CMD_Noise::s_seed, 0);
    // The band from the Perlin noise of each cell.
    int expected = 0;
    for (int z = 0; z < 40; ++z)
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const float u = std::sin(PerlinNoise(LRV_Vec3f(x * 0.04f, y * 0.04f, z * 0.04f)) * 3.1415927f);
                const bool in = 0.2f < u && u < 0.5f;
                expected += in;
                ASSERT_EQ(Base().At(x, y, z), in ? 12 : 0) << x << " " << y << " " << z;
            }
    EXPECT_GT(expected, 0);
    EXPECT_LT(expected, 40 * 40 * 40);

    // A seed alone keeps the rest.
    ASSERT_TRUE(RunLine("noise 5"));
    EXPECT_EQ(QD_CMD_Noise::s_seed, 5);
    EXPECT_FLOAT_EQ(QD_CMD_Noise::s_scale, 0.04f);
    EXPECT_FLOAT_EQ(QD_CMD_Noise::s_low, 0.2f);
    EXPECT_FLOAT_EQ(QD_CMD_Noise::s_high, 0.5f);
    ASSERT_TRUE(RunLine("noise 1e9 0.05"));
    EXPECT_EQ(QD_CMD_Noise::s_seed, 65535);
    EXPECT_FLOAT_EQ(QD_CMD_Noise::s_scale, 0.05f);
    ASSERT_TRUE(RunLine("noise -1"));
    EXPECT_GE(QD_CMD_Noise::s_seed, 0);
    EXPECT_LT(QD_CMD_Noise::s_seed, 65535);

    // low above high: an empty band, an empty layer.
    ASSERT_TRUE(RunLine("noise 0 0.04 0.5 0.2"));
    EXPECT_TRUE(Base().isEmpty);
    // Leave the process-wide settings as they start.
    RunLine("noise 0 0.04 0.2 0.5");
}

TEST_F(GeneratorTest, RandomColoursComeFromPalettePositionsOrTheSelection)
{
    OpenFull(LRV_Vec3i(8, 8, 8), 1);
    // A palette whose positions show other colours: position p shows 255 - p + 1.
    QD_Palette& palette = *Doc().m_scene->palette;
    for (int i = 1; i < 256; ++i)
        palette.indexMap[size_t(i)] = uint8_t(256 - i);
    palette.ValidateMap();
    ASSERT_EQ(palette.inverseMap[3], 253);

    ASSERT_TRUE(RunLine("rand 3 3"));
    EXPECT_EQ(CountSet(Base()), 512);
    for (const Voxel& c : VoxelsOf(Base()))
        ASSERT_EQ(c.colour, 253);

    ASSERT_TRUE(RunLine("rand 12 10"));
    std::set<int> seen;
    for (const Voxel& c : VoxelsOf(Base()))
        seen.insert(c.colour);
    EXPECT_EQ(seen, (std::set<int>{244, 245, 246}));

    for (const char* bad : {"rand 5", "rand x y", "rand 5 y"})
        EXPECT_FALSE(RunLine(bad)) << bad;

    auto parsed = [&](const char* args) {
        auto cmd = std::make_shared<QD_CMD_RandomColor>();
        cmd->m_env = env.get();
        EXPECT_TRUE(cmd->ParseArgs(args)) << args;
        return cmd->m_colors;
    };
    EXPECT_EQ(parsed("0 300").size(), 255u);
    EXPECT_EQ(parsed("0 300").front(), 255);
    g_editorGlobals.m_paletteSelection = {7};
    EXPECT_EQ(parsed("").size(), 255u);
    g_editorGlobals.m_paletteSelection = {7, 9};
    EXPECT_EQ(parsed("  "), (std::vector<int>{7, 9}));

    ASSERT_TRUE(RunLine("rand"));
    seen.clear();
    for (const Voxel& c : VoxelsOf(Base()))
        seen.insert(c.colour);
    EXPECT_EQ(seen, (std::set<int>{7, 9}));

    OpenModel(LRV_Vec3i(8, 8, 8), {});
    EXPECT_FALSE(RunLine("rand"));
}

TEST_F(GeneratorTest, FractalMakesEachVoxelACopyOfThePattern)
{
    // The built-in pattern: a full 3 x 3 x 3 block.
    OpenFull(LRV_Vec3i(40, 40, 40), 6);
    ASSERT_TRUE(RunLine("fractal"));
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(120, 120, 120));
    EXPECT_EQ(Base().size, LRV_Vec3i(120, 120, 120));
    EXPECT_EQ(CountSet(Base()), 120 * 120 * 120);
    env->m_history.Undo();
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(40, 40, 40));
    EXPECT_EQ(CountSet(Base()), 40 * 40 * 40);

    // A hollow pattern in each voxel's own colour; the result is cut at 256.
    SetPattern(LRV_Vec3i(10, 10, 10), {{4, 4, 4}, {6, 4, 4}});
    OpenModel(LRV_Vec3i(100, 2, 2), {{0, 0, 0, 8}, {99, 1, 1, 9}, {30, 0, 0, 10}});
    ASSERT_TRUE(RunLine("fractal"));
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(256, 2, 2));
    // Pattern box 3 x 1 x 1 with cells 0 and 2 set; the voxel at x = 99 falls past 256.
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{0, 0, 0, 8}, {2, 0, 0, 8}, {90, 0, 0, 10}, {92, 0, 0, 10}}));
}

TEST_F(GeneratorTest, TextureAndMaskRepeatThePatternWhereItsVoxelsSit)
{
    // Two voxels on the diagonal of a 2 x 2 x 2 box whose low corner is odd:
    // the pattern falls on cells congruent to its voxels' own coordinates.
    SetPattern(LRV_Vec3i(10, 10, 10), {{5, 5, 5}, {6, 6, 6}}, 30);
    OpenFull(LRV_Vec3i(4, 4, 4), 2);
    ASSERT_TRUE(RunLine("mask"));
    EXPECT_EQ(CountSet(Base()), 16);
    for (const Voxel& c : VoxelsOf(Base())) {
        ASSERT_TRUE(c.x % 2 == c.y % 2 && c.y % 2 == c.z % 2) << c;
        ASSERT_EQ(c.colour, 2);
    }
    env->m_history.Undo();

    env->m_patterns->Add(MakeModel(LRV_Vec3i(10, 10, 10), {{5, 5, 5}}, 30));
    ASSERT_TRUE(RunLine("tex"));
    // A one-voxel pattern covers every cell.
    EXPECT_EQ(CountSet(Base()), 64);
    for (const Voxel& c : VoxelsOf(Base()))
        ASSERT_EQ(c.colour, 30);
    env->m_history.Undo();
    EXPECT_FALSE(RunLine("mask")); // a one-voxel pattern keeps the whole model

    // A checker of two colours over a partly empty model: empty cells stay empty.
    auto checker = MakeModel(LRV_Vec3i(2, 1, 1), {{0, 0, 0}}, 40);
    checker->voxels.Push(PackVoxel(1, 0, 0, 41));
    env->m_patterns->Add(checker);
    OpenModel(LRV_Vec3i(4, 1, 1), {{0, 0, 0, 2}, {1, 0, 0, 2}, {3, 0, 0, 2}});
    ASSERT_TRUE(RunLine("tex"));
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{0, 0, 0, 40}, {1, 0, 0, 41}, {3, 0, 0, 41}}));
}

TEST_F(GeneratorTest, PatternEditsNeedAPatternAndVoxels)
{
    OpenModel(LRV_Vec3i(8, 8, 8), {});
    for (const char* line : {"fractal", "tex", "mask"})
        EXPECT_FALSE(RunLine(line)) << line;
    OpenFull(LRV_Vec3i(8, 8, 8), 2);
    env->m_patterns->Clear(); // the current pattern is kept
    EXPECT_TRUE(RunLine("fractal"));
    env->m_patterns->m_current = nullptr;
    for (const char* line : {"fractal", "tex", "mask"})
        EXPECT_FALSE(RunLine(line)) << line;
    env->m_patterns->Add(MakeModel(LRV_Vec3i(3, 3, 3), {}));
    EXPECT_FALSE(RunLine("mask"));
    EXPECT_EQ(UndoCount(), 1u);
}

TEST_F(GeneratorTest, AnEditWorksOnTheSelectionWhenItHoldsVoxels)
{
    OpenFull(LRV_Vec3i(4, 4, 4), 2);
    Select({{1, 1, 1, 2}, {2, 2, 2, 2}});
    ASSERT_TRUE(RunLine("rand 7 7"));
    EXPECT_EQ(VoxelsOf(Selection()), (std::vector<Voxel>{{1, 1, 1, 7}, {2, 2, 2, 7}}));
    EXPECT_EQ(CountSet(Base()), 62);
    for (const Voxel& c : VoxelsOf(Base()))
        ASSERT_EQ(c.colour, 2);
}

} // namespace
