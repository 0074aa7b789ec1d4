// Model sizes: the size event, voxels kept in place under a turned node,
// models shared outside the selection, keyframes of the moved nodes.

#include "scene_command_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

class NodeSizeTest : public SceneCommandTest {};

// The world cells of a shape node's voxels with their colours.
std::set<std::tuple<int, int, int, int>> WorldCells(const QD_Transform& world, const QD_ShapeModel& model)
{
    std::set<std::tuple<int, int, int, int>> cells;
    for (uint32_t v : model.voxels) {
        const QD_IntBox cell(LRV_Vec3i(VoxelX(v) - model.size[0] / 2, VoxelY(v) - model.size[1] / 2,
                                       VoxelZ(v) - model.size[2] / 2),
                             LRV_Vec3i(VoxelX(v) - model.size[0] / 2 + 1, VoxelY(v) - model.size[1] / 2 + 1,
                                       VoxelZ(v) - model.size[2] / 2 + 1));
        const QD_IntBox placed = QD_IntBox::Transformed(world, cell);
        cells.emplace(placed.min[0], placed.min[1], placed.min[2], VoxelColour(v));
    }
    return cells;
}

std::shared_ptr<QD_ShapeModel> Striped(LRV_Vec3i size)
{
    auto m = std::make_shared<QD_ShapeModel>(size);
    for (int z = 0; z < size[2]; ++z)
        for (int y = 0; y < size[1]; ++y)
            for (int x = 0; x < size[0]; ++x)
                m->voxels.Push(PackVoxel(x, y, z, 1 + (x + 3 * y + 7 * z) % 200));
    return m;
}

TEST_F(NodeSizeTest, TheCurrentSizeIsRefusedAfterTheSizeEvent)
{
    auto m = MakeShape(Striped(LRV_Vec3i(6, 8, 10)));
    Open(MakeScene({m, MakeShape(FilledCube(2, 1), Translate(40, 0, 0))}));
    Doc().SetPath({Doc().m_path[0], m});
    ASSERT_TRUE(Doc().IsShapeOpen());
    EventLog log;
    EXPECT_FALSE(Run("size 6 8 10"));
    EXPECT_EQ(log.Count(QD_EventKind::Model, QD_ModelChange::Size), 1);
    for (const char* line : {"size", "size x", "size 4 y"})
        EXPECT_FALSE(Run(line)) << line;
    EXPECT_EQ(UndoCount(), 0u);
}

// Under a turned node the kept voxels stay on their world cells, at the
// current frame and at every key (a shape without keys shows the resized
// model at all frames); undo brings keys and model back.
TEST_F(NodeSizeTest, ResizedVoxelsKeepTheirWorldCells)
{
    QD_Transform turned = QuarterTurnZ();
    turned.t[0] = 5;
    turned.t[2] = 8;
    auto m = MakeShape(Striped(LRV_Vec3i(6, 8, 10)), turned);
    QD_Transform later = turned;
    later.t[1] = 30;
    m->frames = {QD_XformKey{0, QD_PackedTransform::FromTransform(turned)},
                 QD_XformKey{10, QD_PackedTransform::FromTransform(later)}};
    Open(MakeScene({m}));
    ASSERT_TRUE(Doc().IsShapeOpen()); // the only shape opens
    const auto before = WorldCells(TransformOf(m), *ShapeOf(m).model);
    const auto beforeLater = WorldCells(later, *ShapeOf(m).model);
    const std::shared_ptr<QD_ShapeModel> old = ShapeOf(m).model;

    ASSERT_TRUE(Run("size 3 5 4"));
    const QD_ShapeModel& now = *ShapeOf(m).model;
    EXPECT_EQ(now.size[2], 4); // the edit volume is turned; z stays z
    EXPECT_GT(now.voxels.Count(), 0);
    for (const auto& c : WorldCells(TransformOf(m), now))
        EXPECT_TRUE(before.count(c));
    ASSERT_EQ(m->frames.size(), 2u);
    for (const auto& c : WorldCells(QD_PackedTransform::ToTransform(m->frames[1].transform), now))
        EXPECT_TRUE(beforeLater.count(c));

    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(ShapeOf(m).model, old);
    EXPECT_EQ(TransformOf(m), turned);
    EXPECT_EQ(QD_PackedTransform::ToTransform(m->frames[1].transform), later);
}

