#include "render/ra_preview.h"

#include <algorithm>
#include <cmath>

#include "editor/editor_globals.h"
#include "editor/env.h"
#include "platform/os_window.h"
#include "render/path_tracer.h"
#include "ui/view_3d.h"
#include "ui/window.h"

namespace {

constexpr float kViewTolerance = 1e-6f;

bool Near(float a, float b)
{
    return std::fabs(a - b) <= kViewTolerance;
}

bool SamePose(const QD_PathTracer& t, const R_View& v)
{
    for (int i = 0; i < 3; ++i) {
        if (!Near(t.m_viewOrigin[i], v.position[i]) || !Near(t.m_viewRot[i], v.axisX[i]) ||
            !Near(t.m_viewRot[3 + i], v.axisY[i]) || !Near(t.m_viewRot[6 + i], v.axisZ[i]))
            return false;
    }
    return true;
}

// The tracer keeps the projection flag and the two half extents of the
// picture plane; the view's centre and depth range do not reach it.
bool SameProjection(const QD_PathTracer& t, const R_View& v)
{
    return t.m_viewOrtho == v.orthographic && Near(t.m_viewHalf[0], v.halfExtent[0]) &&
           Near(t.m_viewHalf[1], v.halfExtent[1]);
}

void RestartTarget(QD_RenderTarget& t)
{
    t.samples = 0;
    t.random.Reset();
}

// The first band of a picture w pixels wide before any band was timed.
constexpr int kFirstBandPixels = 65536;

// Long enough for any band the driver can finish; past it the step goes on.
constexpr GLuint64 kWaitNanoseconds = GLuint64(5) * 1000 * 1000 * 1000;

// A quick picture may take the time of this many bands.
constexpr double kQuickBands = 2;
// The divisor of the sides of a quick picture before one was timed, and the
// largest.
constexpr int kUntimedQuickDivisor = 4;
constexpr int kMaxQuickDivisor = 8;

// A band handed to the driver: its kind, rows, when it was handed over, and
// the fence after it (null: none, or not waited for with fences).
struct InFlight {
    GLsync fence = nullptr;
    QD_RA_Preview::Band kind = QD_RA_Preview::Band::None;
    int rows = 0;
    double handed = 0;
};

// A fence after the drawing handed over so far, which is sent to the driver
// at once; null when the driver has no fences.
GLsync FenceAndFlush()
{
    GLsync fence = nullptr;
    if (GLEntryTable::glFenceSync && GLEntryTable::glClientWaitSync && GLEntryTable::glDeleteSync)
        fence = GLEntryTable::glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    return fence;
}

// Waits until the drawing before the fence is done (without a fence: all
// drawing), and deletes the fence.
void WaitFor(GLsync fence)
{
    if (!fence) {
        glFinish();
        return;
    }
    GLEntryTable::glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kWaitNanoseconds);
    GLEntryTable::glDeleteSync(fence);
}

// The picture of `from` in its lower-left from[0] x from[1] pixels, drawn
// over the whole of `to` (scaled with the filter). Leaves no framebuffer
// bound.
void CopyPicture(const QD_RenderTarget& from, const LRV_Vec2i& size, QD_RenderTarget& to, GLenum filter)
{
    GLEntryTable::glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
    GLEntryTable::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.fbo);
    GLEntryTable::glBlitFramebuffer(0, 0, size[0], size[1], 0, 0, to.width, to.height, GL_COLOR_BUFFER_BIT, filter);
    BindTarget(nullptr);
}

} // namespace

int PreviewBandRows(int rows, double seconds, double budget, int height)
{
    double next = 2.0 * rows;
    if (seconds > 0)
        next = std::min(next, std::floor(rows * budget / seconds));
    return int(std::clamp(next, 1.0, double(std::max(height, 1))));
}

int PreviewQuickDivisor(int width, int height, double pixelSeconds, double budget)
{
    if (!(pixelSeconds > 0))
        return kUntimedQuickDivisor;
    const double pixels = double(std::max(width, 1)) * double(std::max(height, 1));
    const double fit = std::max(budget, 0.0) / pixelSeconds;
    const double d = fit > 0 ? std::ceil(std::sqrt(pixels / fit)) : double(kMaxQuickDivisor);
    return int(std::clamp(d, 1.0, double(kMaxQuickDivisor)));
}

