// The geometric edits through console lines, on the CPU path: result sizes
// and where voxels land.

#include "commands/voxel/transform_edits.h"
#include "voxel_edit_fixture.h"

#include <gtest/gtest.h>

namespace {

using TransformEditTest = VoxelEditTest;

// A distinct colour per cell of a line of cells, so that moves show.
std::vector<Voxel> Row(int length, int y = 0, int z = 0)
{
    std::vector<Voxel> out;
    for (int x = 0; x < length; ++x)
        out.push_back({x, y, z, 1 + x});
    return out;
}

struct SizeCase {
    const char* line;
    LRV_Vec3i start;
    std::vector<Voxel> voxels;
    LRV_Vec3i size;              // after the line
    std::vector<Voxel> expected; // after the line
};

TEST_F(TransformEditTest, ResultSizesAndPlaces)
{
    const SizeCase cases[] = {
        // A quarter turn about x: (x, y, z) -> (x, 29 - z, y).
        {"rot90 x", {10, 20, 30}, {{1, 2, 3, 5}}, {10, 30, 20}, {{1, 26, 2, 5}}},
        {"ROT90 Z", {4, 2, 1}, {{0, 0, 0, 5}}, {2, 4, 1}, {{1, 0, 0, 5}}},
        // A 3-wide box repeated twice along x, the second tile reversed.
        {"repeat x -2", {3, 1, 1}, Row(3), {6, 1, 1}, {{0, 0, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 3}, {3, 0, 0, 3}, {4, 0, 0, 2}, {5, 0, 0, 1}}},
        {"repeat x 2", {3, 1, 1}, Row(3), {6, 1, 1}, {{0, 0, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 3}, {3, 0, 0, 1}, {4, 0, 0, 2}, {5, 0, 0, 3}}},
        {"repeat x 100000000000", {3, 1, 1}, Row(3), {256, 1, 1}, VoxelsWhere(LRV_Vec3i(256, 1, 1), [](int x, int, int) { return 1 + x % 3; })},
        // Layer d along x moves by d / 2 along y; what leaves the volume is lost.
        {"shear x 0.5", {5, 8, 1}, {{0, 1, 0, 2}, {2, 1, 0, 3}, {4, 1, 0, 4}, {4, 6, 0, 5}}, {5, 8, 1}, {{0, 1, 0, 2}, {2, 2, 0, 3}, {4, 3, 0, 4}}},
        {"shear z 1 -1", {3, 3, 3}, {{1, 1, 0, 2}, {1, 1, 1, 3}}, {3, 3, 3}, {{1, 1, 0, 2}, {2, 0, 1, 3}}},
        // Whole factors: every voxel a block, centred on the old box.
        {"scale 2 2", {4, 4, 3}, {{1, 1, 1, 7}}, {4, 4, 3}, {{1, 1, 1, 7}, {2, 1, 1, 7}, {1, 2, 1, 7}, {2, 2, 1, 7}}},
        // A factor beyond any size: 256 cells, all showing the box's first cell.
        {"scale x 100000000000", {2, 1, 1}, {{0, 0, 0, 7}, {1, 0, 0, 8}}, {256, 1, 1}, VoxelsWhere(LRV_Vec3i(256, 1, 1), [](int, int, int) { return 7; })},
        {"x2", {3, 2, 1}, {{0, 0, 0, 7}, {2, 1, 0, 8}}, {6, 4, 2}, VoxelsWhere(LRV_Vec3i(6, 4, 2), [](int x, int y, int) { return x < 2 && y < 2 ? 7 : (x >= 4 && y >= 2 ? 8 : 0); })},
        // Voxels up to index 200: the doubled block is cut at 255.
        {"x2", {201, 1, 1}, {{0, 0, 0, 7}, {200, 0, 0, 8}}, {256, 2, 2}, VoxelsWhere(LRV_Vec3i(256, 2, 2), [](int x, int, int) { return x < 2 ? 7 : 0; })},
        {"xh", {5, 5, 5}, {{0, 0, 0, 3}, {4, 4, 4, 4}, {1, 1, 1, 9}}, {3, 3, 3}, {{0, 0, 0, 3}, {2, 2, 2, 4}}},
        {"mir", {4, 1, 1}, Row(4), {4, 1, 1}, {{0, 0, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 2}, {3, 0, 0, 1}}},
        // An odd height keeps its middle layer.
        {"mir z", {1, 1, 5}, {{0, 0, 0, 1}, {0, 0, 1, 2}, {0, 0, 2, 3}, {0, 0, 3, 4}}, {1, 1, 5}, {{0, 0, 0, 1}, {0, 0, 1, 2}, {0, 0, 2, 3}, {0, 0, 3, 2}, {0, 0, 4, 1}}},
        // The half with x >= y is kept and mirrored across x = y.
        {"dia", {10, 20, 5}, {{5, 2, 1, 3}, {2, 5, 1, 4}}, {20, 20, 5}, {{5, 2, 1, 3}, {2, 5, 1, 3}}},
        {"dia x", {2, 3, 1}, {{1, 0, 0, 3}}, {2, 3, 3}, {{1, 0, 0, 3}}},
        {"flip x", {4, 1, 1}, Row(3), {4, 1, 1}, {{1, 0, 0, 3}, {2, 0, 0, 2}, {3, 0, 0, 1}}},
        {"flip XZ", {2, 1, 2}, {{0, 0, 0, 1}}, {2, 1, 2}, {{1, 0, 1, 1}}},
        {"loop x 1 y -1", {3, 2, 1}, {{2, 0, 0, 5}, {0, 1, 0, 6}}, {3, 2, 1}, {{0, 1, 0, 5}, {1, 0, 0, 6}}},
        {"loop x -7", {3, 1, 1}, Row(3), {3, 1, 1}, {{0, 0, 0, 2}, {1, 0, 0, 3}, {2, 0, 0, 1}}},
        // A half turn about the box centre.
        {"rot z 180", {4, 3, 1}, {{0, 0, 0, 5}, {2, 1, 0, 6}}, {4, 3, 1}, {{2, 1, 0, 5}, {0, 0, 0, 6}}},
    };
    for (const SizeCase& c : cases) {
        OpenModel(c.start, c.voxels);
        EXPECT_TRUE(RunLine(c.line)) << c.line;
        EXPECT_EQ(Editor().m_size, c.size) << c.line;
        EXPECT_EQ(Base().size, c.size) << c.line;
        EXPECT_EQ(VoxelsOf(Base()), Sorted(c.expected)) << c.line;
        EXPECT_EQ(UndoCount(), 1u) << c.line;
    }
}

// Lines that parse but change nothing, and lines that are rejected: the model
// stays byte-identical and the history empty.
TEST_F(TransformEditTest, NoChangeAndRejectedLines)
{
    const char* const lines[] = {
        // no change
        "flip", "loop", "loop x 40", "scale 0", "scale 1", "shear", "shear x 0", "rot z 360", "rot",
        "repeat 1", "repeat 0",
        // rejected
        "prim foo", "prim", "rot 45", "rot x", "rot90 x y", "rot90", "rot90 w", "flip 1", "ero 1", "dil q",
        "loop 3", "scale x", "repeat y z", "x2 anything", "flip abc", "scale -2", "scale 2 2 2 2", "loop x 4294967297",
        "shear w 1", "mir q", "rot z 90 q",
    };
    std::vector<Voxel> start;
    for (int i = 0; i < 40; ++i)
        start.push_back({i, i % 3, i % 2, 1 + i % 7});
    for (const char* line : lines) {
        OpenModel(LRV_Vec3i(40, 3, 2), start);
        const std::vector<uint8_t> before = Base().cells;
        EXPECT_FALSE(RunLine(line)) << line;
        EXPECT_EQ(Base().cells, before) << line;
        EXPECT_EQ(UndoCount(), 0u) << line;
    }
}

TEST_F(TransformEditTest, SelectionIsTransformedAboutItsBox)
{
    // A 5-wide selection halved: a 3-wide block centred on the selection box.
    std::vector<Voxel> start = {{0, 0, 0, 9}};
    for (int x = 3; x <= 7; ++x)
        start.push_back({x, 1, 0, 4});
    OpenModel(LRV_Vec3i(10, 2, 1), start);
    Select({{3, 1, 0, 0}, {4, 1, 0, 0}, {5, 1, 0, 0}, {6, 1, 0, 0}, {7, 1, 0, 0}});
    ASSERT_TRUE(RunLine("xh"));
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(10, 2, 1));
    EXPECT_EQ(VoxelsOf(Selection()), (std::vector<Voxel>{{4, 1, 0, 4}, {5, 1, 0, 4}, {6, 1, 0, 4}}));
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{0, 0, 0, 9}}));

    // A quarter turn of a selection about the centre of its box: the 4 x 2 box
    // at x 2..5, y 2..3 becomes the 2 x 4 box at x 3..4, y 1..4.
    OpenModel(LRV_Vec3i(8, 6, 1), {{2, 2, 0, 1}, {5, 2, 0, 2}, {2, 3, 0, 3}, {5, 3, 0, 4}, {0, 0, 0, 9}});
    Select({{2, 2, 0, 0}, {5, 2, 0, 0}, {2, 3, 0, 0}, {5, 3, 0, 0}});
    ASSERT_TRUE(RunLine("rot z 90"));
    EXPECT_EQ(VoxelsOf(Selection()), Sorted({{4, 1, 0, 1}, {3, 1, 0, 3}, {4, 4, 0, 2}, {3, 4, 0, 4}}));
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{0, 0, 0, 9}}));

    // Flip of a selection mirrors within its own box.
    OpenModel(LRV_Vec3i(8, 1, 1), {{2, 0, 0, 1}, {3, 0, 0, 2}, {4, 0, 0, 3}, {7, 0, 0, 9}});
    Select({{2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}});
    ASSERT_TRUE(RunLine("flip x"));
    EXPECT_EQ(VoxelsOf(Selection()), (std::vector<Voxel>{{2, 0, 0, 3}, {3, 0, 0, 2}, {4, 0, 0, 1}}));

    // rot90 of a selection: its box turned in place.
    OpenModel(LRV_Vec3i(6, 6, 1), {{1, 2, 0, 1}, {2, 2, 0, 2}, {3, 2, 0, 3}, {5, 5, 0, 9}});
    Select({{1, 2, 0, 0}, {2, 2, 0, 0}, {3, 2, 0, 0}});
    ASSERT_TRUE(RunLine("rot90 z"));
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(6, 6, 1));
    EXPECT_EQ(VoxelsOf(Selection()), (std::vector<Voxel>{{2, 1, 0, 1}, {2, 2, 0, 2}, {2, 3, 0, 3}}));
}

