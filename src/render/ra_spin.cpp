/*
 * Renders a turntable by deriving the camera from the frame number in every step. Step turns a
 * copy of the scene view's camera, stores it in the tracer and calls RenderTiles; when that
 * reports a whole frame, it writes the file and starts the next one.
 */
#include "render/ra_spin.h"

#include "base/text.h"
#include "render/path_tracer.h"
#include "ui/view_3d.h"

bool QD_RA_Spin::Enter()
{
    if (!EnterTask())
        return false;
    m_frame = 0;
    if (!StartSequence())
        return false;
    UploadSceneIfDirty();
    RebuildShader();
    UpdateTaskProgress();
    ExpectFiles(m_settings->pt_spin_frames);
    return true;
}

void QD_RA_Spin::FrameRange(int& first, int& last) const
{
    first = 0;
    last = (m_settings ? m_settings->pt_spin_frames : 0) - 1;
}

bool QD_RA_Spin::IsFinished()
{
    return !m_settings || m_frame >= m_settings->pt_spin_frames;
}

void QD_RA_Spin::UpdateTaskProgress()
{
    SetProgressText(FormatString("%d : %d", m_settings->pt_spin_frames, m_frame));
}

void QD_RA_Spin::Step()
{
    UI_3DView* view = SceneView();
    if (!m_tracer || !view)
        return;
    const int W = m_tracer->pt_image[0], H = m_tracer->pt_image[1];
    const int frames = m_settings->pt_spin_frames;
    if (W <= 0 || H <= 0 || m_frame >= frames)
        return;
    R_OrbitCamera camera = HandOverCamera(view->camera, W, H);
    LRV_Vec3f angles = camera.angles;
    // With 360 degrees over 36 frames, frame 9 adds 90 and the last frame, 35, adds 350, so the
    // starting view is not repeated.
    angles[1] += m_settings->pt_spin_angle / float(frames) * float(m_frame);
    camera.SetAngles(angles);
    StoreCamera(*m_tracer, camera);
    if (RenderTiles()) {
        WriteFrameFile(m_frame);
        // After the last frame m_frame equals the frame count, which makes IsFinished true.
        if (++m_frame < frames) {
            RestartFrame();
            UpdateTaskProgress();
        }
    }
    m_node.MarkDirty();
}
