/*
 * Checks how shader console lines are parsed, refused, loaded and shown in a panel when no GL
 * context exists. One fixture adds the shader commands to the voxel edit session and can either
 * parse arguments on a bare command object or run whole lines through the console. A second
 * fixture builds on it with a small window tree, so that a load can be followed into the panel's
 * rows. Loading leaves its path and argument slots in g_editorGlobals, which the session replaces
 * before and after each test, so nothing carries over between tests.
 */
#include "voxel_edit_fixture.h"

#include "commands/voxel/voxel_shader_commands.h"
#include "test_files.h"
#include "ui/label.h"
#include "ui/resizer.h"
#include "ui/text_field.h"
#include "ui/window.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The shader commands without a GL context: arguments, errors, headers and
// the panel. Running a shader needs GL (see the render tests).
class VoxelShaderCommandTest : public VoxelEditTest {
protected:
    // The base constructor has already made env and pointed g_editorGlobals at the test folder, so
    // the shader folder is known here. These commands join the families registered there.
    VoxelShaderCommandTest()
    {
        RegisterConsoleCommands(*env, {kVoxelShaderCommands});
        std::filesystem::create_directories(g_editorGlobals.m_xsShaderFolder);
    }

    std::string WriteShader(const std::string& name, const std::string& text)
    {
        // The folder and name are joined with nothing between them, so the folder string has to
        // bring its own trailing separator.
        const std::string path = g_editorGlobals.m_xsShaderFolder + name;
        WriteFileBytes(path, text);
        return path;
    }

    std::shared_ptr<QD_CMD_VoxelShader> Parsed(const char* args, bool expectAccepted = true)
    {
        // Goes around the console, so a test can look at the parsed fields and at m_refusal. The
        // check is an EXPECT, so the command is returned after a refusal too. It borrows env and
        // must not outlive the fixture.
        auto cmd = std::make_shared<QD_CMD_VoxelShader>();
        cmd->m_env = env.get();
        EXPECT_EQ(cmd->ParseArgs(args), expectAccepted) << args;
        return cmd;
    }
};

TEST_F(VoxelShaderCommandTest, OptionsNameAndNumbers)
{
    auto plain = Parsed("  ");
    EXPECT_TRUE(plain->m_useLoaded);

    // The first word after the options is the shader's name, and what follows it are arguments.
    // That is why -3 is read here as a number and not as an option.
    auto c = Parsed("-cur -n 7 ring.txt 1 2.5 -3");
    EXPECT_FALSE(c->m_useLoaded);
    EXPECT_FALSE(c->m_prevOption);
    EXPECT_EQ(c->m_iterations, 7);
    // The extension is always appended.
    EXPECT_EQ(c->m_path, g_editorGlobals.m_xsShaderFolder + "ring.txt.txt");
    // Stops the test on a wrong count, because the lines below read m_args by index.
    ASSERT_EQ(c->m_argCount, 3);
    EXPECT_FLOAT_EQ(c->m_args[1], 2.5f);
    EXPECT_FLOAT_EQ(c->m_args[2], -3.0f);

    EXPECT_EQ(Parsed("-n 3 'my shader'")->m_iterations, 3);
    EXPECT_EQ(Parsed("-n 3 'my shader'")->m_path, g_editorGlobals.m_xsShaderFolder + "my shader.txt");
    // A count beyond 64 passes is kept to 64; below 1 there is nothing to run.
    EXPECT_EQ(Parsed("-n 2000000000 sphere")->m_iterations, QD_CMD_VoxelShader::kMaxIterations);
    EXPECT_EQ(Parsed("-n -3 sphere", false)->m_refusal, "iterations -3 is below 1");
    // 4294967297 is 2^32 + 1 and would wrap to 1, a valid count, if it were narrowed first. The
    // refusal shows that the range is checked before the conversion.
    EXPECT_EQ(Parsed("-n 4294967297 sphere", false)->m_refusal,
              "iterations 4294967297 does not fit in a 32-bit integer");

    // Sixteen arguments at most; a word among them is no argument.
    std::string numbers;
    // Builds " 0 1 2" up to " 15", so the number 16 added below is the seventeenth argument.
    for (int i = 0; i < 16; ++i)
        numbers.append(" ").append(std::to_string(i));
    EXPECT_EQ(Parsed(("sphere" + numbers).c_str())->m_argCount, 16);
    EXPECT_EQ(Parsed(("sphere" + numbers + " 16").c_str(), false)->m_refusal, "'16' left over");
    // Arguments are counted from 1 after the name, so x is argument 2.
    EXPECT_EQ(Parsed("sphere 1 x 3", false)->m_refusal, "argument 2 must be a number, not 'x'");
}

