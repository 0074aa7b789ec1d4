#pragma once

// The turntable ("spin"): pt_spin_frames frames at the tracer's output size,
// the scene view's camera turned about its focus point by pt_spin_angle
// degrees over the sequence (frame i adds angle / frames x i to the yaw).
// One numbered file per frame; the task bar shows "<frames> : <frame>".

#include "render/ra_sequence.h"

class QD_RA_Spin : public QD_RA_Sequence {
public:
    bool Enter() override;
    void Step() override;
    bool IsFinished() override;
    const char* Title() const override { return "Turntable"; }

    void UpdateTaskProgress();
    // 0 to pt_spin_frames - 1.
    void FrameRange(int& first, int& last) const override;
};
