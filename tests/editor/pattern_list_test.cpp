/*
 * Checks how a pattern list takes models in, which node it makes current and what it announces.
 * The fixture joins an event log to a list, so a test can act on the list, count the Pattern
 * events and read the list's own dirty flag, which Update resets between steps. The first test
 * looks instead at the list that a new environment brings along.
 */
#include "editor/pattern_list.h"

#include "editor_fixture.h"

#include <gtest/gtest.h>

namespace {

class PatternListTest : public testing::Test {
protected:
    EventLog log;
    QD_PatternList list;
};

TEST(PatternListSeed, TheEnvironmentStartsWithOneBlockOfColour79)
{
    QD_Env env;
    ASSERT_TRUE(env.m_patterns);
    ASSERT_EQ(env.m_patterns->m_nodes.size(), 1u);
    EXPECT_EQ(env.m_patterns->m_index, 0);
    ASSERT_TRUE(env.m_patterns->m_current);
    const QD_ShapeModel& m = *env.m_patterns->m_current->model;
    EXPECT_EQ(m.size, LRV_Vec3i(3, 3, 3));
    ASSERT_EQ(m.voxels.Count(), 27);
    for (uint32_t v : m.voxels)
        EXPECT_EQ(VoxelColour(v), 79);
}

TEST_F(PatternListTest, ModelsAreTrimmedToTheirVoxels)
{
    QD_Model m(LRV_Vec3i(10, 10, 10));
    for (int z = 5; z <= 7; ++z)
        for (int y = 5; y <= 7; ++y)
            m.voxels.Push(PackVoxel(5, y, z, 3));
    // The slab fills only x 5, with y and z from 5 to 7. This voxel at x 7 stretches the bounds to
    // three cells in x too, although x 6 is empty.
    m.voxels.Push(PackVoxel(7, 5, 5, 4));
    list.AddModel(m);
    EXPECT_EQ(m.voxels.Count(), 0); // taken over
    ASSERT_EQ(list.m_nodes.size(), 1u);
    const QD_ShapeModel& p = *list.m_current->model;
    EXPECT_EQ(p.size, LRV_Vec3i(3, 3, 3));
    EXPECT_EQ(p.GetBounds(), QD_IntBox(LRV_Vec3i(0, 0, 0), LRV_Vec3i(3, 3, 3)));
    // The node's boxes follow the trimmed model.
    EXPECT_EQ(list.m_current->sizeBox.MaxCorner() - list.m_current->sizeBox.MinCorner(), LRV_Vec3i(3, 3, 3));

    // Several models: each trimmed, the first current.
    auto a = MakeModel(LRV_Vec3i(8, 8, 8), {{2, 2, 2}, {3, 2, 2}});
    // One voxel at z 7 shrinks to a 1, 1, 1 model and moves to z 0. Trimming changes the shared
    // model itself, so a and b show the result.
    auto b = MakeModel(LRV_Vec3i(8, 8, 8), {{0, 0, 7}});
    list.SetModels({a, b});
    ASSERT_EQ(list.m_nodes.size(), 2u);
    EXPECT_EQ(list.m_index, 0);
    EXPECT_EQ(list.m_current->model, a);
    EXPECT_EQ(a->size, LRV_Vec3i(2, 1, 1));
    EXPECT_EQ(b->size, LRV_Vec3i(1, 1, 1));
    EXPECT_EQ(VoxelZ(b->voxels[0]), 0);
}

TEST_F(PatternListTest, ClearKeepsTheCurrentPatternAndEmptyInputClears)
{
    list.Add(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}));
    auto current = list.m_current;
    log.Clear();
    list.Clear();
    EXPECT_EQ(list.m_index, -1);
    EXPECT_TRUE(list.m_nodes.empty());
    // The index is -1 and the nodes are gone, yet the current node stays, so an index of -1 does
    // not mean that m_current is null.
    EXPECT_EQ(list.m_current, current);
    EXPECT_EQ(log.Count(QD_EventKind::Pattern, 0), 1);

    list.Add(MakeModel(LRV_Vec3i(2, 2, 2), {{1, 1, 1}}));
    QD_Model empty(LRV_Vec3i(4, 5, 6));
    list.AddModel(empty);
    EXPECT_TRUE(list.m_nodes.empty());
    EXPECT_EQ(empty.size, LRV_Vec3i(4, 5, 6));
    EXPECT_EQ(empty.voxels.Count(), 0);

    list.Add(MakeModel(LRV_Vec3i(2, 2, 2), {{1, 1, 1}}));
    list.SetModels({});
    EXPECT_TRUE(list.m_nodes.empty());
    list.Add(nullptr);
    EXPECT_TRUE(list.m_nodes.empty());
}

TEST_F(PatternListTest, SelectAnnouncesEvenTheSameIndexAndIgnoresOutOfRange)
{
    list.SetModels({MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}), MakeModel(LRV_Vec3i(2, 2, 2), {{1, 0, 0}})});
    list.m_changed.Update();
    log.Clear();
    list.Select(1);
    EXPECT_EQ(list.m_index, 1);
    EXPECT_EQ(list.m_current, list.m_nodes[1]);
    EXPECT_TRUE(list.m_changed.dirty);
    list.m_changed.Update();
    list.Select(1);
    EXPECT_TRUE(list.m_changed.dirty);
    EXPECT_EQ(log.Count(QD_EventKind::Pattern, 0), 2);

    list.m_changed.Update();
    // Two nodes make 0 and 1 the valid indexes, so 2 is the first one past the end.
    for (int bad : {-1, 2, 100}) {
        list.Select(bad);
        EXPECT_EQ(list.m_index, 1) << bad;
    }
    EXPECT_FALSE(list.m_changed.dirty);
    EXPECT_EQ(log.Count(QD_EventKind::Pattern, 0), 2);
}

TEST_F(PatternListTest, RefillFromNodeReferencesSkipsEmptyOnes)
{
    // One node is already there, so the exact match below shows that the old contents are
    // replaced, not added to.
    list.Add(MakeModel(LRV_Vec3i(2, 2, 2), {{0, 0, 0}}));
    auto a = std::make_shared<QD_ShapeNode>();
    auto b = std::make_shared<QD_ShapeNode>();
    const std::vector<std::shared_ptr<QD_ShapeNode>> refs = {nullptr, a, nullptr, b};
    AssignNonNullRefs(refs.begin(), refs.end(), list.m_nodes);
    EXPECT_EQ(list.m_nodes, (std::vector<std::shared_ptr<QD_ShapeNode>>{a, b}));

    const std::vector<std::shared_ptr<QD_ShapeNode>> none = {nullptr, nullptr};
    AssignNonNullRefs(none.begin(), none.end(), list.m_nodes);
    EXPECT_TRUE(list.m_nodes.empty());
}

} // namespace
