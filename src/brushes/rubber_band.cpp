/*
 * Tracks a dragged rectangle and shows it by inverting the pixels beneath. Start puts both corners
 * on the cursor and Extend moves only the second, so rect may run backwards until Normalized sorts
 * it for drawing. Draw drops tiny drags and passes the rest to DrawInverted, which pops the
 * matrices it pushed.
 */
#include "brushes/rubber_band.h"

#include "platform/gl_matrix.h"

#include <algorithm>

void QD_RubberBand::Start(const LRV_Vec2f& cursor)
{
    const float x = cursor[0] + 0.5f, y = cursor[1] + 0.5f;
    rect = LRV_Rect{x, y, x, y};
}

void QD_RubberBand::Extend(const LRV_Vec2f& cursor)
{
    rect.x1 = cursor[0] + 0.5f;
    rect.y1 = cursor[1] + 0.5f;
}

LRV_Rect QD_RubberBand::Normalized() const
{
    return LRV_Rect{std::min(rect.x0, rect.x1), std::min(rect.y0, rect.y1), std::max(rect.x0, rect.x1),
                    std::max(rect.y0, rect.y1)};
}

void QD_RubberBand::Draw(const LRV_Rect& viewRect)
{
    const LRV_Rect r = Normalized();
    if (std::max(r.x1 - r.x0, r.y1 - r.y0) > 3.0f)
        DrawInverted(viewRect);
}

void QD_RubberBand::DrawInverted(const LRV_Rect& viewRect)
{
    const LRV_Rect r = Normalized();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    LRV_Mat4 ortho;
    ApplyOrthoMatrix(ortho, viewRect.x0, viewRect.x1, viewRect.y0, viewRect.y1);
    R_LoadMatrix(GL_MODELVIEW, ortho);
    glEnable(GL_BLEND);
    // With a white source this writes 1 - destination: 0.3 becomes 0.7.
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
    batch.mode = GL_QUADS;
    batch.SetColour(1, 1, 1, 1);
    batch.Clear();
    batch.AddRectQuad(r);
    // The inner quad inverts a second time, 0.7 back to 0.3, so only the border stays inverted.
    if (std::min(r.x1 - r.x0, r.y1 - r.y0) > 4.0f)
        batch.AddRectQuad(LRV_Rect{r.x0 + 2, r.y0 + 2, r.x1 - 2, r.y1 - 2});
    batch.Draw();
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