// A shape with keyframes: the node moves for the resized model, and every
// other key's model moves the other way inside its own cells, so that no
// frame jumps; all their voxels are kept. Undo brings the keys back.
TEST_F(NodeSizeTest, KeyedShapesKeepEveryFrameInPlace)
{
    struct Row {
        const char* name;
        bool open; // with the model open, else in the group with the node selected
        const char* line;
    } rows[] = {
        {"size", true, "size 4 6 4"},
        {"shrink with the model open", true, "shrink"},
        {"shrink in the group", false, "shrink"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Frame 0: voxels in the middle of 6 x 8 x 10 only; frame 10: the
        // whole box; frame 20: a model of another size.
        auto middle = std::make_shared<QD_ShapeModel>(LRV_Vec3i(6, 8, 10));
        for (int z = 3; z <= 8; ++z)
            for (int y = 2; y <= 6; ++y)
                for (int x = 1; x <= 4; ++x)
                    middle->voxels.Push(PackVoxel(x, y, z, 1 + (x + 3 * y + 7 * z) % 200));
        const std::shared_ptr<QD_ShapeModel> keyed[3] = {middle, Striped(LRV_Vec3i(6, 8, 10)),
                                                         Striped(LRV_Vec3i(3, 9, 5))};
        QD_Transform turned = QuarterTurnZ();
        turned.t[0] = 5;
        turned.t[2] = 8;
        auto shape = std::make_shared<QD_ShapeNode>(middle);
        shape->frames = {QD_ShapeKey{0, keyed[0]}, QD_ShapeKey{10, keyed[1]}, QD_ShapeKey{20, keyed[2]}};
        auto m = MakeXformNode(turned, shape);
        Open(MakeScene({m, MakeShape(FilledCube(2, 1), Translate(40, 0, 0))}));
        if (row.open)
            Doc().SetPath({Doc().m_path[0], m});
        else
            Select({0});
        ASSERT_EQ(Doc().IsShapeOpen(), row.open);

        ASSERT_TRUE(Run(row.line));
        const std::shared_ptr<QD_ShapeModel> resized = shape->model;
        EXPECT_NE(resized, middle);
        EXPECT_FALSE(Doc().HasUnrecordedFrames()); // the current key holds the new model
        for (int k : {1, 2}) {
            SCOPED_TRACE(k);
            ASSERT_TRUE(env->ChangeFrame(10 * k));
            EXPECT_EQ(WorldCells(TransformOf(m), *shape->model), WorldCells(turned, *keyed[k]));
        }
        ASSERT_TRUE(env->ChangeFrame(0));
        EXPECT_EQ(shape->model, resized);

        ASSERT_TRUE(env->m_history.Undo());
        EXPECT_EQ(shape->model, middle);
        EXPECT_EQ(TransformOf(m), turned);
        ASSERT_TRUE(env->ChangeFrame(10));
        EXPECT_EQ(shape->model, keyed[1]);
        EXPECT_EQ(TransformOf(m), turned);
        ASSERT_TRUE(env->ChangeFrame(0));
        ASSERT_TRUE(env->m_history.Redo());
        EXPECT_EQ(shape->model, resized);
    }
}

// A model shared with a shape outside the selection stays whole for it; a
// shape with keys of its own moves its node's current place only.
TEST_F(NodeSizeTest, ShrinkCropsCopiesOfSharedModels)
{
    auto corner = std::make_shared<QD_ShapeModel>(LRV_Vec3i(10, 10, 10));
    corner->voxels.Push(PackVoxel(0, 0, 0, 1));
    corner->voxels.Push(PackVoxel(1, 1, 1, 2));
    auto inside = MakeShape(corner);
    auto outside = MakeShape(corner, Translate(50, 0, 0));
    auto keyedShape = std::make_shared<QD_ShapeNode>(corner);
    keyedShape->frames = {QD_ShapeKey{0, corner}, QD_ShapeKey{5, FilledCube(10, 3)}};
    auto animated = MakeXformNode(Translate(-50, 0, 0), keyedShape);
    animated->frames = {QD_XformKey{0, QD_PackedTransform::FromTransform(Translate(-50, 0, 0))},
                        QD_XformKey{5, QD_PackedTransform::FromTransform(Translate(-50, 9, 0))}};
    Open(MakeScene({inside, outside, animated}));
    Select({0, 2});
    ASSERT_TRUE(Run("shrink"));
    EXPECT_EQ(ShapeOf(inside).model, keyedShape->model); // one crop per model
    EXPECT_EQ(ShapeOf(inside).model->size, LRV_Vec3i(2, 2, 2));
    EXPECT_EQ(ShapeOf(outside).model, corner);
    EXPECT_EQ(TranslationOf(outside), LRV_Vec3i(50, 0, 0));
    EXPECT_EQ(TranslationOf(inside), LRV_Vec3i(-4, -4, -4));
    EXPECT_EQ(TranslationOf(animated), LRV_Vec3i(-54, -4, -4));
    EXPECT_EQ(animated->frames[1].transform.t[0], -50); // frame 5 shows another model
    EXPECT_FALSE(Run("shrink"));

    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(ShapeOf(inside).model, corner);
    EXPECT_EQ(TranslationOf(animated), LRV_Vec3i(-50, 0, 0));
    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_EQ(TranslationOf(inside), LRV_Vec3i(-4, -4, -4));
}

} // namespace
