#pragma once

// QD_RubberBand: the screen rectangle that rectangle selections draw while
// the button is held. rect is in window points (y up), each corner the
// cursor position plus 0.5; the band inverts what lies under it (a 2-point
// inverted frame once its smaller side exceeds 4 points).

#include "base/vec.h"
#include "platform/vertex_batch.h"

struct QD_RubberBand {
    LRV_Rect rect{0, 0, 0, 0};
    R_VertexBatch batch;

    // Both corners at the cursor (window points).
    void Start(const LRV_Vec2f& cursor);
    // The second corner to the cursor.
    void Extend(const LRV_Vec2f& cursor);
    // rect with x0 <= x1 and y0 <= y1.
    LRV_Rect Normalized() const;
    // Draws over viewRect when the larger side exceeds 3 points.
    void Draw(const LRV_Rect& viewRect);
    // The inverting quads, without the size test.
    void DrawInverted(const LRV_Rect& viewRect);
};
