/*
 * Runs the console commands xs and xs_load on small models with a GL context and checks the
 * voxels, argument slots and undo history they leave. SetUp writes three tiny shaders into the
 * editor's shader folder; a test then opens a model, sends command lines through Run and reads the
 * result through Base. The loaded program, argument slots, pass count and current colour live in
 * g_editorGlobals, so a load carries over to later plain xs lines, and tests also set those values
 * directly.
 */
#include "voxel_edit_fixture.h"

#include "commands/voxel/voxel_shader_commands.h"
#include "render/model_gl_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The shader commands with GL: an environment whose model renderer runs the
// passes, a shader folder of the test's own shaders, and the shipped ones.
class XsCommandGL : public ModelRendererGL {
protected:
    void SetUp() override
    {
        ModelRendererGL::SetUp();
        env->InstallHistoryCallbacks();
        RegisterConsoleCommands(*env, {kVoxelShaderCommands});
        // The folder has to exist before the Write calls below put files in it.
        std::filesystem::create_directories(g_editorGlobals.m_xsShaderFolder);
        // One voxel more along +x per pass, in the current colour.
        Write("grow.txt", "float map( vec3 v ) {\n"
                          "  float c = voxel( v );\n"
                          "  if ( c > 0.0 ) return c;\n"
                          "  return voxel( v - vec3( 1.0, 0.0, 0.0 ) ) > 0.0 ? iColorIndex : 0.0;\n"
                          "}\n");
        Write("args.txt", "// xs_begin\n"
                          "// arg : { var : 'a'  range : '0 10'  value : '7'  precision : '0' }\n"
                          "// arg : { var : 'b'  range : '0 10'  value : '5'  precision : '0' }\n"
                          "// arg : { var : 'c'  range : '0 2'  value : '1'  precision : '0' }\n"
                          "// xs_end\n"
                          "float map( vec3 v ) { return a + 10.0 * b + 100.0 * c; }\n");
        Write("copy.txt", "float map( vec3 v ) { return voxel( v ); }\n");
    }
    void TearDown() override
    {
        // The suite's context is current since SetUp.
        if (g_editorGlobals.m_xsProgram)
            GLEntryTable::glDeleteProgram(g_editorGlobals.m_xsProgram);
        // The globals outlive the fixture, so a deleted program's name must not stay behind for
        // the next test.
        g_editorGlobals.m_xsProgram = 0;
        ModelRendererGL::TearDown();
    }

    void Write(const std::string& name, const std::string& text)
    {
        // Folder and name are joined without a separator, so m_xsShaderFolder has to end in one.
        WriteFileBytes(g_editorGlobals.m_xsShaderFolder + name, text);
    }
    bool Run(const std::string& line) { return env->RunCommandText(line, ""); }
    const QD_Volume& Base() { return Editor().m_base; }
    // The program folder's shaders in the source tree.
    static std::string ShippedFolder()
    {
        const std::string data = QD_TEST_DATA_DIR;
        // Cuts at the last "/tests/": a data path of /src/tests/data gives /src/app/shader/.
        return data.substr(0, data.rfind("/tests/")) + "/app/shader/";
    }
};

TEST_F(XsCommandGL, EachShippedShaderLoadsWithItsDeclaredArguments)
{
    struct Case {
        const char* file;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"sphere.txt", {"radius", "shell"}},
        {"terrain.txt", {"height", "waves", "rough", "seed"}},
        {"grow.txt", {"reach"}},
        {"copy.txt", {}},
    };
    OpenModelIn(*env, LRV_Vec3i(12, 12, 12), {{6, 6, 6, 3}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(Run("xs_load [[" + ShippedFolder() + c.file + "]]"));
        ASSERT_NE(g_editorGlobals.m_xsProgram, 0u);
        // Slots past the declared names must read -1 even after a shader with more arguments:
        // grow.txt follows terrain.txt, so slots 1 to 3 have to be emptied again.
        for (int i = 0; i < kXsArgSlots; ++i) {
            const QD_XsArg& slot = g_editorGlobals.m_xsArgs[i];
            if (i < int(c.names.size())) {
                EXPECT_EQ(slot.index, i);
                EXPECT_EQ(slot.name, c.names[size_t(i)]);
                EXPECT_FALSE(slot.text.empty());
            } else {
                EXPECT_EQ(slot.index, -1);
            }
        }
        // Each runs over the model.
        Run("xs");
    }
    // The sphere with its defaults fills a ball of the current colour.
    g_editorGlobals.m_colorIndex = 9;
    ASSERT_TRUE(Run("xs_load [[" + ShippedFolder() + "sphere.txt]]"));
    ASSERT_TRUE(Run("xs"));
    EXPECT_EQ(Base().At(6, 6, 6), 9);
    EXPECT_EQ(Base().At(0, 0, 0), 0);
    EXPECT_EQ(Base().At(11, 6, 6), 9);
}

