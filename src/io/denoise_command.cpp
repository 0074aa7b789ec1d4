/*
 * Runs the traced picture through a denoiser library and shows the result next to the original.
 * ParseArgs stores the word and its values, and Execute dispatches on them. Exec reads the
 * tracer's texture back to memory, filters it there and uploads the result into the tracer's
 * m_filter target, which Save later reads and Close drops. Exec also stops the running render
 * action, which stays stopped after a success until Close starts it again. The GL calls need the
 * context to be current.
 */
#include "io/denoise_command.h"

#include "base/image.h"
#include "base/lexer.h"
#include "base/log.h"
#include "base/text.h"
#include "editor/command_args.h"
#include "editor/env.h"
#include "editor/plugin.h"
#include "io/snap_command.h"
#include "platform/gl_entry.h"
#include "platform/read_back.h"
#include "render/path_tracer.h"
#include "render/render_automata.h"
#include "ui/image_view.h"
#include "ui/window.h"

#include <cstdio>

const LRV_ClassInfo QD_CMD_Denoiser::classInfo{"QD_CMD_Denoiser", &QD_CMD::classInfo};

namespace {

// The running render action, when it is one of ours.
QD_RenderAutomata* RunningAction(QD_Env& env)
{
    // Gives null both for no task and for a task of another class, so callers need a single test.
    return dynamic_cast<QD_RenderAutomata*>(env.m_task.get());
}

// A denoiser is named by its file name in the plug-in folder, nothing else.
bool IsBareFileName(const std::string& name)
{
    // "nlm" passes; "../nlm" does not, and neither does "a..b", since two dots are refused
    // anywhere in the name.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// Frees the library on every way out of the call.
struct LibraryHold {
    OS_LibraryHandle handle = nullptr;
    ~LibraryHold() { FreeDynamicLibrary(handle); }
};

// Puts the action's active flag back unless the call succeeded.
struct ActiveRestore {
    QD_RenderAutomata* action = nullptr;
    bool wasActive = false;
    bool keep = false;
    ~ActiveRestore()
    {
        if (action && !keep)
            action->m_active = wasActive;
    }
};

void SetFilterParams(const R_Texture& texture, bool smooth)
{
    SetTextureParams(texture, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, smooth ? GL_LINEAR : GL_NEAREST);
}

} // namespace

bool QD_CMD_Denoiser::ParseArgs(const char* text)
{
    // The command object may be parsed again, and a name from an earlier line must not remain.
    m_name.clear();
    QD_ArgReader in(*this, text);
    if (!in.OneOf("word", {"exec", "save", "close", "bind"}, &m_word))
        return false;
    if (m_word == "exec") {
        // Looks at the next token on a copy of the lexer, so the reader itself has consumed
        // nothing when Quoted or Word is chosen.
        LRV_Lexer probe = in.Lexer();
        LRV_Token token;
        const bool quoted = probe.NextToken(&token) && (token.flags & (LRV_TOKEN_STRING | LRV_TOKEN_LITERAL));
        if (!(quoted ? in.Quoted("file name", &m_name) : in.Word("file name", &m_name)))
            return false;
    } else if (m_word == "bind") {
        if (!in.Int("bit", &m_bit) || !in.Int("value", &m_value))
            return false;
    }
    return in.End();
}

bool QD_CMD_Denoiser::Execute()
{
    if (m_word == "exec")
        return Exec(m_name);
    if (m_word == "save")
        return Save();
    if (m_word == "close") {
        Close();
        return true;
    }
    QD_PathTracer* tracer = m_env->m_pathTracer.get();
    // Bits other than 0 and 1 are ignored and the command still succeeds; the test also keeps the
    // shift in range. Bit 1 with value 0 clears mask 2 and leaves bit 0 alone.
    if (tracer && (m_bit == 0 || m_bit == 1)) {
        if (m_value != 0)
            tracer->m_denoiseFlags |= 1 << m_bit;
        else
            tracer->m_denoiseFlags &= ~(1 << m_bit);
    }
    return true;
}

bool QD_CMD_Denoiser::Exec(const std::string& name)
{
    QD_Env& env = *m_env;
    QD_PathTracer* tracer = env.m_pathTracer.get();
    if (!tracer)
        return false;
    if (!IsBareFileName(name)) {
        LogError("denoise : not a file name of the plug-in folder : %s", EscapeLineBreaks(name).c_str());
        return false;
    }
    // Nothing to give the library: no picture, or the empty one of a tracer
    // that cannot run.
    const R_Texture& traced = tracer->m_display.texture;
    const int w = traced.size[0], h = traced.size[1];
    if (!traced.id || w < 1 || h < 1) {
        LogError("%s", "denoise : there is no traced picture");
        return false;
    }
    std::string why;
    if (!tracer->CheckCanRun(why))
        return Refuse(why);
    LibraryHold library;
    const QD_DenoiseFunction denoise = LoadDenoiserLibrary(name, library.handle);
    if (!denoise)
        return false;
    std::printf("denoiser : samples %d\n", tracer->m_accum.samples);

    ActiveRestore restore;
    // The assignment is intended: restore remembers the action and its flag before the flag is
    // cleared, so that a failure below can put it back.
    if ((restore.action = RunningAction(env))) {
        restore.wasActive = restore.action->m_active;
        restore.action->m_active = false;
    }

    LRV_Image input, output;
    input.Reset(w, h, LRV_IMAGE_RGB32F);
    output.Reset(w, h, LRV_IMAGE_RGB32F);
    // A failed allocation shows as null pixels, and is caught before GL or the library writes
    // there.
    if (!input.pixels || !output.pixels) {
        LogError("not enough memory for a picture of %d x %d", w, h);
        return false;
    }
    GLEntryTable::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, traced.id);
    // The library expects rows without padding. At 12 bytes a pixel, a row of 5 pixels is 60
    // bytes, which an alignment of 8 would stretch to 64.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, input.pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    float* result = reinterpret_cast<float*>(output.pixels);
    // Returns 0 on failure. The filter target has not been touched yet, so the previous denoised
    // picture survives.
    if (denoise(w, h, reinterpret_cast<const float*>(input.pixels), nullptr, nullptr, result, "") == 0) {
        LogError("%s", "denoise api failed");
        return false;
    }

