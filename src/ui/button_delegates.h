#pragma once

// What a button's click does and how it looks.
//
// UI_ButtonControlDelegate_Cmd runs one of the button's command lines: with
// SHIFT alone "onClick1", with ALT and SHIFT "onClick2" (each when present,
// even empty), else "onClick". UI_ButtonRenderDelegate_Text draws the box
// style and "text" with the state suffix "-d" (disabled), "-s" (pressed) or
// "-h" (hovered) on "bgColor", "textColor" and "outline".
// UI_ButtonRenderDelegate_Image draws the box style ("bgColor"/"bgColor-h")
// grown by "border" and an image assigned by its owner, fitted with its
// aspect kept and turned around horizontally by "rot" degrees (a wrapping
// panorama); until it has an image it shows "text" in its text style
// ("textColor"/"textColor-h"), so that the button says what it is for.

#include <string>

#include "platform/texture.h"
#include "platform/vertex_batch.h"
#include "ui/button.h"
#include "ui/delegate.h"
#include "ui/styles.h"

class UI_ButtonControlDelegate : public UI_Delegate<UI_Button> {
public:
    // modifiers: the OS_KeyModifiers mask of the press. Nothing here.
    virtual void OnClick(int modifiers) { (void)modifiers; }
};

class UI_ButtonControlDelegate_Cmd : public UI_ButtonControlDelegate {
public:
    void OnClick(int modifiers) override;
};

class UI_ButtonRenderDelegate_Text : public UI_RenderDelegate<UI_Button> {
public:
    UI_ButtonRenderDelegate_Text();
    void SetAttributes(const LRV_Dict& attributes) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    std::string text;
    UI_BoxStyle box;
    UI_TextStyle textStyle;
    const char* lastSuffix = nullptr;
};

class UI_ButtonRenderDelegate_Image : public UI_RenderDelegate<UI_Button> {
public:
    UI_ButtonRenderDelegate_Image();
    ~UI_ButtonRenderDelegate_Image() override;
    void SetAttributes(const LRV_Dict& attributes) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    // An image with a size to show.
    bool HasImage() const { return image.id != 0 && image.size[0] > 0 && image.size[1] > 0; }

    float uOffset = 0;
    // Assigned by the owner: release the old id, retain the new one, then ask
    // the button for a redraw. Id 0 draws the box and the text.
    R_Texture image;
    R_VertexBatch quad;
    UI_BoxStyle box;
    std::string text;
    UI_TextStyle textStyle;
    float border = 0;
    const char* lastSuffix = nullptr;
};
