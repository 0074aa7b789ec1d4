/*
 * Advances the document's frame from time events: Step counts ticks, FrameDue compares the count
 * with the current speed, and NextFrame picks the frame handed to ChangeFrame. A failed change
 * stops the playing, but the action stays entered until Leave.
 */
#include "render/ra_play.h"

#include <cmath>
#include <cstdint>

#include "editor/editor_globals.h"
#include "editor/env.h"
#include "ui/view_3d.h"

// Speed 20.4 rounds to 20, so a frame is due after 12 ticks.
bool QD_RA_AnimAutoPlay::FrameDue(int ticks, float speed)
{
    // In floating point: the speed is a setting without a range.
    return double(ticks) >= 32.0 - std::floor(double(speed) + 0.5);
}

int QD_RA_AnimAutoPlay::NextFrame(int frame, int first, int last)
{
    // 64-bit, so that the range length and f + 1 cannot overflow at the int limits. In 10 to 20,
    // frame 25 is held to 20, and (21 - 10) % 11 = 0 gives 10.
    const int64_t f = frame < first ? first : (frame > last ? last : frame);
    const int64_t n = int64_t(last) - first + 1;
    if (n < 1)
        return int(f + 1);
    int64_t r = (f + 1 - first) % n;
    if (r < 0)
        r += n;
    return int(first + r);
}

bool QD_RA_AnimAutoPlay::Enter()
{
    // The mode is tested first, so a refusal leaves the base class unentered.
    if (g_editorGlobals.m_ptMode != 0 || !QD_RenderAutomata::Enter())
        return false;
    m_tickCount = 0;
    m_playing = true;
    ShowPanels();
    return true;
}

void QD_RA_AnimAutoPlay::Leave()
{
    m_playing = false;
    HidePanels();
    QD_RenderAutomata::Leave();
}

bool QD_RA_AnimAutoPlay::IsRunning()
{
    return m_active && g_editorGlobals.m_ptMode == 0;
}

void QD_RA_AnimAutoPlay::Step()
{
    if (!m_playing || !m_document)
        return;
    ++m_tickCount;
    if (!FrameDue(m_tickCount, g_editorGlobals.m_aSpeed))
        return;
    m_tickCount = 0;
    const QD_EditorGlobals& g = g_editorGlobals;
    if (!m_env->ChangeFrame(NextFrame(m_document->m_frame, g.m_aMin, g.m_aMax)))
        m_playing = false;
}

void QD_RA_AnimAutoPlay::ShowPanels()
{
    FocusView(m_window, SetViewHidden(m_window, "v_task", false));
    SetViewHidden(m_window, "a_speed", false);
}

void QD_RA_AnimAutoPlay::HidePanels()
{
    SetViewHidden(m_window, "v_task", true);
    SetViewHidden(m_window, "a_speed", true);
    FocusView(m_window, SceneView());
}