bool QD_RA_Preview::SameTracerView(const QD_PathTracer& tracer, const R_View& view)
{
    return SamePose(tracer, view) && SameProjection(tracer, view);
}

bool QD_RA_Preview::Enter()
{
    if (!QD_RenderAutomata::Enter() || !m_tracer)
        return false;
    Invalidate(RenderRestartFlag::RESTART);
    return true;
}


void QD_RA_Preview::Invalidate(int flags)
{
    if ((flags & RenderRestartFlag::DOF) && m_settings && m_settings->pt_focus > 0)
        flags |= RenderRestartFlag::RESTART;
    if ((flags & RenderRestartFlag::SCENE) && m_tracer)
        m_tracer->m_sceneNode.MarkDirty();
    if (flags & RenderRestartFlag::RESTART) {
        m_needRestart = true;
        if ((flags & RenderRestartFlag::CLEAR) || g_editorGlobals.m_ptAuto == 0)
            m_needQuickFrame = true;
    }
    if (flags & (RenderRestartFlag::RESTART | RenderRestartFlag::FILTER))
        m_needBloomRestart = true;
    if (flags & (RenderRestartFlag::RESTART | RenderRestartFlag::FILTER | RenderRestartFlag::DISPLAY))
        m_needDisplay = true;
    m_node.MarkDirty();
}

void QD_RA_Preview::FollowCamera(const UI_3DView& view)
{
    QD_PathTracer& t = *m_tracer;
    const R_OrbitCamera c = HandOverCamera(view.camera, t.pt_image[0], t.pt_image[1]);
    const bool samePose = SamePose(t, c);
    if (samePose && SameProjection(t, c))
        return;
    const bool orthoChanged = t.m_viewOrtho != c.orthographic;
    StoreCamera(t, c);
    if ((orthoChanged || (!samePose && g_editorGlobals.m_ptFixFocus == 0)) && t.pt_focus != 0)
        m_env->SetFloatValue(&t.pt_focus, 0);
    Invalidate(RenderRestartFlag::RESTART | RenderRestartFlag::CLEAR);
}

void QD_RA_Preview::Step()
{
    UI_3DView* view = SceneView();
    if (!m_tracer || !view)
        return;
    if (UploadSceneIfDirty())
        Invalidate(RenderRestartFlag::RESTART | RenderRestartFlag::CLEAR);
    FollowCamera(*view);

    QD_PathTracer& t = *m_tracer;
    if (m_band != Band::None && m_bandSize != t.pt_image)
        Invalidate(RenderRestartFlag::RESTART | RenderRestartFlag::CLEAR);
    if (m_needRestart) {
        m_needRestart = false;
        RestartTarget(t.m_accum);
        DropBand(Band::Trace);
        RebuildShader();
    }
    if (m_needBloomRestart) {
        m_needBloomRestart = false;
        RestartTarget(t.m_bloom);
        // The bloom follows the accumulation from its next sample on.
        DropBand(Band::Bloom);
        m_bloomDue = false;
    }
    if (t.pt_image[0] < 1 || t.pt_image[1] < 1)
        return;
    Sample();
    // Between samples only: a picture half drawn is not shown, and a trace
    // sample is shown with its bloom sample.
    if (m_needDisplay && !SampleUnderWay())
        Display();
}

void QD_RA_Preview::Display()
{
    QD_PathTracer& t = *m_tracer;
    // The first sample after a coarse quick picture is shown alone, and it
    // is the picture the later samples fade in over.
    const bool replaceCoarse = m_quickDivisor > 1 && !m_quickFrameShown && t.m_accum.samples == 1;
    if (t.m_accum.samples == 1 && !replaceCoarse)
        t.m_display.Swap(t.m_last);
    BindTarget(&t.m_display);
    glViewport(0, 0, t.pt_image[0], t.pt_image[1]);
    t.DisplayPass(m_quickFrameShown || replaceCoarse, t.m_last, t.m_accum, t.m_bloom, LRV_Vec2i(0, 0));
    BindTarget(nullptr);
    if (replaceCoarse) {
        CopyPicture(t.m_display, t.pt_image, t.m_last, GL_NEAREST);
        m_quickDivisor = 1;
    }
    m_needDisplay = false;
    m_node.MarkDirty();
}