TEST_F(TransformEditTest, LoopsMergeIntoOneEntry)
{
    OpenModel(LRV_Vec3i(5, 1, 1), Row(2));
    const std::vector<uint8_t> start = Base().cells;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(RunLine("loop x 1"));
    // The offsets add up to the width: the entry is gone, the model as it was.
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_EQ(Base().cells, start);

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(RunLine("loop x 1"));
    ASSERT_EQ(UndoCount(), 1u);
    auto* loop = dynamic_cast<QD_CMD_Loop*>(env->m_history.undo.back().get());
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->m_offset[0], 3);
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{3, 0, 0, 1}, {4, 0, 0, 2}}));
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Base().cells, start);

    // A loop on the other layer is its own entry.
    ASSERT_TRUE(env->m_history.Redo());
    Select({{3, 0, 0, 0}});
    ASSERT_TRUE(RunLine("loop x 1"));
    EXPECT_EQ(UndoCount(), 2u);
}

TEST_F(TransformEditTest, UndoRestoresTheModelAndItsSize)
{
    OpenModel(LRV_Vec3i(10, 20, 30), {{1, 2, 3, 5}, {9, 19, 29, 6}});
    const std::vector<uint8_t> start = Base().cells;
    ASSERT_TRUE(RunLine("rot90 x"));
    ASSERT_TRUE(RunLine("scale 2"));
    ASSERT_TRUE(env->m_history.Undo());
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Editor().m_size, LRV_Vec3i(10, 20, 30));
    EXPECT_EQ(Base().cells, start);
}

