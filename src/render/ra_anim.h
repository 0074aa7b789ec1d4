#pragma once

// The animation ("anim"): the scene's frames pt_anim_f0 to pt_anim_f1 at the
// tracer's output size, each after the document moved to it. A frame whose
// scene did not change (nothing to upload) is written again from the previous
// picture without rendering. A refused frame change ends the action. The task
// bar shows "<first> - <last> : <frame>".

#include "render/ra_sequence.h"

class QD_RA_Anim : public QD_RA_Sequence {
public:
    bool Enter() override;
    void Leave() override;
    void Step() override;
    bool IsFinished() override;
    const char* Title() const override { return "Animation"; }
    // One step of the current frame with the scene view's camera; the file
    // once the frame is complete.
    virtual void RenderFrame();

    void WriteFrame();
    void UpdateTaskProgress();
    // pt_anim_f0 to pt_anim_f1.
    void FrameRange(int& first, int& last) const override;

    bool m_started = false;
    int m_firstFrame = 0;
    int m_lastFrame = 10;
};
