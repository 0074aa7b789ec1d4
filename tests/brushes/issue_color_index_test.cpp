// Brushes that pick a colour hand over a colour index, which the palette may
// show at another position: the command takes the index as it is.

#include <gtest/gtest.h>

#include "brushes/issue_command.h"
#include "commands/scene/scene_command_fixture.h"
#include "editor/editor_globals.h"
#include "scene/palette.h"
#include "scene/scene.h"

namespace {

class IssueColorIndexTest : public SceneCommandTest {};

TEST_F(IssueColorIndexTest, TakesTheColourIndexNotItsDisplayPosition)
{
    OpenNodes({Node("a")});
    QD_Palette& palette = *Doc().m_scene->palette;
    for (int i = 1; i < 256; ++i)
        palette.indexMap[size_t(i)] = uint8_t(256 - i); // position p shows colour 256 - p
    palette.ValidateMap();

    EXPECT_TRUE(IssueColorIndex(env.get(), 7));
    EXPECT_EQ(g_editorGlobals.m_colorIndex, 7);
    EXPECT_FALSE(IssueColorIndex(env.get(), 0)); // the empty colour is refused
    EXPECT_EQ(g_editorGlobals.m_colorIndex, 7);
}

} // namespace
