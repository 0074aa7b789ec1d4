/*
 * Saves the window, one view or the path tracer's picture as an image file. Execute first refuses
 * what cannot succeed, then asks for the file, and reads pixels only once a path and a plug-in are
 * known. ChooseSnapshotFile supplies both, and WriteSnapshot turns the rows upright and passes the
 * image to the plug-in.
 */
#include "io/snap_command.h"

#include "base/image.h"
#include "base/log.h"
#include "base/path.h"
#include "base/text.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/plugin.h"
#include "platform/file_system.h"
#include "platform/read_back.h"
#include "render/path_tracer.h"
#include "ui/window.h"

const LRV_ClassInfo QD_CMD_Snap::classInfo{"QD_CMD_Snap", &QD_CMD::classInfo};

namespace {

// Label and pattern each end in a null; the literal's own closing null supplies the second one
// that ends the list.
const char kSnapshotFilter[] = "PNG (*.png)\0*.png\0";

// The rectangle (layout units) in window pixels.
LRV_Rect ToPixels(const LRV_Rect& r, float scale)
{
    // At a scale of 1.5, an edge at 110 units falls on pixel 165.
    return LRV_Rect{r.x0 * scale, r.y0 * scale, r.x1 * scale, r.y1 * scale};
}

} // namespace

bool ChooseSnapshotFile(QD_ICMD& command, std::string& path, std::shared_ptr<QD_Plugin>& plugin)
{
    QD_Env& env = *command.m_env;
    if (!env.m_window)
        return command.Refuse(kRefuseNoWindow);
    std::string folder = g_editorGlobals.m_snapshotFolder;
    std::string chosen = SnapshotFileNameNow();
    int filterIndex = 0;
    if (!env.m_window->SaveFileDialog(folder, chosen, kSnapshotFilter, filterIndex))
        return command.Cancel(env.m_window->dialogNote);
    // The extension of the chosen name selects the plug-in, whatever the filter says. The caller's
    // path is assigned only after a plug-in has been found.
    plugin = env.m_plugins.Create(GetFileExtension(chosen));
    if (!plugin)
        return command.Refuse("no image format writes '" + EscapeLineBreaks(GetFileExtension(chosen)) + "' files");
    path = chosen;
    return true;
}

bool WriteSnapshot(QD_Plugin& plugin, const std::string& path, LRV_Image& image)
{
    if (!image.pixels || image.width < 1 || image.height < 1)
        return false;
    // Flips the caller's image in place, so passing the same image a second time would write it
    // upside down.
    image.FlipVertical();
    return plugin.ExportImage(path.c_str(), "", &image);
}

bool QD_CMD_Snap::ParseArgs(const char* text)
{
    m_viewName = text ? text : "";
    return true;
}

bool QD_CMD_Snap::Execute()
{
    QD_Env& env = *m_env;
    UI_OrvWindow* window = env.m_window.get();
    if (!window)
        return Refuse(kRefuseNoWindow);
    // In render mode a named view stands for the traced picture, which a
    // tracer that cannot run never makes: refused before anything is asked.
    const bool traced = !m_viewName.empty() && g_editorGlobals.m_ptMode != 0;
    QD_PathTracer* tracer = env.m_pathTracer.get();
    if (traced) {
        std::string why;
        if (!tracer)
            return Refuse("there is no path tracer");
        if (!tracer->CheckCanRun(why))
            return Refuse(why);
    }
    std::string path;
    std::shared_ptr<QD_Plugin> plugin;
    if (!ChooseSnapshotFile(*this, path, plugin))
        return false;
    const GLenum format = HasFileExtension(path, "jpg") ? GL_RGB : GL_RGBA;
    const float scale = window->GetScale();
    LRV_Image image;
    // The window's pixels are read from a drawing made now: what a shown
    // frame left behind is not defined.
    if (!traced)
        window->DrawForReading();
    if (m_viewName.empty()) {
        ReadPixelsToImage(ToPixels(window->rootRect, scale), image, format);
    } else if (traced) {
        // Reads the tracer's texture and not the window, which is why this case needs no fresh
        // drawing and never looks the name up as a view.
        ReadTextureToImage(tracer->pt_image, tracer->m_display.texture, image, format,
                           (tracer->pt_flags & kPtBgAlpha) != 0);
    } else {
        UI_View* view = UI_View::FindView(window->GetRoot(), m_viewName, &UI_View::classInfo);
        if (!view) {
            LogError("snap : view is not found : %s", EscapeLineBreaks(m_viewName).c_str());
            return false;
        }
        ReadPixelsToImage(ToPixels(view->frame, scale), image, format);
    }
    if (!WriteSnapshot(*plugin, path, image))
        return false;
    // ToFileName changes its argument, so it works on a copy; the full path is still needed for
    // the folder.
    std::string name = path;
    ToFileName(name);
    return SayResult("Snapshot written to " + name + " in " + ShownFolderOf(path));
}
