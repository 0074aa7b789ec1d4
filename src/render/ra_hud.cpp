/*
 * Gives render actions their shared frame: asking for the output path, showing progress,
 * denoising, writing pictures and telling the result. EnterTask resets the lists of files and
 * checks that a picture can be made before it opens the dialog. WriteImage then records each file
 * as written or not, and LeaveTask turns these lists into one message through TellOutcome. The
 * denoiser is separate: it must be loaded before DenoiseFrame can do anything.
 */
#include "render/ra_hud.h"

#include "base/colour.h"
#include "base/log.h"
#include "base/path.h"
#include "base/text.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "editor/plugin.h"
#include "platform/file_system.h"
#include "render/path_tracer.h"
#include "ui/label.h"
#include "ui/view_3d.h"
#include "ui/window.h"


namespace {

// Label and pattern are separated by a zero byte, and the literal's own terminator supplies the
// second zero that ends the list.
const char kImageFilter[] = "PNG (*.png)\0*.png\0";

} // namespace

void ConvertDenoisedPixels(const float* rgb, int64_t count, uint8_t* rgba)
{
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < count; ++i) {
        const LRV_RGBA8 c = FloatToRGBA8(rgb + 3 * i);
        rgba[4 * i] = c.r;
        rgba[4 * i + 1] = c.g;
        rgba[4 * i + 2] = c.b;
        rgba[4 * i + 3] = c.a;
    }
}

std::string FormatFrameFileName(const std::string& base, int frame, const std::string& extension)
{
    // Pads to at least four digits: frame 7 of "walk" gives "walk (0007).png", and 12345 keeps all
    // five.
    return FormatString("%s (%.4d).%s", base.c_str(), frame, extension.c_str());
}

std::string FrameFileName(const std::string& path, int frame, const std::string& extension)
{
    std::string base = path;
    // Strips the extension first so that the number goes before it, not after as in "walk.png
    // (0007).png".
    if (HasFileExtension(base, extension))
        StripFileExtension(base);
    return FormatFrameFileName(base, frame, extension);
}

bool QD_RA_HUD::EnterTask()
{
    // Cleared before anything can fail, so an action refused below reports no files of the one
    // before.
    m_filesToWrite = 0;
    m_written.clear();
    m_unwritten.clear();
    m_folder.clear();
    if (!QD_RenderAutomata::Enter() || !m_tracer)
        return false;
    if (m_window && !SceneView()) {
        LogError("%s", "no view \"scene\" to render from");
        return false;
    }
    // Before anything is asked: a tracer that cannot make a picture would
    // never finish one.
    if (!m_tracer->CheckCanRun(m_refusal))
        return false;
    if (!ChooseOutputPath(m_outputPath, m_plugin))
        return false;
    FocusView(m_window, SetViewHidden(m_window, "v_task", false));
    return true;
}

void QD_RA_HUD::OnViewsChanged()
{
    if (m_window)
        FocusView(m_window, SetViewHidden(m_window, "v_task", false));
}

void QD_RA_HUD::LeaveTask()
{
    // Comes first, while the count and the lists are still those of this action; the zero after it
    // keeps a second call from telling the outcome again.
    TellOutcome();
    m_filesToWrite = 0;
    SetProgressText("");
    m_plugin.reset();
    // The focus returns to the scene only if hiding the task view changed something.
    if (m_window && SetViewHidden(m_window, "v_task", true))
        FocusView(m_window, SceneView());
    QD_RenderAutomata::Leave();
}

std::vector<std::string> QD_RA_HUD::OutputFiles(const std::string& chosen, const std::string&) const
{
    return {chosen};
}

// Sets path and plugin only on success, so a cancelled dialog leaves both as they were. An
// extension without a plugin also ends the choice.
bool QD_RA_HUD::ChooseOutputPath(std::string& path, std::shared_ptr<QD_Plugin>& plugin)
{
    if (!m_window || !m_env)
        return false;
    // Starts in the folder of the last output, or in the export folder when there is none.
    std::string folder = GetDirectoryPart(path);
    if (folder.empty())
        folder = g_editorGlobals.m_exportFolder;
    std::string chosen = SnapshotFileNameNow();
    int filterIndex = 0;
    // A picture under the name chosen is the dialog's to ask about; the
    // numbered frames of a sequence are asked about here, all at once.
    const bool framed = WritesFrames();
    for (;;) {
        if (!m_window->SaveFileDialog(folder, chosen, kImageFilter, filterIndex, !framed))
            return false;
        std::shared_ptr<QD_Plugin> found = m_env->m_plugins.Create(GetFileExtension(chosen));
        if (!found)
            return false;
        if (!framed || m_window->MayReplaceFiles("Image", OutputFiles(chosen, found->extension))) {
            plugin = std::move(found);
            path = chosen;
            return true;
        }
        // No: nothing is written; the dialog comes back with the name chosen.
    }
}

bool QD_RA_HUD::LoadDenoiser(const std::string& name)
{
    m_denoise = LoadDenoiserLibrary(name, m_denoiserModule);
    return m_denoise != nullptr;
}