// Keyword, class, backup counting: the family table as registered.
TEST_F(TransformEditTest, FamilyTable)
{
    struct Row {
        const char* keyword;
        const char* className;
        bool countsTowardBackup;
    };
    const Row rows[] = {
        {"zero", "QD_CMD_Clear", true},          {"full", "QD_CMD_Full", true},
        {"fill", "QD_CMD_Fill", true},           {"rev", "QD_CMD_Reverse", true},
        {"del_col", "QD_CMD_RemoveByColor", true}, {"flood", "QD_CMD_FloodFill", true},
        {"dil", "QD_CMD_Dilation", true},        {"ero", "QD_CMD_Erosion", true},
        {"prim", "QD_CMD_Prim", true},           {"flip", "QD_CMD_Flip", false},
        {"loop", "QD_CMD_Loop", false},          {"scale", "QD_CMD_Scale", true},
        {"x2", "QD_CMD_Scale2X", true},          {"xh", "QD_CMD_ScaleHalf", true},
        {"shear", "QD_CMD_Shear", true},         {"rot", "QD_CMD_Rotate", true},
        {"rot90", "QD_CMD_Rot90", false},        {"repeat", "QD_CMD_Repeat", true},
        {"mir", "QD_CMD_MirrorModel", true},     {"dia", "QD_CMD_DiagonalModel", true},
    };
    for (const Row& r : rows) {
        std::shared_ptr<LRV_Command> cmd = env->FindCommand(r.keyword, 2);
        ASSERT_NE(cmd, nullptr) << r.keyword;
        EXPECT_STREQ(cmd->GetClassInfo()->name, r.className);
        EXPECT_EQ(cmd->GetClassInfo()->parent, &QD_CMD_ModelEdit::classInfo) << r.keyword;
        EXPECT_TRUE(cmd->IsUndoable()) << r.keyword;
        EXPECT_EQ(cmd->CountsTowardBackup(), r.countsTowardBackup) << r.keyword;
    }
}

TEST(ScaledBlockSize, ClampsBeforeTheConversion)
{
    EXPECT_EQ(ScaledBlockSize(3, 2.0f), 6);
    EXPECT_EQ(ScaledBlockSize(3, 0.5f), 2);
    EXPECT_EQ(ScaledBlockSize(3, 0.1f), 1);
    EXPECT_EQ(ScaledBlockSize(200, 2.0f), 256);
    EXPECT_EQ(ScaledBlockSize(2, 1e11f), 256);
    EXPECT_EQ(ScaledBlockSize(2, std::numeric_limits<float>::infinity()), 256);
    EXPECT_EQ(ScaledBlockSize(2, std::numeric_limits<float>::quiet_NaN()), 1);
}

} // namespace
