/*
 * Checks how hotkey text becomes key tables and camera keys, and how a key press becomes a command
 * line. Each test writes its text to a temporary file and loads it into the environment's tables
 * and the fixture's key array. Lookups then go either to one table directly or through the mode
 * flags, which choose the context table.
 */
#include "editor/hotkeys.h"

#include "editor/console_table.h"

#include "base/keys.h"
#include "editor_fixture.h"
#include "fake_commands.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace {

// B is bound in three context tables and F1 in both global and model-editor, so a lookup's answer
// shows which table it came from.
const char* const kHotkeyFile = R"(
camera-control : {
    'forward' : W
    'forward' : ( CTRL UP )
    'left' : ( CTRL A )
    'focus' : F
    'nonsense' : G
}
global : {
    'tmark 1' : ( CTRL Z repeat )
    'tmark 2' : F1
}
model-editor : {
    'tmark 3' : F1
    'tmark 4' : B
}
world-editor : {
    'tmark 5' : B
}
renderer : {
    'tmark 6' : B
}
)";

class HotkeyTest : public EditorTest {
protected:
    void Load(const std::string& text)
    {
        const std::string path = TestTempPath("editor_", "hotkey.txt");
        WriteFileBytes(path, text);
        LoadHotkeys(*env, path, keys);
    }
    // Zeroed for each test, as gtest builds a new fixture each time; a second Load in one test
    // writes over what the first left.
    int keys[kCameraKeyCount] = {};
};

TEST_F(HotkeyTest, SectionsAndCameraKeys)
{
    Load(kHotkeyFile);
    EXPECT_EQ(env->m_hotkeys[kHotkeysGlobal].Find(OS_KEY_Z, OS_MOD_CTRL, false), "tmark 1");
    EXPECT_EQ(env->m_hotkeys[kHotkeysGlobal].Find(OS_KEY_Z, OS_MOD_CTRL, true), "tmark 1");
    EXPECT_EQ(env->m_hotkeys[kHotkeysModelEditor].Find(OS_KEY_B, 0, false), "tmark 4");
    EXPECT_EQ(env->m_hotkeys[kHotkeysRenderer].Find(OS_KEY_B, 0, false), "tmark 6");
    // Camera keys keep the bare key code; the binding with CTRL still counts.
    EXPECT_EQ(keys[0], OS_KEY_A);
    EXPECT_EQ(keys[9], OS_KEY_F);
    // Bound twice: the entry with the higher key wins (CTRL UP over W).
    EXPECT_EQ(keys[5], OS_KEY_UP);
    EXPECT_EQ(keys[1], 0);
}

TEST_F(HotkeyTest, MissingFileChangesNothing)
{
    Load(kHotkeyFile);
    const std::string absent = TestTempPath("editor_", "absent.txt");
    LoadHotkeys(*env, absent, keys);
    // Both global entries survive, so a failed open must not empty the tables first.
    EXPECT_EQ(env->m_hotkeys[kHotkeysGlobal].bindings.size(), 2u);
    EXPECT_EQ(keys[0], OS_KEY_A);
}

TEST_F(HotkeyTest, MissingSectionEmptiesItsTable)
{
    Load(kHotkeyFile);
    Load("global : { 'tmark 7' : F2 }");
    EXPECT_TRUE(env->m_hotkeys[kHotkeysModelEditor].bindings.empty());
    EXPECT_EQ(env->m_hotkeys[kHotkeysGlobal].Find(OS_KEY_F2, 0, false), "tmark 7");
    EXPECT_EQ(keys[0], OS_KEY_A); // no camera-control entries: the keys stay
}

TEST_F(HotkeyTest, KeysTurnIntoCommandLines)
{
    Load(kHotkeyFile);
    // The global table wins over the context's.
    g_editorGlobals.m_modelMode = 1;
    EXPECT_EQ(FindHotkeyLine(*env, OS_KEY_F1, 0, false), "tmark 2");
    EXPECT_EQ(FindHotkeyLine(*env, OS_KEY_B, 0, false), "tmark 4");
    g_editorGlobals.m_modelMode = 0;
    EXPECT_EQ(FindHotkeyLine(*env, OS_KEY_B, 0, false), "tmark 5");
    // Model mode is 0 here, yet the answer moves from the world-editor's "tmark 5" to the
    // renderer's "tmark 6".
    g_editorGlobals.m_ptMode = 1;
    EXPECT_EQ(FindHotkeyLine(*env, OS_KEY_B, 0, false), "tmark 6");
    EXPECT_EQ(FindHotkeyLine(*env, OS_KEY_C, 0, false), "");

    // The line runs with an empty prefix, so category 1 commands run too.
    env->m_generalCommands.Register("tmark", NewCommand<FakePlain<9>>, 1);
    // Cleared so that a tag left by an earlier command cannot pass the check.
    FakeCounts::lastTag = 0;
    EXPECT_TRUE(env->RunCommandText(FindHotkeyLine(*env, OS_KEY_B, 0, false), ""));
    EXPECT_EQ(FakeCounts::lastTag, 9);
}

} // namespace