TEST_F(VoxelShaderCommandTest, BadOptionsPrintTheirErrorsAndRunNothing)
{
    struct Case {
        const char* line;
        const char* output;
    };
    const Case cases[] = {
        {"xs -x foo", "[Error] XS : invalid option : x\n"},
        {"xs -n foo", "[Error] XS : invalid numIterations\n"},
        {"xs -n", "[Error] XS : invalid numIterations\n"},
        {"xs - 5 foo", "[Error] xs : option must be a word, not '5'\n"},
        {"xs 5", "[Error] xs : shader must be a word, not '5'\n"},
        {"xs -prev", "[Error] xs : shader is missing\n"},
    };
    OpenModel(LRV_Vec3i(4, 4, 4), {{1, 1, 1, 3}});
    for (const Case& c : cases) {
        // GoogleTest allows one stdout capture at a time, so each line's capture is fetched before
        // the next one starts.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(RunLine(c.line)) << c.line;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.line;
    }
    EXPECT_EQ(UndoCount(), 0u);
}

TEST_F(VoxelShaderCommandTest, NothingRunsWithoutAProgram)
{
    OpenModel(LRV_Vec3i(4, 4, 4), {{1, 1, 1, 3}});
    // No shared program: no change (not an edit of undefined voxels).
    ASSERT_EQ(g_editorGlobals.m_xsProgram, 0u);
    EXPECT_FALSE(RunLine("xs"));
    // A named shader that is not there.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(RunLine("xs nosuch"));
    const std::string nosuch = g_editorGlobals.m_xsShaderFolder + "nosuch.txt";
    // Two messages are expected in this order: the file read reports its cause, then the command
    // reports the shader that failed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] cannot read " + nosuch +
                                                          ": No such file or directory\n"
                                                          "[Error] failed to load shader : " +
                                                          nosuch + "\n");
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_EQ(VoxelsOf(Base()), (std::vector<Voxel>{{1, 1, 1, 3}}));
}

TEST_F(VoxelShaderCommandTest, LoadKeepsThePathReadsTheHeaderAndResetsTheSlots)
{
    const std::string path = WriteShader("two.txt", "// xs_begin\n"
                                                    "// arg : { var : 'a'  name : 'First'  value : '0.25'  decimal : '2' }\n"
                                                    "// arg : { var : 'b'  name : 'Second'  range : '2 8'  step : '2' }\n"
                                                    "// xs_end\n"
                                                    "float map( vec3 v ) { return voxel( v ) * a * b; }\n");
    // The header below declares two arguments, so slot 5 lies outside them and returns to -1 only
    // if the load clears the unused slots as well.
    g_editorGlobals.m_xsArgs[5].index = 5; // left from an earlier shader
    testing::internal::CaptureStdout();
    // Without GL the header is read but nothing compiles.
    EXPECT_FALSE(RunLine("xs_load [[" + path + "]]"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] failed to compile shader : " + path + "\n");
    // The path and the slots are set even though the compile failed and the line returned false.
    EXPECT_EQ(g_editorGlobals.m_xsPath, path);
    EXPECT_EQ(g_editorGlobals.m_xsArgs[0].text, "First");
    EXPECT_FLOAT_EQ(g_editorGlobals.m_xsArgs[0].value, 0.25f);
    // The second argument declares no value and starts at 2, the low end of its range 2 to 8.
    EXPECT_FLOAT_EQ(g_editorGlobals.m_xsArgs[1].value, 2.0f);
    EXPECT_EQ(g_editorGlobals.m_xsArgs[5].index, -1);

    // No path, or text that is no quoted path, keeps the path.
    for (const char* line : {"xs_load", "xs_load 5", "xs_load name", "xs_load ''"}) {
        testing::internal::CaptureStdout();
        // The result is ignored, since only the kept path matters here, and the output is captured
        // just to keep it out of the test log.
        RunLine(line);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_editorGlobals.m_xsPath, path) << line;
    }

    testing::internal::CaptureStdout();
    EXPECT_FALSE(RunLine("xs_load 'missing.txt'"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] cannot read missing.txt: No such file or directory\n"
                                                      "[Error] failed to load shader : missing.txt\n");
    // A file that cannot be read still empties the slots, including the two filled from two.txt
    // above.
    for (const QD_XsArg& slot : g_editorGlobals.m_xsArgs)
        EXPECT_EQ(slot.index, -1);
    EXPECT_FALSE(QD_CMD_XS_Load().IsUndoable());
    EXPECT_TRUE(QD_CMD_VoxelShader().IsUndoable());
    EXPECT_TRUE(QD_CMD_VoxelShader().CountsTowardBackup());
}

