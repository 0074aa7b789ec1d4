#pragma once

// Playback of the scene's animation in the editor ("play"): outside render
// mode the current frame advances at the pace of "a_speed" inside the
// animation range [a_min, a_max], wrapping from the last frame to the first.
// It never finishes; entering it in render mode is refused. While it plays,
// the task bar and its speed slider are shown.

#include "render/render_automata.h"

class QD_RA_AnimAutoPlay : public QD_RenderAutomata {
public:
    bool Enter() override;
    void Leave() override;
    void Step() override;
    void Draw(const LRV_Rect& view) override { (void)view; }
    bool IsFinished() override { return false; }
    void Invalidate(int flags) override { (void)flags; }
    // Active, and the editor not in render mode.
    bool IsRunning() override;

    // Whether a frame change is due after `ticks` time events at the speed:
    // every 32 - floor(speed + 0.5) ticks (every tick from speed 31.5 on).
    static bool FrameDue(int ticks, float speed);
    // The frame after `frame` in the range [first, last]: the frame is held
    // to the range first, and the last frame is followed by the first. An
    // empty range (last < first) gives frame + 1.
    static int NextFrame(int frame, int first, int last);

    // The task bar "v_task" and the speed slider "a_speed" shown, the task
    // bar the window's focus; hidden again, with the focus back on the scene
    // view. Nothing without a main window or a view.
    void ShowPanels();
    void HidePanels();
    // A reloaded layout shows the panels again.
    void OnViewsChanged() override { ShowPanels(); }

    int m_tickCount = 0;
    bool m_playing = false;
};
