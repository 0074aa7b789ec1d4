#pragma once

// The interactive preview ("preview"), the environment's default render
// action: in render mode it keeps the path tracer's picture of the scene
// view's camera, one trace sample and one bloom sample per tick, restarting
// when the camera or a setting changes and showing a quick one-sample picture
// after a restart that asks for it. It never finishes, and it is the only
// action that reacts to the restart flags.
//
// The pictures live in the tracer: the accumulation, bloom, display and last
// targets with their sample counters and limits.

#include <memory>

#include "render/render_automata.h"

class QD_RA_Preview : public QD_RenderAutomata {
public:
    // The base bindings, then a restart.
    bool Enter() override;
    void Step() override;
    // The display image, then the progress of the accumulation and (when
    // bloom is on) of the bloom.
    void Draw(const LRV_Rect& view) override;
    bool IsFinished() override { return false; }
    // RESTART (DOF while the focus distance is above 0) restarts the
    // accumulation, with a quick frame when CLEAR is set or progressive mode
    // is off; FILTER restarts the bloom; these and DISPLAY tone-map again;
    // SCENE uploads the scene at the next step.
    void Invalidate(int flags) override;

    // True when the two views are the same camera for the tracer: position
    // and basis, projection flag and half extents each within 1e-6.
    static bool SameTracerView(const QD_PathTracer& tracer, const R_View& view);

    bool m_needDisplay = true;
    bool m_needQuickFrame = true;
    bool m_quickFrameShown = true;
    bool m_needRestart = true;
    bool m_needBloomRestart = true;

private:
    // The camera test of the step: a changed camera is handed to the tracer
    // and restarts the picture (and may clear the focus distance).
    void FollowCamera(const UI_3DView& view);
    void Sample();
};
