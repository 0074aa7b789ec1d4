#pragma once

// Sliders: UI_Slider (layout word "slider") edits one float along one axis of
// its frame, UI_Slider2D ("slider2d") a pair of floats over the whole frame,
// both components in the same range. Values are kept inside [min, max] and,
// with "snap" > 0, on whole multiples of snap (with "exclusive" the top step
// is left out and the track picks cells by floor). A user change publishes
// "value" ("%f", the 2D slider "%f %f"), sends a UI_ValueChangedEvent up from
// the slider and runs "onChange" + " " + the value. How a slider looks is its
// render delegate's (MakeSliderDelegates, MakeSlider2DDelegates).
//
// Attributes, read in this order: "value", "range" (one number fills both;
// then max = max(max, min)), "exclusive", "snap" (negative becomes 0),
// "border" (the track's inset at both ends), "dir" (1 vertical track, else
// horizontal). "value" is applied under the range in force before the same
// map's "range".

#include <memory>

#include "ui/delegate.h"
#include "ui/view.h"

// ---- Value rules, shared by the sliders and their looks --------------------

// The snapped and clamped value: with snap > 0 the nearest whole step inside
// the steps of [min, max] (the top one left out with exclusive), else v
// clamped to [min, max]. A value that is not a number gives min.
float UI_SliderSnapValue(float v, float min, float max, float snap, bool exclusive);
// The value at fraction t of the track (not clamped): with snap the step at
// t, rounded (or floored with exclusive); else min + (max - min) * t.
float UI_SliderFractionToValue(float t, float min, float max, float snap, bool exclusive);
// How far along the range value is, in [0, 1], by steps with snap (with
// exclusive to the end of the current step's cell). An empty range gives 1
// when value >= max, else 0.
float UI_SliderFillFraction(float value, float min, float max, float snap, bool exclusive);
// (value - min) / (max - min), not clamped; 0 for an empty range.
float UI_RangeFraction(float value, float min, float max);
// (p - start) / length: the fraction of a track under a point; 0 for a track
// of no length.
float UI_TrackFraction(float p, float start, float length);

// What both sliders share: hover and pressed follow the mouse; a press, and
// every drag step while pressed, applies the cursor (the slider turns the
// point into a value); drawing is the render delegate's alone.
template <typename T>
class UI_SliderView : public UI_View {
public:
    bool OnMouseEnter(const OS_MouseState&) override
    {
        hover = true;
        SetNeedsDisplay();
        return false;
    }
    bool OnMouseLeave(const OS_MouseState&) override
    {
        hover = false;
        SetNeedsDisplay();
        return false;
    }
    bool OnMouseMove(const OS_MouseState&) override
    {
        SetNeedsDisplay();
        return false;
    }
    bool OnLeftDown(const OS_MouseState& m) override
    {
        if (pressed)
            return false;
        pressed = true;
        SetNeedsDisplay();
        ApplyCursor(m.position);
        return true;
    }
    bool OnLeftDrag(const OS_MouseState& m) override
    {
        if (!pressed)
            return false;
        SetNeedsDisplay();
        ApplyCursor(m.position);
        return true;
    }
    bool OnLeftUp(const OS_MouseState&) override
    {
        if (pressed) {
            pressed = false;
            SetNeedsDisplay();
        }
        return true;
    }
    void Draw(UI_Batch& batch, const LRV_Rect& clip) override
    {
        if (renderDelegate)
            renderDelegate->Draw(batch, clip);
    }

    bool pressed = false;
    bool hover = false;
    std::shared_ptr<UI_RenderDelegate<T>> renderDelegate;

protected:
    // The value under a point of the frame, set as the user's.
    virtual void ApplyCursor(const LRV_Vec2f& p) = 0;
};

class UI_Slider : public UI_SliderView<UI_Slider> {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    void SetAttributes(const LRV_Dict& attributes) override;

    // Stores the snapped and clamped value; false when it did not change.
    bool SetValue(float v);
    float FractionToValue(float t) const;
    // SetValue, and when it changed: publish, event, "onChange".
    void SetValueByUser(float v);

    float value = 0;
    float min = 0;
    float max = 1;
    float snap = 0;
    bool exclusive = false;
    int dir = 0;
    float border = 0;

protected:
    void ApplyCursor(const LRV_Vec2f& p) override;
};

class UI_Slider2D : public UI_SliderView<UI_Slider2D> {
public:
    static const LRV_ClassInfo classInfo; // parent: UI_View
    const LRV_ClassInfo* GetClassInfo() const override { return &classInfo; }

    void SetAttributes(const LRV_Dict& attributes) override;

    bool SetValue(const LRV_Vec2f& v);
    void SetValueByUser(const LRV_Vec2f& v);

    LRV_Vec2f value;
    float min = 0;
    float max = 1;
    float snap = 0;
    bool exclusive = false;

protected:
    void ApplyCursor(const LRV_Vec2f& p) override;
};
