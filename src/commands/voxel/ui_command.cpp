#include "commands/voxel/ui_command.h"

#include "base/log.h"
#include "base/text.h"
#include "editor/command_args.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "ui/window.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

const LRV_ClassInfo QD_CMD_UI::classInfo{"QD_CMD_UI", &QD_CMD::classInfo};

float UiScaleStep(float value, float lo, float hi)
{
    value = std::min(std::max(value, lo), hi);
    return std::floor(value * 8.0f + 0.5f) / 8.0f;
}

namespace {

// The largest scale at which the layout's least size fits the screen (no
// limit without a layout or a known screen).
float FittingScale(UI_OrvWindow& window)
{
    float fits = FLT_MAX;
    UI_View* root = window.GetRoot();
    if (!root)
        return fits;
    root->Measure();
    const LRV_Vec2f least = root->GetLayoutSize(); // points
    const LRV_Vec<2, int> most = window.MaxClientSize();
    for (int i = 0; i < 2; ++i)
        if (least[i] > 0.0f && most[i] != INT_MAX)
            fits = std::min(fits, float(most[i]) / least[i]);
    return fits;
}

} // namespace

bool QD_CMD_UI::ParseArgs(const char* args)
{
    static const char* const kWords[] = {"scale", "inc", "refresh", "dpi", "reset", nullptr};
    QD_ArgReader in(*this, args);
    std::string text;
    if (!in.Word("word", &text))
        return false;
    const int index = FindStringIndexNoCase(kWords, text.c_str());
    if (index < 0)
        return Refuse("word must be scale, inc, refresh, dpi or reset, not " + text);
    float value = 0;
    if (!in.Float(kWords[index], &value) || !in.End())
        return false;
    m_op = index + 1;
    m_value = value;
    return true;
}

bool QD_CMD_UI::Execute()
{
    UI_OrvWindow* window = m_env->m_window.get();
    if (!window)
        return true;
    const QD_EditorGlobals& g = g_editorGlobals;
    switch (m_op) {
    case kScale:
    case kInc: {
        const float wanted = m_op == kScale ? m_value : window->context->GetScale() + m_value;
        const float kept = std::clamp(wanted, g.m_uiScaleRange[0], g.m_uiScaleRange[1]);
        if (kept != wanted)
            LogWarning("ui : scale %g clamped to %g", double(wanted), double(kept));
        float scale = UiScaleStep(wanted, g.m_uiScaleRange[0], g.m_uiScaleRange[1]);
        // The window grows to the layout's least size, which grows with the
        // scale: a scale at which it would not fit the screen would push the
        // panels past the edge.
        const float fits = std::max(std::floor(FittingScale(*window) * 8.0f) / 8.0f, g.m_uiScaleRange[0]);
        if (scale > fits) {
            LogWarning("ui : scale %g clamped to %g: the window would not fit the screen", double(scale),
                       double(fits));
            scale = fits;
        }
        window->context->SetScale(scale);
        window->LayoutRoot();
        break;
    }
    case kDpi: {
        const bool on = m_value != 0.0f;
        if (window->context->SetDpiAwareness(on) && on)
            window->context->SetScale(
                UiScaleStep(window->context->GetScale(), g.m_uiScaleRange[0], g.m_uiScaleRange[1]));
        window->LayoutRoot();
        break;
    }
    case kRefresh:
        window->redrawEveryTick = m_value != 0.0f;
        break;
    case kReset:
        // A layout that cannot be read leaves the window as it is rather
        // than without any view.
        if (std::shared_ptr<UI_View> root = m_env->m_loader.LoadFile(window, g.m_uiFolder + "editor.ui"))
            window->SetRoot(root);
        break;
    default:
        break;
    }
    return true;
}