int QD_RA_Preview::QuickDivisor() const
{
    const QD_PathTracer& t = *m_tracer;
    if (m_bandSeconds <= 0 || g_editorGlobals.m_ptAuto == 0 || !GLEntryTable::glBlitFramebuffer)
        return 1;
    const int d = PreviewQuickDivisor(t.pt_image[0], t.pt_image[1], m_quickPixelSeconds, kQuickBands * m_bandSeconds);
    // The coarse target holds half the picture's size.
    const bool fits = t.m_coarse.fbo != 0 && t.m_coarse.width >= (t.pt_image[0] + 1) / 2 &&
                      t.m_coarse.height >= (t.pt_image[1] + 1) / 2;
    return fits ? d : 1;
}

void QD_RA_Preview::DrawQuickPicture()
{
    QD_PathTracer& t = *m_tracer;
    const LRV_Vec2i size = t.pt_image;
    const LRV_Vec2i origin(0, 0);
    const int d = QuickDivisor();
    // Timed from the end of the drawing handed over before it.
    const bool timed = m_bandSeconds > 0;
    if (timed)
        WaitFor(FenceAndFlush());
    const double start = OS_GetTime();
    // The whole picture into the viewport of the reduced size.
    const LRV_Vec2i drawn(d > 1 ? (size[0] + d - 1) / d : size[0], d > 1 ? (size[1] + d - 1) / d : size[1]);
    QD_RenderTarget& target = d > 1 ? t.m_coarse : t.m_accum;
    if (d > 1)
        RestartTarget(target);
    glViewport(0, 0, drawn[0], drawn[1]);
    BindTarget(&target);
    ClearBoundTarget();
    t.BeginTracePass(t.m_traceProgram, t.m_texRand, true);
    t.DrawSamplePass(t.m_traceProgram, target, size, origin, size);
    t.EndTracePass(t.m_texRand);
    BindTarget(nullptr);
    if (d > 1)
        CopyPicture(t.m_coarse, drawn, t.m_accum, GL_LINEAR);
    RestartTarget(t.m_accum);
    if (timed) {
        WaitFor(FenceAndFlush());
        m_quickPixelSeconds = (OS_GetTime() - start) / (double(drawn[0]) * double(drawn[1]));
    }
    m_quickDivisor = d;
    m_needQuickFrame = false;
    m_quickFrameShown = true;
    m_needDisplay = true;
}

void QD_RA_Preview::Sample()
{
    if (m_needQuickFrame) {
        DrawQuickPicture();
        return;
    }
    // A trace sample and then its bloom sample, band by band, for as long
    // as no input waits and, after the first band, the window has no frame
    // to draw: the step ends when the bloom sample (or, without bloom, the
    // trace sample) is complete, so that a step draws at most one of each; a
    // sample left half drawn goes on in the next step. The first band of a
    // step is waited for at once; after it each band is handed to the driver
    // before the one before it is waited for, so that the driver has the
    // next band while the step looks for input.
    const int height = m_tracer->pt_image[1];
    InFlight waiting;
    double lastDone = 0;
    const auto finish = [&](InFlight& band) {
        WaitFor(band.fence);
        const double done = OS_GetTime();
        if (m_bandSeconds > 0) {
            int& rows = band.kind == Band::Trace ? m_traceRows : m_bloomRows;
            rows = PreviewBandRows(band.rows, done - std::max(band.handed, lastDone), m_bandSeconds, height);
        }
        lastDone = done;
        band.fence = nullptr;
    };
    bool traced = false;
    for (bool first = true;; first = false) {
        const Band kind = m_band != Band::None ? m_band : NextBand();
        if (kind == Band::None || (kind == Band::Trace && traced) || InputWaiting() || (!first && FrameWaiting()))
            break;
        InFlight band;
        band.kind = kind;
        band.handed = OS_GetTime();
        const bool complete = DrawBand(kind, band.rows);
        band.fence = FenceAndFlush();
        if (first) {
            finish(band);
        } else {
            if (waiting.rows > 0)
                finish(waiting);
            waiting = band;
        }
        if (!complete)
            continue;
        if (kind == Band::Bloom)
            break;
        traced = true;
    }
    // The last band handed over finishes on its own.
    if (waiting.fence)
        GLEntryTable::glDeleteSync(waiting.fence);
}