    QD_RenderTarget& filter = tracer->m_filter;
    // The target holds 8 bits a channel, so float results outside 0..1 are clamped on upload: 1.7
    // is stored as 255.
    filter.Create(LRV_Vec2i(w, h), GL_RGBA8);
    const int offset[3] = {0, 0, 0}, size[3] = {w, h, 1};
    filter.texture.SetSubImage(offset, size, GL_RGB, GL_FLOAT, result);
    // From here on the action stays stopped, even when there is no window to show the picture in.
    restore.keep = true;

    UI_OrvWindow* window = env.m_window.get();
    if (!window)
        return true;
    if (UI_View* main = SetViewHidden(window, "v_main", true))
        main->SetNeedsDisplay();
    if (auto* view = UI_View::FindViewOf<UI_ImageView>(window->GetRoot(), "img_filter")) {
        view->AssignImage(0, traced);
        view->AssignImage(1, filter.texture);
        const bool smooth = (tracer->pt_flags & kPtAntiAlias) != 0;
        // Both pictures get the same sampling, set through the view's own entries and therefore
        // after AssignImage has filled them.
        SetFilterParams(view->images[0], smooth);
        SetFilterParams(view->images[1], smooth);
        view->SetNeedsDisplay();
    }
    // Shows the layer first and gives the focus to the view that SetViewHidden returns; the layout
    // follows, once both layers have their new visibility.
    FocusView(window, SetViewHidden(window, "v_filter", false));
    window->LayoutRoot();
    return true;
}

bool QD_CMD_Denoiser::Save()
{
    QD_Env& env = *m_env;
    QD_PathTracer* tracer = env.m_pathTracer.get();
    // A nonzero texture id is the sign that a picture exists; this is tested before the user is
    // asked for a file.
    if (!tracer || !tracer->m_filter.texture.id)
        return Refuse("there is no denoised picture (denoise exec)");
    std::string path;
    std::shared_ptr<QD_Plugin> plugin;
    // Fills both path and plugin; the plugin is dereferenced below, so a false result must end
    // here.
    if (!ChooseSnapshotFile(*this, path, plugin))
        return false;
    const QD_RenderTarget& filter = tracer->m_filter;
    LRV_Image image;
    ReadTextureToImage(LRV_Vec2i(filter.width, filter.height), filter.texture, image, GL_RGB, false);
    return WriteSnapshot(*plugin, path, image);
}

void QD_CMD_Denoiser::Close()
{
    QD_Env& env = *m_env;
    // Sets the flag to true whatever it was before exec, so closing also starts an action that had
    // been inactive.
    if (QD_RenderAutomata* action = RunningAction(env))
        action->m_active = true;
    if (QD_PathTracer* tracer = env.m_pathTracer.get()) {
        QD_RenderTarget& filter = tracer->m_filter;
        filter.Destroy();
        // The framebuffer is deleted here if Destroy leaves its name set; zeroing the name keeps a
        // second close from deleting it again.
        if (filter.fbo) {
            GLEntryTable::glDeleteFramebuffers(1, &filter.fbo);
            filter.fbo = 0;
        }
        filter.width = filter.height = 0;
    }
    UI_OrvWindow* window = env.m_window.get();
    if (!window)
        return;
    if (UI_View* main = SetViewHidden(window, "v_main", false))
        main->SetNeedsDisplay();
    if (auto* view = UI_View::FindViewOf<UI_ImageView>(window->GetRoot(), "img_filter")) {
        // Drops the view's hold on both pictures, the filter texture among them, before it is
        // drawn again.
        view->images[0].Release();
        view->images[1].Release();
        view->SetNeedsDisplay();
    }
    if (UI_View* layer = SetViewHidden(window, "v_filter", true))
        layer->SetNeedsDisplay();
    FocusView(window, UI_View::FindView(window->GetRoot(), "scene", &UI_View::classInfo));
}
