/*
 * Renders a range of frames one after another in small steps. Enter fixes the range and the number
 * of files; each Step then either moves the document to the next frame and uploads it, or
 * continues the tiles of the current one. WriteFrame saves the picture and advances m_frame, and
 * passing m_lastFrame is what ends the action.
 */
#include "render/ra_anim.h"

#include <algorithm>

#include "base/text.h"
#include "editor/editor_globals.h"
#include "editor/env.h"
#include "render/path_tracer.h"
#include "ui/view_3d.h"

bool QD_RA_Anim::Enter()
{
    if (!EnterTask())
        return false;
    m_firstFrame = g_editorGlobals.m_animFrames[0];
    m_lastFrame = g_editorGlobals.m_animFrames[1];
    m_frame = m_firstFrame;
    if (!StartSequence())
        return false;
    m_started = true;
    UpdateTaskProgress();
    // Both ends count, so 0 to 10 expects 11 files; a reversed range expects none.
    ExpectFiles(std::max(0, m_lastFrame - m_firstFrame + 1));
    return true;
}

void QD_RA_Anim::FrameRange(int& first, int& last) const
{
    first = g_editorGlobals.m_animFrames[0];
    last = g_editorGlobals.m_animFrames[1];
}

void QD_RA_Anim::Leave()
{
    m_started = false;
    QD_RA_Sequence::Leave();
}

bool QD_RA_Anim::IsFinished()
{
    return !m_started || m_frame > m_lastFrame;
}

void QD_RA_Anim::UpdateTaskProgress()
{
    SetProgressText(FormatString("%d - %d : %d", m_firstFrame, m_lastFrame, m_frame));
}

void QD_RA_Anim::Step()
{
    if (IsFinished() || !m_tracer)
        return;
    bool changed = false;
    const bool frameStart = AtFrameStart();
    if (frameStart) {
        if (!m_env->ChangeFrame(m_frame)) {
            m_started = false;
            return;
        }
        changed = UploadSceneIfDirty();
        UpdateTaskProgress();
        // The first frame has no earlier picture to repeat, so it counts as changed even when
        // nothing was uploaded.
        if (m_frame <= m_firstFrame) {
            RebuildShader();
            changed = true;
        } else if (changed) {
            RebuildShader();
        }
    }
    if (frameStart && !changed)
        WriteFrame();
    else
        RenderFrame();
    m_node.MarkDirty();
}

void QD_RA_Anim::RenderFrame()
{
    UI_3DView* view = SceneView();
    const int W = m_tracer->pt_image[0], H = m_tracer->pt_image[1];
    if (W <= 0 || H <= 0 || m_frame > m_lastFrame || !view)
        return;
    StoreCamera(*m_tracer, HandOverCamera(view->camera, W, H));
    if (RenderTiles())
        WriteFrame();
    m_node.MarkDirty();
}

void QD_RA_Anim::WriteFrame()
{
    WriteFrameFile(m_frame);
    // After the last frame m_frame stays one past the range, which IsFinished reads as done.
    if (++m_frame <= m_lastFrame)
        RestartFrame();
}
