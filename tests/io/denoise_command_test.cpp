// "denoise" without GL: the bind table on the tracer's denoiser flag word,
// the forms that fail before any picture is read, and the running render
// action's active flag around a failed "exec" and a "close".

#include "io/io_commands.h"

#include "editor/console_table.h"
#include "editor/editor_fixture.h"
#include "render/path_tracer.h"
#include "render/ra_preview.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class DenoiseCommandTest : public EditorTest {
protected:
    DenoiseCommandTest()
    {
        g_editorGlobals.m_pluginFolder = std::filesystem::path(QD_DENOISER_PATH).parent_path().string() + "/";
        tracer = std::make_shared<QD_PathTracer>();
        env->m_pathTracer = tracer;
        action = std::make_shared<QD_RA_Preview>();
        env->m_task = action;
        RegisterConsoleCommands(*env, {kIoCommands});
    }

    bool Run(const std::string& line) { return env->RunCommandText(line, ""); }

    std::shared_ptr<QD_PathTracer> tracer;
    std::shared_ptr<QD_RA_Preview> action;
};

TEST_F(DenoiseCommandTest, BindSetsAndClearsTheLowTwoBits)
{
    struct Row {
        const char* line;
        bool ok;
        int flags; // the word afterwards
    };
    const Row rows[] = {
        {"denoise bind 1 0", true, ~2},
        {"denoise bind 0 0", true, ~3},
        {"denoise bind 5 1", true, ~3},
        {"denoise bind -1 0", true, ~3},
        {"denoise bind 1 7", true, ~1},
        {"denoise bind 1", false, ~1},
        {"denoise bind", false, ~1},
        {"denoise bind 0 1", true, -1},
        {"denoise Bind 0 0", false, -1},
        {"denoise filter", false, -1},
        {"denoise", false, -1},
    };
    ASSERT_EQ(tracer->m_denoiseFlags, -1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(Run(r.line), r.ok);
        EXPECT_EQ(tracer->m_denoiseFlags, r.flags);
    }
}

TEST_F(DenoiseCommandTest, AFailedExecLeavesTheActionRunningAndCloseRestartsIt)
{
    struct Row {
        const char* line;
        const char* said; // a line of the output, or "" for none
    };
    const Row rows[] = {
        {"denoise exec", "[Error] denoise : file name is missing\n"},
        {"denoise exec 'a/intel_oidn'", "[Error] denoise : not a file name of the plug-in folder : a/intel_oidn\n"},
        {"denoise exec '..'", "[Error] denoise : not a file name of the plug-in folder : ..\n"},
        {"denoise exec 'a\\\\b'", "[Error] denoise : not a file name of the plug-in folder : a\\b\n"},
        // There is no traced picture to give a library.
        {"denoise exec intel_oidn", "[Error] denoise : there is no traced picture\n"},
        {"denoise save", "[Error] denoise : there is no denoised picture (denoise exec)\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Run(r.line));
        const std::string said = testing::internal::GetCapturedStdout();
        if (*r.said) {
            EXPECT_NE(said.find(r.said), std::string::npos) << said;
        }
        EXPECT_TRUE(action->m_active);
        EXPECT_EQ(tracer->m_filter.texture.id, 0u);
    }
    action->m_active = false; // as a successful exec leaves it
    EXPECT_TRUE(Run("denoise close"));
    EXPECT_TRUE(action->m_active);
}

} // namespace
