#pragma once

// A group (layout word "rgbBox") whose children, laid out in the layout file
// and recognised by name only, edit one colour in several forms at once. A
// child that changes (its UI_ValueChangedEvent) sets the colour; the box then
// writes it into every other child, publishes "value" ("%d %d %d") and runs
// "onChange" + " r g b".
//
//   "_r" "_g" "_b"  slider or text field: one channel
//   "_rgb"          text field: "r g b" (or "r,g,b"; one number fills all)
//   "_hex"          text field: hex digits ("#ff8800", "F80" = f80000)
//   "_h" "_hsq"     slider or text field: hue 0..359 ("_hsq" shows no text)
//   "_s" "_v"       slider or text field: saturation, value 0..255
//   "_sv"           2D slider: saturation (x) and value (y)
//   "_hsv"          text field: "h s v"
//   "_blk"          label: a swatch of the colour
//
// Sliders with the gradient look ("col") get gradients of what they edit.
// RGB edits keep the HSV triple derived from the colour (so greys lose their
// hue); HSV edits keep the exact triple.
//
// Attribute words: the box style keys, "rgb" (wins over "value"), "value".

#include "base/colour.h"
#include "ui/group.h"

class UI_RGBBox : public UI_Group {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_Group
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    void SetAttributes(const LRV_Dict& attributes) override;
    void OnEvent(UI_Event* event) override;

    void OnChildChanged(UI_View* child);
    // Writes the colour into every named child (quietly: no events back).
    void UpdateChildren();

    // A slider's value without its fraction, or the integer a text field's
    // text starts with; 0 for anything else.
    static int GetChildInt(UI_View* child);
    // Up to three integers of a text field, each optionally followed by a
    // comma; one alone fills all three, missing ones are 0.
    static void ReadIntTriple(UI_View* child, int out[3]);
    // The first six hex digits of a text field (other characters skipped),
    // fewer taken as the high digits; alpha 255.
    static LRV_RGBA8 ReadHexColor(UI_View* child);

    LRV_RGBA8 colour{0, 0, 0, 0};
    LRV_HSV hsv;

private:
    void WriteGradients();
};
