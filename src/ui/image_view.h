#pragma once

// Shows one or two GL textures fitted into the frame (layout word "image"):
// wheel zoom about the pointer, drag panning that never lets a zoomed image
// uncover the view, and a compare mode that shows the first image left of the
// pointer and the second right of it, divided by a thin white line. The owner
// assigns the textures (the denoiser shows the unfiltered and the filtered
// render); only the first image's size decides the fit, the second is
// stretched over the same rectangle.
//
// Attribute word: "mode" (0 first image only, 1 second only, 2 compare).

#include "platform/texture.h"
#include "platform/vertex_batch.h"
#include "ui/view.h"

class UI_ImageView : public UI_View {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    UI_ImageView();
    // Gives back both texture references (the GL context must be current
    // when either is held).
    ~UI_ImageView() override;

    void SetAttributes(const LRV_Dict& attributes) override;
    bool OnMouseEnter(const OS_MouseState& m) override;
    bool OnMouseMove(const OS_MouseState& m) override;
    bool OnMouseWheel(const OS_MouseState& m) override;
    bool OnLeftDown(const OS_MouseState& m) override;
    bool OnLeftDrag(const OS_MouseState& m) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    // Image 0 or 1 becomes texture (its size fields the picture's size in
    // pixels): the old reference is given back, a new one taken.
    void AssignImage(int which, const R_Texture& texture);
    // The first image fitted into the frame, zoomed and panned; false when
    // there is none (no image size or an empty frame).
    bool ImageRect(LRV_Rect* out) const;

    LRV_Vec2f cursor{0.5f, 0.5f}; // the pointer relative to the image rectangle
    float zoom = 0;               // exponent: scale e^zoom, 0..3
    LRV_Vec2f pan;                // offset in unzoomed view units
    int mode = 2;
    R_Texture images[2];
    R_VertexBatch firstQuad, secondQuad, splitLine;
    LRV_Vec2f panAtPress;

private:
    float Scale() const;
    void UpdateCursor(const LRV_Vec2f& pointer);
    // Keeps a zoomed image over the whole frame and a smaller one centred.
    void ClampPan();
};
