// Layer visibility modes, names, sorting and colours, as console lines and as
// the layer list and the settings build the commands.

#include "commands/scene/layer_commands.h"
#include "editor/app.h"
#include "scene/layer.h"

#include "scene_command_fixture.h"

#include <gtest/gtest.h>

namespace {

// Runs the layer commands as console lines, and in two tests as command objects filled in by hand,
// then reads the result straight from the scene's layer list. SetUp opens a scene with nodes a and
// b for each test and selects a. The tests also pin down what reaches the undo history: visibility
// changes leave no step, while names, sorting, colours and node moves can be undone.
class LayerTest : public SceneCommandTest {
protected:
    void SetUp() override
    {
        a = Node("a");
        b = Node("b");
        OpenNodes({a, b}, {a});
    }

    // Looks up by position in the list, not by the layer's index field; the two differ once
    // lay_sort has moved layers.
    QD_Layer& L(int i) { return *Doc().m_scene->layers[size_t(i)]; }

    std::string Hidden()
    {
        std::string s;
        for (const auto& l : Doc().m_scene->layers)
            s += l->hidden ? '1' : '0';
        return s;
    }

    std::shared_ptr<QD_XformNode> a, b;
};

// The rows build on each other, each starting from the visibility the row before left, so their
// order matters. Layer 2 is current and hidden at the start, which is why "lay_vis -1 2" clears
// the last 1 and "lay_vis 0 -1" hides all layers but number 2.
TEST_F(LayerTest, Visibility)
{
    Doc().m_layer = Doc().m_scene->layers[2];
    L(2).hidden = 1;
    struct Case {
        const char* line;
        bool ok;
        const char* hidden; // layers 0..15
    };
    const Case cases[] = {
        {"lay_vis 5 0", true, "0010010000000000"},  {"lay_vis 5 0", false, "0010010000000000"},
        {"lay_vis 5 1", true, "0010000000000000"},  {"lay_vis -1 2", true, "0000000000000000"},
        {"lay_vis 99 2", false, "0000000000000000"}, {"lay_vis 0 -1", true, "1101111111111111"},
        {"lay_vis 0 -2", true, "0000000000000000"}, {"lay_vis 0 -2", false, "0000000000000000"},
        {"lay_vis 0 7", false, "0000000000000000"}, {"lay_vis 3", false, "0000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), c.ok);
        EXPECT_EQ(Hidden(), c.hidden);
    }
    // Visibility stays out of the undo history yet still marks the document as modified.
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_TRUE(env->m_history.IsModified());
}

TEST_F(LayerTest, NamesAreCutAndComeBack)
{
    L(3).name = "old";
    ASSERT_TRUE(Run("lay_name 3 \"" + std::string(100, 'n') + "\""));
    EXPECT_EQ(L(3).name, std::string(64, 'n'));
    // These are the 64 letters already kept, so nothing would change and the command fails.
    EXPECT_FALSE(Run("lay_name 3 \"" + std::string(64, 'n') + "\""));
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(L(3).name, "old");
    ASSERT_TRUE(env->m_history.Redo());
    EXPECT_EQ(L(3).name, std::string(64, 'n'));
    EXPECT_FALSE(Run("lay_name"));

    // The setting: the new name for the current layer.
    auto cmd = std::make_shared<QD_CMD_LayerName>();
    cmd->m_name = "  ground ";
    ASSERT_TRUE(ExecuteBuiltCommand(*env, cmd));
    EXPECT_EQ(L(0).name, "ground");
}

TEST_F(LayerTest, SortKeepsEqualNamesInOrderAndIndicesAsTheyWere)
{
    for (int i = 0; i < 16; ++i)
        L(i).name = std::string(i % 2 ? "b" : "a");
    // A copy of the list, to compare against; "after" below refers to the live one.
    const auto before = Doc().m_scene->layers;
    ASSERT_TRUE(Run("lay_sort"));
    const auto& after = Doc().m_scene->layers;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(after[size_t(i)], before[size_t(2 * i)]);
        EXPECT_EQ(after[size_t(8 + i)], before[size_t(2 * i + 1)]);
        // For i = 0, position 8 holds the layer that stood at 1, and its index is still 1.
        EXPECT_EQ(after[size_t(8 + i)]->index, 2 * i + 1);
    }
    EXPECT_FALSE(Run("lay_sort"));
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(Doc().m_scene->layers, before);
}

TEST_F(LayerTest, ColoursMergeAndAlphaIsOpaque)
{
    ASSERT_TRUE(Run("lay_col 1 #102030"));
    EXPECT_EQ(L(1).colour, LRV_RGBA8(16, 32, 48, 255));
    ASSERT_TRUE(Run("lay_col 1 128"));
    EXPECT_EQ(L(1).colour, LRV_RGBA8(128, 128, 128, 255));
    ASSERT_TRUE(Run("lay_col 2 1 2 3"));
    EXPECT_EQ(UndoCount(), 2u); // another layer does not merge
    // The first undo resets layer 2, the second takes back both colours of layer 1 as one step.
    ASSERT_TRUE(env->m_history.Undo());
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(L(1).colour, DefaultLayerColour(1));
    EXPECT_EQ(L(2).colour, DefaultLayerColour(2));

    // The setting: a colour for the current layer.
    auto cmd = std::make_shared<QD_CMD_LayerColor>();
    cmd->m_newColour = LRV_RGBA8(9, 8, 7, 0);
    ASSERT_TRUE(ExecuteBuiltCommand(*env, cmd));
    EXPECT_EQ(L(0).colour, LRV_RGBA8(9, 8, 7, 255));
}

TEST_F(LayerTest, MovingNodesToALayer)
{
    EXPECT_FALSE(Run("lay_sel 0")); // already there
    EXPECT_FALSE(Run("lay_sel -1"));
    // Node a stays selected, so the next command moves both nodes in a single undo step.
    AddToSelection({b});
    ASSERT_TRUE(Run("lay_sel 4"));
    EXPECT_EQ(a->layer->index, 4);
    EXPECT_EQ(b->layer->index, 4);
    ASSERT_TRUE(env->m_history.Undo());
    EXPECT_EQ(a->layer->index, 0);
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_EQ(env->m_history.backupCountdown, 30);
}

} // namespace
