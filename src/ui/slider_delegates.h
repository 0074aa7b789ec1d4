#pragma once

// The looks of the sliders, chosen by the "subclass" word (case ignored):
// - UI_SliderRenderDelegate_Bar (any word but "nil", "blk", "col"): a rounded
//   track ("bgColor", half thickness "barSize" 0.5, "radius") filled to the
//   value ("color"), a hover background ("bgColor-h") and an optional cursor
//   glyph from the symbol font ("cursor", its first character, "cursorSize";
//   1.2 times larger while pressed). Always horizontal. With a text colour
//   and size ("textColor", "textSize", "textFont", "textAlign") it writes the
//   value over the bar in the text field's number format "format" (by
//   default whole numbers for a whole-number snap, else two decimals).
// - UI_SliderRenderDelegate_Block ("blk", which also sets the slider's border
//   to 2): one block per step, filled ("color") up to the value, grey beyond,
//   lighter under the mouse; "bgColor-h" behind it while hovered.
// - UI_SliderRenderDelegate_BG ("col") and UI_Slider2DRenderDelegate_BG
//   ("col" for the 2D slider): a gradient image supplied by the owner (the
//   colour editor) under a marker line, or a circle for the 2D slider, in
//   "curColor". The owner writes `gradient` and sets `gradientChanged`; the
//   next draw uploads it.
// "nil" installs no look. A colour with alpha 0 is not drawn.

#include "base/image.h"
#include "platform/texture.h"
#include "platform/vertex_batch.h"
#include "ui/delegate.h"
#include "ui/slider.h"
#include "ui/styles.h"
#include "ui/text_format.h"

#include <string>

class UI_SliderRenderDelegate_Bar : public UI_RenderDelegate<UI_Slider> {
public:
    void SetAttributes(const LRV_Dict& attributes) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    LRV_RGBA8 background;
    LRV_RGBA8 hoverBackground;
    LRV_RGBA8 colour;
    float barSize = 0.5f;
    float cursorSize = 0;
    float radius = 0;
    char16_t cursor = 0; // 0: none
    UI_TextStyle valueText; // alpha 0 or size 0: no value written
    UI_TextFormatter valueFormat = nullptr; // null: the default for the snap

    // The value as the bar writes it.
    std::string ValueText() const;
};

class UI_SliderRenderDelegate_Block : public UI_RenderDelegate<UI_Slider> {
public:
    static constexpr LRV_RGBA8 kEmpty{100, 100, 100, 255};
    static constexpr LRV_RGBA8 kEmptyHovered{140, 140, 140, 255};

    void SetAttributes(const LRV_Dict& attributes) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;
    // The block under the window's mouse, or -1.
    int HoveredBlock(int count) const;

    LRV_RGBA8 colour{180, 180, 180, 255};
    LRV_RGBA8 hoverBackground{55, 55, 55, 255};
    float barSize = 4;
};

// The gradient, its texture and the marker colour of both BG looks.
class UI_GradientLook {
public:
    UI_GradientLook() = default;
    UI_GradientLook(const UI_GradientLook&) = delete;
    UI_GradientLook& operator=(const UI_GradientLook&) = delete;
    ~UI_GradientLook();

    // Reads "curColor".
    void ReadMarkerColour(const LRV_Dict& attributes);
    // Uploads the gradient when it changed (RGBA8, linear filter, clamped).
    void UploadIfChanged();
    // The background quad over frame; rotated means the gradient's x axis
    // runs up the frame.
    void BuildQuad(const LRV_Rect& frame, bool rotated);

    LRV_Image gradient; // RGBA, 8 bits per channel, written by the owner
    LRV_RGBA8 markerColour{0, 0, 0, 255};
    R_Texture texture;
    R_VertexBatch quad;
    R_VertexBatch marker;
    bool gradientChanged = true;
};

class UI_SliderRenderDelegate_BG : public UI_RenderDelegate<UI_Slider>, public UI_GradientLook {
public:
    void SetAttributes(const LRV_Dict& attributes) override { ReadMarkerColour(attributes); }
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;
};

class UI_Slider2DRenderDelegate_BG : public UI_RenderDelegate<UI_Slider2D>, public UI_GradientLook {
public:
    void SetAttributes(const LRV_Dict& attributes) override { ReadMarkerColour(attributes); }
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;
};
