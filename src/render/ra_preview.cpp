#include "render/ra_preview.h"

#include <algorithm>
#include <cmath>

#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/path_tracer.h"
#include "ui/view_3d.h"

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

} // namespace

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
    if (m_needRestart) {
        m_needRestart = false;
        RestartTarget(t.m_accum);
        RebuildShader();
    }
    if (m_needBloomRestart) {
        m_needBloomRestart = false;
        RestartTarget(t.m_bloom);
    }
    if (t.pt_image[0] < 1 || t.pt_image[1] < 1)
        return;
    Sample();
    if (m_needDisplay) {
        if (t.m_accum.samples == 1)
            t.m_display.Swap(t.m_last);
        BindTarget(&t.m_display);
        glViewport(0, 0, t.pt_image[0], t.pt_image[1]);
        t.DisplayPass(m_quickFrameShown, t.m_last, t.m_accum, t.m_bloom, LRV_Vec2i(0, 0));
        BindTarget(nullptr);
        m_needDisplay = false;
        m_node.MarkDirty();
    }
}

void QD_RA_Preview::Sample()
{
    QD_PathTracer& t = *m_tracer;
    const LRV_Vec2i size = t.pt_image;
    const LRV_Vec2i origin(0, 0);
    if (m_needQuickFrame) {
        glViewport(0, 0, size[0], size[1]);
        BindTarget(&t.m_accum);
        ClearBoundTarget();
        t.BeginTracePass(t.m_traceProgram, t.m_texRand, true);
        t.DrawSamplePass(t.m_traceProgram, t.m_accum, size, origin, size);
        RestartTarget(t.m_accum);
        t.EndTracePass(t.m_texRand);
        BindTarget(nullptr);
        m_needQuickFrame = false;
        m_quickFrameShown = true;
        m_needDisplay = true;
        return;
    }
    const QD_EditorGlobals& g = g_editorGlobals;
    if (g.m_ptAuto == 0)
        return;
    if (t.m_accum.samples < t.m_accum.limit) {
        glViewport(0, 0, size[0], size[1]);
        BindTarget(&t.m_accum);
        if (t.m_accum.samples == 0)
            ClearBoundTarget();
        t.BeginTracePass(t.m_traceProgram, t.m_texRand, false);
        t.DrawSamplePass(t.m_traceProgram, t.m_accum, size, origin, size);
        t.EndTracePass(t.m_texRand);
        BindTarget(nullptr);
        m_quickFrameShown = false;
        m_needDisplay = true;
    }
    if (t.pt_bloom_mix > 0 && g.m_ptBloom != 0 && t.m_bloom.samples < t.m_bloom.limit && t.m_accum.samples != 0) {
        BindTarget(&t.m_bloom);
        if (t.m_bloom.samples == 0)
            ClearBoundTarget();
        glViewport(0, 0, size[0], size[1]);
        t.BeginBloomPass(t.m_bloomProgram, t.m_accum, t.m_texRand);
        t.BloomSamplePass(t.m_bloom);
        t.EndBloomPass(t.m_accum, t.m_texRand);
        BindTarget(nullptr);
        m_needDisplay = true;
    }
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