TEST_F(XsCommandGL, ACopyUnderAReversedPaletteOrderChangesNothing)
{
    OpenModelIn(*env, LRV_Vec3i(6, 6, 6), {{0, 0, 0, 1}, {1, 2, 3, 2}, {5, 5, 5, 200}});
    QD_Palette& palette = *env->m_document.m_scene->palette;
    // Swaps 1 with 255, 2 with 254 and so on; 0 stays out because it marks an empty cell. Colour
    // 200 is paired with 56, so a mapping applied in one direction only would show up as a changed
    // voxel.
    for (int i = 1; i < 256; ++i)
        palette.indexMap[size_t(i)] = uint8_t(256 - i);
    palette.ValidateMap();
    const std::vector<Voxel> before = VoxelsOf(Base());
    EXPECT_FALSE(Run("xs copy")); // no change, no history entry
    EXPECT_EQ(VoxelsOf(Base()), before);
    EXPECT_EQ(env->m_history.undo.size(), 0u);
}

TEST_F(XsCommandGL, NumbersFillTheFirstArgumentsRoundedAndClamped)
{
    OpenModelIn(*env, LRV_Vec3i(2, 2, 2), {});
    struct Case {
        const char* line;
        int value;
    };
    const Case cases[] = {
        {"xs args", 7 + 50 + 100},
        {"xs args 1 2", 1 + 20 + 100},
        {"xs args 1.7 20", 1 + 100 + 100},
        {"xs args -4 0 2 99 99", 0 + 0 + 200},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Run(c.line)) << c.line;
        EXPECT_EQ(Base().At(1, 1, 1), c.value) << c.line;
        Run("xs -n 1 args 0 0 0"); // back to empty
    }
}

TEST_F(XsCommandGL, PassCountsAreBoundedAndZeroRunsNone)
{
    OpenModelIn(*env, LRV_Vec3i(100, 1, 1), {{0, 0, 0, 4}});
    g_editorGlobals.m_colorIndex = 4;
    EXPECT_FALSE(Run("xs -n 0 grow"));
    EXPECT_FALSE(Run("xs -n -3 grow"));
    EXPECT_EQ(CountSet(Base()), 1);
    ASSERT_TRUE(Run("xs -n 3 grow"));
    EXPECT_EQ(CountSet(Base()), 4);
    // At most 64 passes.
    ASSERT_TRUE(Run("xs -n 100 grow"));
    // The volume is 100 cells long, so the row of 68 ends at the pass limit and not at the edge.
    EXPECT_EQ(CountSet(Base()), 4 + 64);
    // One undo takes back all 64 passes, since a run is a single history step.
    env->m_history.Undo();
    EXPECT_EQ(CountSet(Base()), 4);
}

TEST_F(XsCommandGL, PlainXsRunsTheLoadedShaderWithTheSettings)
{
    OpenModelIn(*env, LRV_Vec3i(20, 1, 1), {{0, 0, 0, 4}});
    g_editorGlobals.m_colorIndex = 4;
    ASSERT_TRUE(Run("xs_load [[" + g_editorGlobals.m_xsShaderFolder + "grow.txt]]"));
    EXPECT_EQ(g_editorGlobals.m_xsIter, 1);
    g_editorGlobals.m_xsIter = 5;
    ASSERT_TRUE(Run("xs"));
    // The first voxel plus one for each of the five passes.
    EXPECT_EQ(CountSet(Base()), 6);

    ASSERT_TRUE(Run("xs_load [[" + g_editorGlobals.m_xsShaderFolder + "args.txt]]"));
    g_editorGlobals.m_xsArgs[1].value = 3;
    ASSERT_TRUE(Run("xs"));
    // Only b was changed, so a and c still hold their defaults. This shader ignores position and
    // existing voxels, so the pass count doesn't matter here.
    EXPECT_EQ(Base().At(19, 0, 0), 7 + 30 + 100);
}

TEST_F(XsCommandGL, TheSelectionIsTheOnlyLayerChangedWhenItHoldsVoxels)
{
    OpenModelIn(*env, LRV_Vec3i(4, 4, 4), {{0, 0, 0, 2}, {3, 3, 3, 2}});
    QD_Volume mask(LRV_Vec3i(4, 4, 4));
    mask.Set(LRV_Vec3i(3, 3, 3), 255);
    Editor().SelectVoxels(mask);
    ASSERT_TRUE(Run("xs args 1 1 0"));
    // Selecting took (3, 3, 3) out of the base, and the run left the remaining base voxel alone.
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{0, 0, 0, 2}}));
    // The shader gives 1 + 10 + 0 = 11 everywhere, so the selection layer fills all 4 x 4 x 4
    // cells, not just the one selected.
    EXPECT_EQ(CountSet(Editor().m_selection), 64);
    EXPECT_EQ(Editor().m_selection.At(1, 2, 3), 11);
}

} // namespace
