// Grouping and packing: the depth limit and the frames of packed keys.

#include "scene_command_fixture.h"

#include <gtest/gtest.h>

namespace {

using NodeList = QD_SceneDocument::NodeList;

class GroupingTest : public SceneCommandTest {};

TEST_F(GroupingTest, AGroupThatWouldBeTooDeepIsRefused)
{
    // The root and 13 nested groups, the innermost holding a shape.
    std::shared_ptr<QD_XformNode> top = MakeGroup({MakeShape(FilledCube(1, 1))});
    NodeList chain{top};
    for (int i = 0; i < 12; ++i) {
        top = MakeGroup({top});
        chain.insert(chain.begin(), top);
    }
    Open(MakeScene({top}));
    NodeList path{Doc().m_path[0]};
    path.insert(path.end(), chain.begin(), chain.end());
    ASSERT_EQ(path.size(), 14u);
    Doc().SetPath(path);
    Select({0});
    ASSERT_TRUE(Run("ogroup")); // the new group is level 15, its child 16

    path.push_back(OpenGroup().children.front());
    Doc().SetPath(path);
    Select({0});
    EXPECT_FALSE(Run("ogroup"));
    EXPECT_EQ(UndoCount(), 1u);
}

// Frames of packed keys: 0, 1, 2 ... without keys on the first node;
// otherwise each node's first transform key frame, nodes without keys and
// repeated frames dropped by the key-list rules.
TEST_F(GroupingTest, PackedKeysTakeTheFirstTransformKeyFrames)
{
    auto keyed = [](int x, std::vector<int> frames) {
        auto n = MakeShape(FilledCube(2, x % 255 + 1), Translate(x, 0, 0));
        for (int f : frames)
            n->frames.push_back(QD_XformKey{f, QD_PackedTransform::FromTransform(Translate(x, f, 0))});
        return n;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<int>> keys; // per node, in selection order
        std::vector<int> frames;            // of the packed shape keys
        std::vector<int> models;            // the nodes whose models they show
    };
    const Case cases[] = {
        {"no keys", {{}, {}, {}}, {0, 1, 2}, {0, 1, 2}},
        {"keys on the first node", {{4, 9}, {}, {2}}, {2, 4}, {2, 0}},
        {"a repeated frame", {{3}, {3, 8}, {6}}, {3, 6}, {0, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        NodeList nodes;
        for (size_t i = 0; i < k.keys.size(); ++i)
            nodes.push_back(keyed(int(10 * i), k.keys[i]));
        Open(MakeScene(nodes));
        Select({0, 1, 2});
        ASSERT_TRUE(Run("opack"));
        const auto& shape = ShapeOf(OpenGroup().children.front());
        ASSERT_EQ(shape.frames.size(), k.frames.size());
        for (size_t j = 0; j < k.frames.size(); ++j) {
            EXPECT_EQ(shape.frames[j].frame, k.frames[j]);
            EXPECT_EQ(shape.frames[j].model, ShapeOf(nodes[size_t(k.models[j])]).model);
        }
        EXPECT_EQ(shape.model, ShapeOf(nodes[0]).model);
    }
}

TEST_F(GroupingTest, PackingPlacesAtOnePlaceMakesNoTransformKeys)
{
    Open(MakeScene({MakeShape(FilledCube(2, 1), Translate(4, 0, 0)), MakeShape(FilledCube(3, 2), Translate(4, 0, 0))}));
    Select({0, 1});
    ASSERT_TRUE(Run("opack xform"));
    EXPECT_TRUE(OpenGroup().children.front()->frames.empty());
    EXPECT_EQ(ShapeOf(OpenGroup().children.front()).frames.size(), 2u);
    EXPECT_EQ(TranslationOf(OpenGroup().children.front()), LRV_Vec3i(4, 0, 0));

    Select({});
    EXPECT_FALSE(Run("opack"));
    EXPECT_FALSE(Run("oungroup"));
    EXPECT_FALSE(Run("ounpack"));
}

} // namespace
