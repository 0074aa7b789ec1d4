// The fills and neighbourhood edits through console lines, on the CPU path.

#include "commands/voxel/fill_edits.h"
#include "voxel_edit_fixture.h"

#include <gtest/gtest.h>

namespace {

using FillEditTest = VoxelEditTest;

// A solid block of one colour.
std::vector<Voxel> Block(LRV_Vec3i lo, LRV_Vec3i hi, int colour)
{
    std::vector<Voxel> out;
    for (int z = lo[2]; z <= hi[2]; ++z)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int x = lo[0]; x <= hi[0]; ++x)
                out.push_back({x, y, z, colour});
    return out;
}

// The shell of a 5^3 cube, optionally with a hole in one wall.
std::vector<Voxel> HollowBox(bool hole)
{
    return VoxelsWhere(LRV_Vec3i(5, 5, 5), [hole](int x, int y, int z) {
        const bool wall = x == 0 || y == 0 || z == 0 || x == 4 || y == 4 || z == 4;
        if (hole && x == 0 && y == 2 && z == 2)
            return 0;
        return wall ? 6 : 0;
    });
}

// Every line of the family on an empty model: those with the empty-layer
// precondition change nothing and leave no history entry; the others fill.
TEST_F(FillEditTest, EmptyLayerPreconditions)
{
    struct Case {
        const char* line;
        bool changes;
    };
    const Case cases[] = {
        {"zero", false},     {"fill", false},     {"del_col", false}, {"flood", false},   {"dil", false},
        {"ero", false},      {"flip x", false},   {"loop x 1", false}, {"scale 2", false}, {"x2", false},
        {"xh", false},       {"shear x 1", false}, {"rot z 90", false}, {"rot90 x", false}, {"repeat 2", false},
        {"mir", false},      {"dia", false},      {"full", true},     {"rev", true},      {"prim elli", true},
    };
    for (const Case& c : cases) {
        OpenModel(LRV_Vec3i(6, 5, 4), {});
        EXPECT_EQ(RunLine(c.line), c.changes) << c.line;
        EXPECT_EQ(UndoCount(), c.changes ? 1u : 0u) << c.line;
        EXPECT_EQ(Base().isEmpty, !c.changes) << c.line;
    }
}

TEST_F(FillEditTest, ColourRules)
{
    const std::vector<Voxel> start = {{0, 0, 0, 3}, {1, 0, 0, 4}, {2, 1, 1, 4}};
    g_editorGlobals.m_colorIndex = 4;
    struct Case {
        const char* line;
        std::vector<Voxel> result;
    };
    const Case cases[] = {
        {"fill", {{0, 0, 0, 4}, {1, 0, 0, 4}, {2, 1, 1, 4}}},
        {"fill 9", {{0, 0, 0, 9}, {1, 0, 0, 9}, {2, 1, 1, 9}}},
        {"del_col", {{0, 0, 0, 3}}},
        {"del_col 3", {{1, 0, 0, 4}, {2, 1, 1, 4}}},
        {"rev 2", VoxelsWhere(LRV_Vec3i(3, 2, 2), [](int x, int y, int z) {
             return (x == 0 && y == 0 && z == 0) || (x == 1 && y == 0 && z == 0) || (x == 2 && y == 1 && z == 1) ? 0 : 2;
         })},
        {"full 5", VoxelsWhere(LRV_Vec3i(3, 2, 2), [](int, int, int) { return 5; })},
        {"zero", {}},
    };
    for (const Case& c : cases) {
        OpenModel(LRV_Vec3i(3, 2, 2), start);
        EXPECT_TRUE(RunLine(c.line)) << c.line;
        EXPECT_EQ(VoxelsOf(Base()), c.result) << c.line;
        EXPECT_EQ(UndoCount(), 1u) << c.line;
    }
}

// A palette position names the colour shown there.
TEST_F(FillEditTest, ColourArgumentIsADisplayPosition)
{
    OpenModel(LRV_Vec3i(3, 1, 1), {{0, 0, 0, 3}, {1, 0, 0, 9}, {2, 0, 0, 4}});
    QD_Palette& palette = *Doc().m_scene->palette;
    std::swap(palette.inverseMap[3], palette.inverseMap[9]);
    std::swap(palette.indexMap[3], palette.indexMap[9]);
    ASSERT_TRUE(RunLine("del_col 3"));
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{0, 0, 0, 3}, {2, 0, 0, 4}}));
}