// The "xs" panel as the layout has it: rows of a label, a number field and a
// drag handle, all hidden; "file_xs" beside it.
class VoxelShaderPanelTest : public VoxelShaderCommandTest {
protected:
    VoxelShaderPanelTest()
    {
        window = std::make_shared<UI_OrvWindow>();
        // The window holds a plain pointer to env, which the destructor has to clear.
        window->content = env.get();
        auto root = std::make_shared<UI_View>();
        auto files = std::make_shared<UI_View>();
        files->name = "file_xs";
        root->AddChild(files);
        auto panel = std::make_shared<UI_View>();
        panel->name = "xs";
        for (int i = 0; i < 16; ++i) {
            auto row = std::make_shared<UI_View>();
            // The order of the children matters: the tests read the label as child 0, the number
            // field as 1 and the drag handle as 2.
            row->AddChild(std::make_shared<UI_Label>());
            row->AddChild(std::make_shared<UI_TextField>());
            row->AddChild(std::make_shared<UI_Resizer>());
            row->SetHidden(true);
            panel->AddChild(row);
        }
        root->AddChild(panel);
        window->SetRoot(root);
        env->m_window = window;
    }
    ~VoxelShaderPanelTest() override
    {
        // Runs before the base destructor frees env, so the window is not left pointing at a dead
        // environment.
        window->content = nullptr;
        env->m_window.reset();
    }

    // The pointer belongs to the window's tree. The index must be 0 to 15, as nothing checks it.
    UI_View* Row(int i) { return UI_View::FindView(window->GetRoot(), "xs", &UI_View::classInfo)->children[size_t(i)].get(); }
    static std::string Attr(UI_View* v, const char* name)
    {
        auto it = v->attributes.find(name);
        // A missing attribute gets a visible marker, so a failed comparison tells it apart from an
        // empty one.
        return it == v->attributes.end() ? "<unset>" : it->second;
    }

    std::shared_ptr<UI_OrvWindow> window;
};

TEST_F(VoxelShaderPanelTest, OnlyTheDeclaredRowsShowWithTheirSettings)
{
    const std::string path = WriteShader("panel.txt", "// xs_begin\n"
                                                      "// arg : { var : 'r'  name : 'Radius'  range : '0 2'  value : '1.5'  step : '0.25'  decimal : '2' }\n"
                                                      "// arg : { var : 'n'  name : 'Count'  range : '1 9'  value : '3'  step : '1'  precision : '0' }\n"
                                                      "// xs_end\n"
                                                      "float map( vec3 v ) { return 0.0; }\n");
    // The iteration count and the visible row 5 are stale state on purpose: the load must set the
    // count back to 1 and hide the row again.
    g_editorGlobals.m_xsIter = 12;
    Row(5)->SetHidden(false);
    testing::internal::CaptureStdout();
    RunLine("xs_load [[" + path + "]]");
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(Row(0)->hidden);
    EXPECT_FALSE(Row(1)->hidden);
    for (int i = 2; i < 16; ++i)
        EXPECT_TRUE(Row(i)->hidden) << i;
    EXPECT_EQ(Attr(Row(0)->children[0].get(), "text"), "Radius");
    // Two decimals give the format "f.2", while the precision of 0 in the second argument gives
    // the integer format "i".
    EXPECT_EQ(Attr(Row(0)->children[1].get(), "format"), "f.2");
    EXPECT_EQ(Attr(Row(0)->children[1].get(), "value"), "1.500000");
    EXPECT_EQ(Attr(Row(0)->children[2].get(), "range"), "0.000000 2.000000");
    EXPECT_EQ(Attr(Row(0)->children[2].get(), "step"), "0.250000");
    EXPECT_EQ(Attr(Row(1)->children[1].get(), "format"), "i");
    EXPECT_EQ(Attr(UI_View::FindView(window->GetRoot(), "file_xs", &UI_View::classInfo), "selected"), path);
    EXPECT_EQ(g_editorGlobals.m_xsIter, 1);
    EXPECT_TRUE(Editor().m_previewChanged.dirty);
}

} // namespace