// The function pointer leads into the library, so it is cleared before the library is freed.
bool QD_RA_HUD::UnloadDenoiser()
{
    m_denoiseIn.Clear();
    m_denoiseOut.Clear();
    m_denoise = nullptr;
    FreeDynamicLibrary(m_denoiserModule);
    return true;
}

// Reads the display texture back as floats, runs the library on it and converts the result to 8
// bits. On failure it returns false, and out is not touched unless the failure is its own
// allocation.
bool QD_RA_HUD::DenoiseFrame(LRV_Image& out)
{
    if (!m_denoise || !m_tracer)
        return false;
    const QD_RenderTarget& display = m_tracer->m_display;
    const int w = display.texture.size[0], h = display.texture.size[1];
    m_denoiseIn.Reset(w, h, LRV_IMAGE_RGB32F);
    m_denoiseOut.Reset(w, h, LRV_IMAGE_RGB32F);
    // No picture (or no memory for one): the library is not asked.
    if (w < 1 || h < 1 || !m_denoiseIn.pixels || !m_denoiseOut.pixels) {
        LogError("%s", "denoise failed");
        return false;
    }
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, display.texture.id);
    // Rows are packed without padding, as the library receives only a width and a height and no
    // row stride.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, m_denoiseIn.pixels);
    glBindTexture(GL_TEXTURE_2D, 0);

    const float* in = reinterpret_cast<const float*>(m_denoiseIn.pixels);
    float* result = reinterpret_cast<float*>(m_denoiseOut.pixels);
    // The library reports failure with 0; the two null arguments pass no further images.
    if (m_denoise(w, h, in, nullptr, nullptr, result, "") == 0) {
        LogError("%s", "denoise failed");
        return false;
    }
    out.Reset(w, h, LRV_IMAGE_RGBA8);
    if (!out.pixels)
        return false;
    // Widened before multiplying, so that the pixel count of a large picture does not overflow.
    ConvertDenoisedPixels(result, int64_t(w) * h, out.pixels);
    return true;
}

void QD_RA_HUD::SetProgressText(const std::string& text)
{
    m_progress = text;
    ShowState();
}

void QD_RA_HUD::ShowState()
{
    if (!m_window)
        return;
    UI_Label* label = UI_View::FindViewOf<UI_Label>(m_window->GetRoot(), "task_progress");
    if (!label)
        return;
    std::string text = m_progress;
    // Waiting is shown only for an active action that is not running; it is appended so that the
    // progress stays readable.
    if (m_active && !IsRunning())
        text += text.empty() ? "Waiting for the render view" : " - waiting for the render view";
    // Leaves the label alone while its text is unchanged, as this runs on every progress update.
    if (label->text != text)
        label->SetAttributes(LRV_Dict{{"text", text}});
}

bool QD_RA_HUD::WriteImage(const std::string& path, const LRV_Image& image)
{
    std::string name = path;
    ToFileName(name);
    // Both lists are empty only at the first file, so the folder is recorded even when that file
    // fails.
    if (m_written.empty() && m_unwritten.empty())
        m_folder = ShownFolderOf(path); // the files of one action go to one folder
    if (m_plugin && m_plugin->ExportImage(path.c_str(), "", &image)) {
        m_written.push_back(name);
        return true;
    }
    LogError("failed to write image : %s", EscapeLineBreaks(path).c_str());
    m_unwritten.push_back(name);
    return false;
}

// Picks one of three messages, in this order: stopped early, some files failed, all written. With
// 10 expected, 4 written and 1 failed, 5 is less than 10, so it says stopped with 4 of 10 kept and
// does not mention the failure.
QD_RenderOutcome DescribeRenderOutcome(const std::string& title, int expected,
                                       const std::vector<std::string>& written,
                                       const std::vector<std::string>& unwritten, const std::string& folder)
{
    const int done = int(written.size()), failed = int(unwritten.size());
    const std::string in = " in " + folder;
    // The files written: one name, or the first and the last.
    const std::string names =
        done == 0 ? std::string() : done == 1 ? written[0] : written.front() + " to " + written.back();
    if (done + failed < expected)
        return {title + " stopped: " +
                    (done == 0
                         ? std::string("nothing was written")
                         : FormatString("%d of %d pictures were written and are kept, ", done, expected) + names + in),
                UI_NoticeKind::Warning};
    if (failed > 0)
        return {expected == 1 ? title + " not written: " + unwritten[0] + " could not be written" + in
                              : FormatString("%s: %d of %d pictures could not be written", title.c_str(), failed,
                                             expected) +
                                    (done > 0 ? "; written: " + names : std::string()) + in,
                UI_NoticeKind::Refusal};
    return {(expected == 1 ? title + " written to " + names
                           : FormatString("%s written: %d pictures, ", title.c_str(), done) + names) +
                in,
            UI_NoticeKind::Result};
}

void QD_RA_HUD::TellOutcome()
{
    // The count is 0 when the action was refused or cancelled on entry, and then nothing is said.
    if (m_filesToWrite <= 0 || !m_env)
        return;
    const QD_RenderOutcome outcome = DescribeRenderOutcome(Title(), m_filesToWrite, m_written, m_unwritten, m_folder);
    m_env->TellUser(Title(), outcome.line, outcome.kind);
}