TEST_F(FillEditTest, SelectionIsEditedAlone)
{
    const std::vector<Voxel> start = {{0, 0, 0, 3}, {1, 0, 0, 3}, {2, 0, 0, 3}};
    OpenModel(LRV_Vec3i(3, 2, 1), start);
    Select({{1, 0, 0, 0}});
    ASSERT_TRUE(RunLine("fill 8"));
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{0, 0, 0, 3}, {2, 0, 0, 3}}));
    EXPECT_EQ(VoxelsOf(Selection()), (std::vector<Voxel>{{1, 0, 0, 8}}));

    ASSERT_TRUE(RunLine("zero"));
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{0, 0, 0, 3}, {2, 0, 0, 3}}));
    EXPECT_TRUE(Selection().isEmpty);

    // With the selection empty again, full goes to the base layer.
    ASSERT_TRUE(RunLine("full 2"));
    EXPECT_EQ(VoxelsOf(Base()).size(), 6u);

    OpenModel(LRV_Vec3i(3, 2, 1), start);
    Select({{2, 0, 0, 0}});
    ASSERT_TRUE(RunLine("full 2"));
    EXPECT_EQ(VoxelsOf(Selection()).size(), 6u); // every cell a selected voxel
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{0, 0, 0, 3}, {1, 0, 0, 3}}));
}

TEST_F(FillEditTest, Flood)
{
    // A solid 5^3 cube hollowed out keeps its 98 surface voxels.
    OpenModel(LRV_Vec3i(5, 5, 5), Block(LRV_Vec3i(0, 0, 0), LRV_Vec3i(4, 4, 4), 6));
    g_editorGlobals.m_colorIndex = 0; // no text: the current colour
    Doc().m_scene->palette->inverseMap[0] = 0;
    ASSERT_TRUE(RunLine("flood 0"));
    EXPECT_EQ(VoxelsOf(Base()).size(), 98u);
    EXPECT_EQ(Base().At(2, 2, 2), 0);
    EXPECT_EQ(Base().At(0, 2, 2), 6);

    // A closed shell is filled inside with the colour.
    OpenModel(LRV_Vec3i(5, 5, 5), HollowBox(false));
    ASSERT_TRUE(RunLine("flood 7"));
    EXPECT_EQ(VoxelsOf(Base()).size(), 125u);
    EXPECT_EQ(Base().At(2, 2, 2), 7);
    EXPECT_EQ(Base().At(1, 3, 1), 7);
    EXPECT_EQ(Base().At(0, 0, 0), 6);

    // The same shell with a hole: the inside is outside air; nothing changes.
    OpenModel(LRV_Vec3i(5, 5, 5), HollowBox(true));
    EXPECT_FALSE(RunLine("flood 7"));
    EXPECT_EQ(VoxelsOf(Base()), HollowBox(true));
    EXPECT_EQ(UndoCount(), 0u);
}

TEST_F(FillEditTest, DilationAndErosion)
{
    g_editorGlobals.m_colorIndex = 5;
    OpenModel(LRV_Vec3i(5, 5, 5), {{2, 2, 2, 9}});
    ASSERT_TRUE(RunLine("dil"));
    EXPECT_EQ(VoxelsOf(Base()).size(), 27u);
    EXPECT_EQ(Base().At(1, 1, 1), 5);
    EXPECT_EQ(Base().At(2, 2, 2), 9);

    OpenModel(LRV_Vec3i(5, 5, 5), {{2, 2, 2, 9}});
    ASSERT_TRUE(RunLine("dil z"));
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{2, 2, 1, 5}, {2, 2, 2, 9}, {2, 2, 3, 5}}));

    // "+y -x": an empty cell looks up y and down x for material.
    OpenModel(LRV_Vec3i(5, 5, 5), {{2, 2, 2, 9}});
    ASSERT_TRUE(RunLine("dil +y -x"));
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{2, 1, 2, 5}, {3, 1, 2, 5}, {2, 2, 2, 9}, {3, 2, 2, 5}}));

    // No empty cell: nothing to grow into.
    OpenModel(LRV_Vec3i(2, 2, 2), Block(LRV_Vec3i(0, 0, 0), LRV_Vec3i(1, 1, 1), 3));
    EXPECT_FALSE(RunLine("dil"));
    EXPECT_EQ(UndoCount(), 0u);

    OpenModel(LRV_Vec3i(5, 5, 5), {{2, 2, 2, 9}});
    ASSERT_TRUE(RunLine("ero"));
    EXPECT_TRUE(Base().isEmpty);

    // "+x": a voxel goes when its neighbour at x + 1 is empty or outside.
    OpenModel(LRV_Vec3i(4, 1, 1), {{0, 0, 0, 3}, {1, 0, 0, 3}, {3, 0, 0, 3}});
    ASSERT_TRUE(RunLine("ero +x"));
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{0, 0, 0, 3}}));

    // A 3^3 block eroded along all axes leaves its centre.
    OpenModel(LRV_Vec3i(5, 5, 5), Block(LRV_Vec3i(1, 1, 1), LRV_Vec3i(3, 3, 3), 4));
    ASSERT_TRUE(RunLine("ero"));
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{2, 2, 2, 4}}));
}

