// "ibl" with a GL context: which file a quoted path finds (as given, beside
// the open scene, in the light folder), what a loaded light leaves behind
// (its path, pt_ibl_name, a lit environment, also from an 8-bit picture) and
// that a failure leaves all of that as it was.

#include "io/io_commands.h"
#include "io/register_plugins.h"

#include "base/image.h"
#include "base/png.h"
#include "base/scratch_dir.h"
#include "editor/console_table.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "platform/gl_window.h"
#include "render/path_tracer.h"
#include "scene/scene.h"
#include "test_files.h"

#include <filesystem>

namespace {

// A 2 x 1 Radiance picture of flat RGBE pixels: (1, 0.5, 0.25) and (2, 2, 2).
const char kSkyHdr[] = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 2\n\x80\x40\x20\x81\x80\x80\x80\x82";

class IblCommandGL : public GLWindow {
protected:
    void SetUp() override
    {
        GLWindow::SetUp();
        g_editorGlobals = QD_EditorGlobals(dir.Path().string() + "/");
        for (const char* sub : {"vox", "ibl"})
            std::filesystem::create_directory(dir.Path() / sub);
        env = std::make_unique<QD_Env>();
        env->InstallHistoryCallbacks();
        RegisterPlugins(env->m_plugins, env->m_exportPlugins, "");
        tracer = std::make_shared<QD_PathTracer>();
        env->m_pathTracer = tracer;
        RegisterConsoleCommands(*env, {kIoCommands});
        auto scene = std::make_shared<QD_Scene>();
        scene->name = dir.File("vox/castle.vox");
        env->m_document.SetScene(scene);

        dir.Write("vox/sky.hdr", std::string(kSkyHdr, sizeof kSkyHdr - 1));
        dir.Write("ibl/far.hdr", std::string(kSkyHdr, sizeof kSkyHdr - 1));
        dir.Write("vox/bad.hdr", "not a picture");
        LRV_Image grey;
        grey.Reset(2, 2, LRV_IMAGE_RGB8);
        for (int i = 0; i < 12; ++i)
            grey.pixels[i] = 128;
        ASSERT_TRUE(WritePNG(dir.File("vox/light.png").c_str(), grey));
    }
    void TearDown() override
    {
        env.reset();
        tracer.reset();
        g_editorGlobals = QD_EditorGlobals(TestProgramFolder());
    }

    ScratchDir dir;
    std::unique_ptr<QD_Env> env;
    std::shared_ptr<QD_PathTracer> tracer;
};

TEST_F(IblCommandGL, QuotedPathsAreFoundAndFailuresKeepTheLight)
{
    struct Row {
        const char* line;
        bool ok;
        std::string path; // the light's path afterwards ("" for none yet)
        const char* name; // pt_ibl_name afterwards
    };
    const std::string vox = dir.File("vox/");
    const Row rows[] = {
        {"ibl [[]]", true, "", ""},
        {"ibl [[sky.hdr]]", true, vox + "sky.hdr", "sky"},
        {"ibl [[bad.hdr]]", false, vox + "sky.hdr", "sky"},
        {"ibl [[light.png]]", true, vox + "light.png", "light"},
        {"ibl [[nowhere.hdr]]", false, vox + "light.png", "light"},
        {"ibl [[sky.jpeg2]]", false, vox + "light.png", "light"},
        {"ibl [[far.hdr]]", true, dir.File("ibl/far.hdr"), "far"},
        {"ibl 'sky.hdr'", true, vox + "sky.hdr", "sky"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        testing::internal::CaptureStdout();
        EXPECT_EQ(env->RunCommandText(r.line, ""), r.ok);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(tracer->m_iblPath, r.path);
        EXPECT_EQ(tracer->pt_ibl_name, r.name);
        // Every loaded light, the 8-bit picture included, lights the scene.
        EXPECT_EQ(tracer->m_envTotal > 0, !r.path.empty());
    }
}

} // namespace
