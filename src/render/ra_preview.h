#pragma once

// The interactive preview ("preview"), the environment's default render
// action: in render mode it keeps the path tracer's picture of the scene
// view's camera, restarting when the camera or a setting changes and showing
// a quick one-sample picture after a restart that asks for it. It never
// finishes, and it is the only action that reacts to the restart flags.
//
// A step draws one trace sample and then its bloom sample (when bloom is
// on) in bands of rows, bottom to top, each band about m_bandSeconds of GPU
// work; when the user's input waits for the window, or the window has a new
// frame to draw (after the step's first band), the step gives way before its
// next band and the sample goes on in the next step. The accumulation and
// bloom pictures are the ones whole samples make, bit for bit; the display
// is tone-mapped only between samples, and the sample counts grow when a
// sample's last band is drawn.
//
// The quick picture after a restart is drawn whole: it is the answer to the
// change. With progressive mode on it is traced at a reduced size when the
// full size would not fit two bands' time (at the pace the last quick
// picture took), and scaled up; such a coarse picture is then replaced by
// the first sample of the accumulation, shown alone, which the later samples
// fade in over.
//
// The pictures live in the tracer: the accumulation, bloom, display and last
// targets with their sample counters and limits.

#include <functional>
#include <memory>

#include "render/render_automata.h"

// Rows of the next band after one of `rows` rows took `seconds`: as many as
// fit `budget` seconds at that pace, at most twice as many, 1 to height.
int PreviewBandRows(int rows, double seconds, double budget, int height);

// The divisor of each side of a quick picture of width x height: the
// smallest (1 to 8) at which it fits `budget` seconds at pixelSeconds a
// pixel; 4 while pixelSeconds is not known (0).
int PreviewQuickDivisor(int width, int height, double pixelSeconds, double budget);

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

    // The sample a band belongs to.
    enum class Band { None, Trace, Bloom };

    bool m_needDisplay = true;
    bool m_needQuickFrame = true;
    bool m_quickFrameShown = true;
    bool m_needRestart = true;
    bool m_needBloomRestart = true;

    // GPU seconds a band aims at: after a band is waited for, the rows of the
    // next one of its kind follow the time the driver took for it. 0: no
    // timing, the rows stay as set and quick pictures have the full size.
    double m_bandSeconds = 0.008;
    // Seconds a traced pixel of the last quick picture took (0: not timed).
    double m_quickPixelSeconds = 0;
    // The divisor of the sides of the quick picture shown, until the first
    // sample of the accumulation replaces it (1: the full size).
    int m_quickDivisor = 1;
    // Whether input waits, asked before each band; the main window's answer
    // when empty (never without a window).
    std::function<bool()> m_inputWaiting;
    // Whether the window has a frame to draw, asked before each band after
    // the first; the main window's answer when empty (never without a
    // window on screen).
    std::function<bool()> m_frameWaiting;
    // Rows of the next trace and bloom band; 0: not timed yet (the whole
    // picture without timing, else a first band of at most 64 K pixels).
    int m_traceRows = 0;
    int m_bloomRows = 0;
    // The sample under way: its kind, the rows drawn, and the picture size it
    // was started at.
    Band m_band = Band::None;
    int m_bandRow = 0;
    LRV_Vec2i m_bandSize;
    // A trace sample is complete and its bloom sample has not been drawn.
    bool m_bloomDue = false;

private:
    // The camera test of the step: a changed camera is handed to the tracer
    // and restarts the picture (and may clear the focus distance).
    void FollowCamera(const UI_3DView& view);
    void Sample();
    // The one-sample picture after a restart, at the divisor QuickDivisor
    // gives, into the accumulation (whose count stays 0).
    void DrawQuickPicture();
    int QuickDivisor() const;
    // The display tone-mapped from the pictures.
    void Display();
    bool InputWaiting();
    // The main window has a frame to draw.
    bool FrameWaiting() const;
    // Whether the bloom picture takes a sample of the accumulation now.
    bool BloomWanted() const;
    // A band of a sample is drawn, or a trace sample waits for its bloom
    // sample.
    bool SampleUnderWay() const;
    // The kind of sample to begin when none is under way (None: nothing).
    Band NextBand() const;
    // Hands the next band of a sample of that kind (begun when none is under
    // way) to the driver; drawn: its rows. True when it was the sample's
    // last.
    bool DrawBand(Band kind, int& drawn);
    // Drops the sample under way when it is of the kind (its rows are
    // drawn again from the bottom).
    void DropBand(Band kind);
};