TEST_F(FillEditTest, AxisModeText)
{
    struct Case {
        const char* text;
        bool ok;
        int modes[3];
    };
    const Case cases[] = {
        {"", true, {2, 2, 2}},     {"z", true, {0, 0, 2}},       {"+y -x", true, {-1, 1, 0}},
        {"xy", true, {2, 2, 0}},   {"X+Z", true, {2, 0, 1}},     {"- x", true, {-1, 0, 0}},
        {"q", false, {}},          {"1", false, {}},             {"x,y", false, {}},
    };
    for (const Case& c : cases) {
        int modes[3] = {7, 7, 7};
        EXPECT_EQ(ParseAxisModes(c.text, modes), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(LRV_Vec3i(modes[0], modes[1], modes[2]), LRV_Vec3i(c.modes[0], c.modes[1], c.modes[2])) << c.text;
        }
    }
}

// Voxel counts of the primitives against the inequalities in exact integer
// arithmetic (on even sizes no cell centre lies on a surface).
TEST_F(FillEditTest, PrimitivesFollowTheirFormulas)
{
    const LRV_Vec3i size(40, 40, 40);
    auto count = [&](int shape) {
        const long long X = size[0], Y = size[1], Z = size[2];
        int n = 0;
        for (long long z = 0; z < Z; ++z)
            for (long long y = 0; y < Y; ++y)
                for (long long x = 0; x < X; ++x) {
                    // u = U / X, v = V / Y, w = W / Z, 1 - h = H / (2Z).
                    const long long U = 2 * x + 1 - X, V = 2 * y + 1 - Y, W = 2 * z + 1 - Z, H = 2 * Z - 2 * z - 1;
                    const long long uv = U * U * Y * Y + V * V * X * X; // (u^2 + v^2) X^2 Y^2
                    bool in = false;
                    switch (shape) {
                    case 0: in = uv * Z * Z + W * W * X * X * Y * Y <= X * X * Y * Y * Z * Z; break;
                    case 1: in = uv <= X * X * Y * Y; break;
                    case 2: in = 4 * Z * Z * uv <= H * H * X * X * Y * Y; break;
                    case 3: in = 2 * Z * std::abs(U) <= H * X && 2 * Z * std::abs(V) <= H * Y; break;
                    }
                    n += in;
                }
        return n;
    };
    const char* const lines[] = {"prim elli", "prim cyli", "PRIM CONE", "prim Pyra"};
    g_editorGlobals.m_colorIndex = 12;
    for (int shape = 0; shape < 4; ++shape) {
        OpenModel(size, {{0, 0, 0, 1}});
        ASSERT_TRUE(RunLine(lines[shape])) << lines[shape];
        const std::vector<Voxel> cells = VoxelsOf(Base());
        EXPECT_EQ(int(cells.size()), count(shape)) << lines[shape];
        EXPECT_EQ(cells.front().colour, 12);
    }

    // One cell: the ellipsoid's centre is the cell's.
    OpenModel(LRV_Vec3i(1, 1, 1), {});
    ASSERT_TRUE(RunLine("prim elli"));
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{0, 0, 0, 12}}));
}

} // namespace
