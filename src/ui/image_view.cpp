/*
 * Fits an image into the frame and draws it as textured quads, with wheel zoom, drag panning and a
 * split between two textures. ImageRect turns the frame, the first image's size, zoom and pan into
 * the on-screen rectangle that drawing, pan clamping and cursor tracking share. The wheel and drag
 * handlers change zoom or pan, clamp the pan, then refresh cursor, which also places the split.
 */
#include "ui/image_view.h"

#include <algorithm>
#include <cmath>

#include "ui/batch.h"

const LRV_ClassInfo UI_ImageView::classInfo{"UI_ImageView", &UI_View::classInfo};

namespace {

constexpr float kMaxZoom = 3;
constexpr float kWheelStep = 0.1f;

// Quads over [x0, x1] x [y0, y1] with u from u0 to u1 and v 0..1.
void SetTexturedQuad(R_VertexBatch& b, float x0, float y0, float x1, float y1, float u0, float u1)
{
    b.Clear();
    b.mode = GL_QUADS;
    b.SetColour(1, 1, 1, 1);
    b.texCoord = LRV_Vec2f(u0, 0);
    b.AddVertex2D(LRV_Vec2f(x0, y0));
    b.texCoord = LRV_Vec2f(u1, 0);
    b.AddVertex2D(LRV_Vec2f(x1, y0));
    b.texCoord = LRV_Vec2f(u1, 1);
    b.AddVertex2D(LRV_Vec2f(x1, y1));
    b.texCoord = LRV_Vec2f(u0, 1);
    b.AddVertex2D(LRV_Vec2f(x0, y1));
}

} // namespace

UI_ImageView::UI_ImageView()
{
    firstQuad.mode = secondQuad.mode = splitLine.mode = GL_QUADS;
}

UI_ImageView::~UI_ImageView()
{
    images[0].Release();
    images[1].Release();
}

void UI_ImageView::SetAttributes(const LRV_Dict& attrs)
{
    UI_View::SetAttributes(attrs);
    if (GetDictInt(attrs, "mode", &mode))
        SetNeedsDisplay();
}

void UI_ImageView::AssignImage(int which, const R_Texture& texture)
{
    if (which < 0 || which > 1)
        return;
    images[which] = texture.Share();
    SetNeedsDisplay();
}

float UI_ImageView::Scale() const
{
    return std::exp(zoom);
}

bool UI_ImageView::ImageRect(LRV_Rect* out) const
{
    const float w = float(images[0].size[0]), h = float(images[0].size[1]);
    const float fw = frame.Width(), fh = frame.Height();
    if (!(w > 0 && h > 0 && fw > 0 && fh > 0))
        return false;
    const LRV_Vec2f c((frame.x0 + frame.x1) * 0.5f, (frame.y0 + frame.y1) * 0.5f);
    // Half the fitting scale, giving half extents: a 200 x 100 image in a 400 x 400 frame has k 1,
    // so hx 200 and hy 100. Pan is added before scaling, which is why the handlers divide pointer
    // distances by Scale().
    const float k = std::min(fw / w, fh / h) * 0.5f;
    const float hx = w * k, hy = h * k, s = Scale();
    *out = LRV_Rect{c.x() + (pan.x() - hx) * s, c.y() + (pan.y() - hy) * s, c.x() + (pan.x() + hx) * s,
                    c.y() + (pan.y() + hy) * s};
    return true;
}

void UI_ImageView::UpdateCursor(const LRV_Vec2f& pointer)
{
    LRV_Rect r;
    if (ImageRect(&r))
        cursor = LRV_Vec2f((pointer.x() - r.x0) / r.Width(), (pointer.y() - r.y0) / r.Height());
}

void UI_ImageView::ClampPan()
{
    LRV_Rect r;
    if (!ImageRect(&r))
        return;
    const float s = Scale();
    const float lo[2] = {r.x0, r.y0}, hi[2] = {r.x1, r.y1};
    const float f0[2] = {frame.x0, frame.y0}, f1[2] = {frame.x1, frame.y1};
    for (int i = 0; i < 2; ++i) {
        if (f1[i] - f0[i] >= hi[i] - lo[i]) {
            pan[i] = 0;
        } else {
            // At most one term is non-zero, as the image is larger than the frame here. With the
            // frame at 0 to 400 and the image at 30 to 630, e is 30; at scale 1.5 pan drops by 20
            // and the left edge lands on 0.
            const float e = std::min(0.0f, hi[i] - f1[i]) + std::max(0.0f, lo[i] - f0[i]);
            pan[i] -= e / s;
        }
    }
}

bool UI_ImageView::OnMouseEnter(const OS_MouseState& m)
{
    UpdateCursor(m.position);
    SetNeedsDisplay();
    return false;
}

bool UI_ImageView::OnMouseMove(const OS_MouseState& m)
{
    return OnMouseEnter(m);
}

bool UI_ImageView::OnMouseWheel(const OS_MouseState& m)
{
    // The lower limit 0 is the fitted size (e^0 is 1); the upper one enlarges about 20 times.
    zoom = std::clamp(zoom + (m.wheel - m.previousWheel) * kWheelStep, 0.0f, kMaxZoom);
    LRV_Rect r;
    if (ImageRect(&r)) {
        // The image point under the pointer before stays under it.
        const LRV_Vec2f point(r.x0 + cursor.x() * r.Width(), r.y0 + cursor.y() * r.Height());
        pan = pan + (m.position - point) / Scale();
        ClampPan();
        // ClampPan may have shifted the image away from the pointer, so cursor is taken afresh
        // from the final rectangle.
        UpdateCursor(m.position);
    }
    SetNeedsDisplay();
    return false;
}

bool UI_ImageView::OnLeftDown(const OS_MouseState& m)
{
    // Drags are measured from this pan and the press position, so clamping during one move does
    // not build up into later ones.
    panAtPress = pan;
    UpdateCursor(m.position);
    SetNeedsDisplay();
    return true;
}

bool UI_ImageView::OnLeftDrag(const OS_MouseState& m)
{
    pan = panAtPress + (m.position - m.pressPosition) / Scale();
    ClampPan();
    UpdateCursor(m.position);
    SetNeedsDisplay();
    return true;
}

void UI_ImageView::Draw(UI_Batch& batch, const LRV_Rect&)
{
    LRV_Rect r;
    if (hidden || images[0].id == 0 || !ImageRect(&r))
        return;
    // The share of the width given to the first image. In compare mode, cursor.x 0.25 on a
    // rectangle from 100 to 500 puts xs at 200, with u 0 to 0.25 left of it and 0.25 to 1 right of
    // it, so the pictures line up.
    const float b = mode == 0 ? 1.0f : (mode == 1 ? 0.0f : std::clamp(cursor.x(), 0.0f, 1.0f));
    const float xs = r.x0 + r.Width() * b;
    if (b > 0) {
        SetTexturedQuad(firstQuad, r.x0, r.y0, xs, r.y1, 0, b);
        batch.AddTextured(&firstQuad, images[0], 2);
    }
    if (b < 1) {
        SetTexturedQuad(secondQuad, xs, r.y0, r.x1, r.y1, b, 1);
        batch.AddTextured(&secondQuad, images[1], 2);
    }
    if (mode == 2) {
        splitLine.Clear();
        splitLine.mode = GL_QUADS;
        splitLine.SetColour(1, 1, 1, 1);
        splitLine.AddRectQuad(LRV_Rect{xs - 0.5f, frame.y0, xs + 0.5f, frame.y1});
        batch.AddTextured(&splitLine, R_Texture{}, 2);
    }
}
