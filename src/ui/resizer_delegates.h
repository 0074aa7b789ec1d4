#pragma once

// What a resizer's drag edits (installed by MakeResizerDelegates from its
// "subclass" word) and how the handle looks. The value delegates turn the
// drag into whole steps, n = floor(total / "space"), from the value at the
// press: "int" and "float" edit the number in a text field, "image" an image
// size "w h" keeping its aspect, each through the field's EnterText (a text
// equal to the last committed one does nothing); "color" runs "onChange"
// with the change since the previous step. The target field is the resizer's
// sibling "path" places away (default -1: the one just before it), looked up
// at every press.
//
// Attribute words: "step", "space" (points per step, at least 1), "range"
// (default 0 1), "mod" (float and colour: wrap around the range instead of
// stopping), "onChange" (colour), "onResize" (float: each mouse event runs it
// with the relative change "%f" and leaves the field alone), "path".
// The look: "bnSize" (size of the arrows of a vertical handle) and the box
// style keys.

#include "ui/resizer.h"
#include "ui/styles.h"

class UI_TextField;

class UI_ResizerControlDelegate_Value : public UI_ResizerControlDelegate {
public:
    // The text field the drag edits; false (and target null) when there is none.
    bool FindTarget();
    // The first `count` integers of the target's text; false without them.
    bool ReadTargetInts(int* out, int count) const;

    UI_TextField* target = nullptr;
};

class UI_ResizerControlDelegate_IntTextField : public UI_ResizerControlDelegate_Value {
public:
    void SetAttributes(const LRV_Dict& attributes) override;
    bool BeginDrag() override;
    void Drag(float total, float step, const OS_MouseState& mouse) override;

    int step = 1;
    int current = 0, start = 0;
    int min = 0, max = 1;
    float space = 1;
};

class UI_ResizerControlDelegate_FloatTextField : public UI_ResizerControlDelegate_Value {
public:
    void SetAttributes(const LRV_Dict& attributes) override;
    bool BeginDrag() override;
    void Drag(float total, float step, const OS_MouseState& mouse) override;

    float step = 1;
    float current = 0, start = 0;
    float min = 0, max = 1;
    float space = 1;
    int mod = 0;
};

class UI_ResizerControlDelegate_ColorField : public UI_ResizerControlDelegate_Value {
public:
    void SetAttributes(const LRV_Dict& attributes) override;
    bool BeginDrag() override;
    void Drag(float total, float step, const OS_MouseState& mouse) override;

    int step = 1;
    int current = 0, start = 0;
    int min = 0, max = 1;
    float space = 1;
    std::string onChange;
    int mod = 0;
};

class UI_ResizerControlDelegate_ImageSize : public UI_ResizerControlDelegate_Value {
public:
    void SetAttributes(const LRV_Dict& attributes) override;
    bool BeginDrag() override;
    void Drag(float total, float step, const OS_MouseState& mouse) override;

    int step = 1;
    LRV_Vec2i current, start; // width, height
    int min = 0, max = 1;
    float space = 1;
};

// The handle: a box (horizontal resizers) or an up and a down arrow
// (vertical ones), lighter while hovered and lighter still while dragged.
class UI_ResizerRenderDelegate_Value : public UI_RenderDelegate<UI_Resizer> {
public:
    UI_ResizerRenderDelegate_Value();
    void SetAttributes(const LRV_Dict& attributes) override;
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override;

    float buttonSize = 5;
    UI_BoxStyle box;
};
