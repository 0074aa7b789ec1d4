#include "io/ibl_command.h"

#include "base/image.h"
#include "base/lexer.h"
#include "base/log.h"
#include "base/path.h"
#include "base/text.h"
#include "editor/app.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/render_automata.h"
#include "editor/setting_callbacks.h"
#include "platform/file_system.h"
#include "render/path_tracer.h"
#include "scene/scene.h"
#include "ui/button.h"
#include "ui/button_delegates.h"
#include "ui/window.h"

#include <sys/stat.h>

#include <cmath>

const LRV_ClassInfo QD_CMD_ImportIBL::classInfo{"QD_CMD_ImportIBL", &QD_CMD::classInfo};

namespace {

const char kLightFilter[] = "Radiance HDR (*.hdr)\0*.hdr\0";

// Whether anything has the name (a file, a folder, a link that leads
// nowhere): reading it then says why it cannot be read.
bool NameTaken(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The first of the path as given, beside the open scene file and in the
// light folder that names an existing file, or else something that is no
// readable file; false when none does.
bool FindLightFile(const QD_Env& env, std::string& path)
{
    if (FileExists(path))
        return true;
    const std::string scene = env.m_document.m_scene ? env.m_document.m_scene->name : std::string();
    for (const std::string& candidate : {scene, g_editorGlobals.m_iblFolder}) {
        if (candidate.empty())
            continue;
        std::string beside = candidate.substr(0, size_t(FindLastPathSeparator(candidate) + 1));
        beside += path;
        if (FileExists(beside)) {
            path = beside;
            return true;
        }
    }
    return NameTaken(path);
}

// The light button shows the tracer's environment texture.
void ShowLightOnButton(UI_OrvWindow& window, const R_Texture& texture)
{
    UI_Button* button = UI_View::FindViewOf<UI_Button>(window.GetRoot(), "ibl_image");
    auto* image = button ? dynamic_cast<UI_ButtonRenderDelegate_Image*>(button->renderDelegate.get()) : nullptr;
    if (!image)
        return;
    image->image = texture.Share();
    button->SetNeedsDisplay();
}

// An 8-bit picture (grey, RGB or RGBA; colours encoded with gamma 2.2) as
// the linear float RGB the tracer's environment takes; other layouts are
// left as they are.
void ToLinearFloatRGB(LRV_Image& image)
{
    const int channels = image.format == LRV_IMAGE_GREY8  ? 1
                         : image.format == LRV_IMAGE_RGB8  ? 3
                         : image.format == LRV_IMAGE_RGBA8 ? 4
                                                           : 0;
    if (!channels || !image.pixels)
        return;
    float linear[256];
    for (int i = 0; i < 256; ++i)
        linear[i] = std::pow(float(i) / 255.0f, 2.2f);
    LRV_Image out;
    out.Reset(image.width, image.height, LRV_IMAGE_RGB32F);
    if (!out.pixels)
        return image.Clear();
    float* to = reinterpret_cast<float*>(out.pixels);
    for (int64_t i = 0; i < image.pixelCount; ++i) {
        const uint8_t* from = image.pixels + i * channels;
        for (int c = 0; c < 3; ++c)
            to[3 * i + c] = linear[from[channels == 1 ? 0 : c]];
    }
    image = std::move(out);
}

} // namespace

bool QD_CMD_ImportIBL::ParseArgs(const char* text)
{
    QD_ArgReader in(*this, text, LRV_LEX_LONG_BLOCKS);
    m_path.clear();
    m_askForFile = in.AtEnd();
    return (m_askForFile || in.Quoted("path", &m_path)) && in.End();
}

bool QD_CMD_ImportIBL::Execute()
{
    QD_Env& env = *m_env;
    std::string path = m_path;
    ExpandRootPath(g_editorGlobals, path);
    if (path.empty() && !m_askForFile)
        return true;
    if (m_askForFile) {
        if (!env.m_window)
            return Refuse(kRefuseNoWindow);
        std::string folder = g_editorGlobals.m_iblFolder;
        int filterIndex = 0;
        if (!env.m_window->OpenFileDialog(folder, path, kLightFilter, filterIndex))
            return Cancel();
    } else if (!FindLightFile(env, path)) {
        return Refuse("no file " + EscapeLineBreaks(path) + ", there or in the light folder");
    }

    std::shared_ptr<QD_Plugin> plugin = env.m_plugins.CreateToRead(path);
    if (!plugin) {
        LogError("failed to load the plugin : %s", EscapeLineBreaks(path).c_str());
        return false;
    }
    LRV_Image image;
    if (!plugin->ImportImage(path.c_str(), "", &image)) {
        LogError("failed to import image : %s", EscapeLineBreaks(path).c_str());
        return false;
    }
    QD_PathTracer* tracer = env.m_pathTracer.get();
    if (!tracer)
        return Refuse("there is no path tracer");
    // Picture files light the scene too: their colours become linear floats.
    ToLinearFloatRGB(image);
    tracer->SetEnvironmentImage(image);
    tracer->m_iblPath = path;
    QD_InvalidateTask(env, RenderRestartFlag::RESTART);
    env.SetStringValue(&tracer->pt_ibl_name, GetFileTitle(path));
    if (env.m_window)
        ShowLightOnButton(*env.m_window, tracer->m_texEnv);
    return true;
}

std::shared_ptr<QD_CMD_ImportIBL> MakeImportIBLCommand(const std::string& path)
{
    auto cmd = std::make_shared<QD_CMD_ImportIBL>();
    cmd->m_path = path;
    return cmd;
}

bool RunImportIBL(QD_Env& env, const std::string& path)
{
    return ExecuteBuiltCommand(env, MakeImportIBLCommand(path));
}
