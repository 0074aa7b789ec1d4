#pragma once

// A bound on the drawing queued ahead of the GL driver. A software driver
// bins the triangles it is handed and rasterises them later on threads of
// its own; handed millions of triangles in one frame, it keeps the binned
// form of all of them (a few hundred bytes a rectangle) until those threads
// catch up, and a draw call keeps a copy of the state it was made with
// beside them (as much as callQuads rectangles: a scene of a million
// one-voxel models makes millions of calls of one rectangle). After each
// budget a fence goes in, and with more fences in flight than allowed the
// oldest is waited for: at most about (inFlight + 1) budgets of drawing are
// queued at a time. Pixels are not affected, only when the driver does its
// work.
//
// GL life cycle: fences are made and deleted with the drawing context
// current; End deletes those left at the end of a pass.

#include <cstdint>
#include <deque>

#include "platform/gl_entry.h"

class QD_DrawThrottle {
public:
    // Rectangles between fences, and the fences allowed in flight.
    int64_t budget = int64_t(1) << 17;
    int inFlight = 2;
    // What one draw call counts for, in rectangles, beside those it draws.
    int64_t callQuads = 16;

    QD_DrawThrottle() = default;
    QD_DrawThrottle(const QD_DrawThrottle&) = delete;
    QD_DrawThrottle& operator=(const QD_DrawThrottle&) = delete;

    // After a draw call of that many rectangles.
    void Drawn(int64_t quads);
    // After a draw call that is a budget's worth by itself (a batch of
    // vertices handed over from client memory, which the driver keeps
    // until it has drawn them).
    void DrawnBatch() { Drawn(budget); }
    // Deletes the fences still in flight, without waiting for them.
    void End();
    // The fences waited for so far.
    int64_t Waits() const { return m_waits; }

private:
    std::deque<GLsync> m_fences;
    int64_t m_pending = 0;
    int64_t m_waits = 0;
};
