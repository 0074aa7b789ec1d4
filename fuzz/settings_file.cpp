// Settings files as "i_comp" reads them, each input imported as every kind
// ("render", "camera", "mtl", "note", "arg"): no crash, no runaway memory,
// and whatever was imported is written out and read back to the same text
// (the writer's escapes and numbers survive the reader).

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/editor_globals.h"
#include "editor/env.h"
#include "fuzz_support.h"
#include "io/settings_file.h"
#include "render/path_tracer.h"
#include "scene/palette.h"
#include "scene/scene.h"

namespace {

const char* const kKinds[] = {"render", "camera", "mtl", "note", "arg"};

struct Editor {
    Editor()
    {
        // The light of imported render settings is looked for beside no scene
        // and in an empty folder, from an empty working folder: no file is
        // ever found, so no picture reaches the (absent) GL context.
        folder = std::filesystem::temp_directory_path() / ("qd_fuzz_settings_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "ibl");
        std::filesystem::current_path(folder);
        g_editorGlobals = QD_EditorGlobals(folder.string() + "/");
        for (int i = 0; i < 3; ++i) {
            QD_XsArg& a = g_editorGlobals.m_xsArgs[i];
            a.index = i;
            a.rangeMin = -1000;
            a.rangeMax = 1000;
        }
        env.InstallHistoryCallbacks();
        tracer = std::make_shared<QD_PathTracer>();
        env.m_pathTracer = tracer;
        env.m_renderFile = tracer;
        auto scene = std::make_shared<QD_Scene>();
        scene->palette = std::make_shared<QD_Palette>();
        env.m_document.SetScene(scene);
        QuietStdout();
    }
    ~Editor() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    QD_Env env;
    std::shared_ptr<QD_PathTracer> tracer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Editor editor; // one editor for the whole run
    QD_Env& env = editor.env;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* kind : kKinds) {
        ReadSettingsText(env, kind, text.c_str());
        const std::string written = WriteSettingsText(env, kind);
        ReadSettingsText(env, kind, written.c_str());
        Check(WriteSettingsText(env, kind) == written);
    }
    Check(editor.tracer->GetLightName().find('/') == std::string::npos);
    return 0;
}