bool QD_RA_Preview::InputWaiting()
{
    if (m_inputWaiting)
        return m_inputWaiting();
    return m_window && m_window->InputWaiting();
}

bool QD_RA_Preview::FrameWaiting() const
{
    if (m_frameWaiting)
        return m_frameWaiting();
    return m_window && m_window->window && m_window->needsRedraw;
}

bool QD_RA_Preview::BloomWanted() const
{
    const QD_PathTracer& t = *m_tracer;
    return t.pt_bloom_mix > 0 && g_editorGlobals.m_ptBloom != 0 && t.m_bloom.samples < t.m_bloom.limit &&
           t.m_accum.samples != 0;
}

bool QD_RA_Preview::SampleUnderWay() const
{
    return m_band != Band::None || (m_bloomDue && BloomWanted());
}

QD_RA_Preview::Band QD_RA_Preview::NextBand() const
{
    // Each trace sample is followed by its bloom sample; a complete
    // accumulation leaves the bloom alone to go on. Without progressive mode
    // no sample is begun (a bloom sample due is ended).
    if (m_bloomDue && BloomWanted())
        return Band::Bloom;
    if (g_editorGlobals.m_ptAuto == 0)
        return Band::None;
    if (m_tracer->m_accum.samples < m_tracer->m_accum.limit)
        return Band::Trace;
    return BloomWanted() ? Band::Bloom : Band::None;
}

void QD_RA_Preview::DropBand(Band kind)
{
    if (m_band == kind) {
        m_band = Band::None;
        m_bandRow = 0;
    }
}

bool QD_RA_Preview::DrawBand(Band kind, int& drawn)
{
    QD_PathTracer& t = *m_tracer;
    const LRV_Vec2i size = t.pt_image;
    if (m_band == Band::None) {
        m_band = kind;
        m_bandRow = 0;
        m_bandSize = size;
        m_bloomDue = false;
    }
    const bool trace = kind == Band::Trace;
    int& rows = trace ? m_traceRows : m_bloomRows;
    if (rows <= 0 && m_bandSeconds > 0)
        rows = std::clamp(kFirstBandPixels / std::max(size[0], 1), 1, size[1]);
    const int first = m_bandRow;
    const int end = rows > 0 ? std::min(first + rows, size[1]) : size[1];
    QD_RenderTarget& target = trace ? t.m_accum : t.m_bloom;
    BindTarget(&target);
    glViewport(0, 0, size[0], size[1]);
    if (first == 0 && target.samples == 0)
        ClearBoundTarget();
    if (trace) {
        t.BeginTracePass(t.m_traceProgram, t.m_texRand, false);
        t.DrawSampleBand(t.m_traceProgram, target, size, LRV_Vec2i(0, 0), size, first, end);
        t.EndTracePass(t.m_texRand);
    } else {
        t.BeginBloomPass(t.m_bloomProgram, t.m_accum, t.m_texRand);
        t.BloomSampleBand(target, first, end);
        t.EndBloomPass(t.m_accum, t.m_texRand);
    }
    BindTarget(nullptr);
    drawn = end - first;

    m_bandRow = end;
    if (end < size[1])
        return false;
    m_band = Band::None;
    m_bandRow = 0;
    m_needDisplay = true;
    if (trace) {
        m_quickFrameShown = false;
        m_bloomDue = true;
    }
    return true;
}

void QD_RA_Preview::Draw(const LRV_Rect& view)
{
    if (!m_tracer)
        return;
    const QD_PathTracer& t = *m_tracer;
    m_tracer->DrawImage(view, t.m_display.texture);
    const float a = std::min(1.0f, float(t.m_accum.samples) / float(std::max(t.m_accum.limit, 1)));
    const float b = g_editorGlobals.m_ptBloom != 0
                        ? std::min(1.0f, float(t.m_bloom.samples) / float(std::max(t.m_bloom.limit, 1)))
                        : 0.0f;
    m_tracer->DrawProgressBars(view, a, b);
}
