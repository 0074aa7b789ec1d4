/*
 * Turns points and texts into slider values that obey range and snap, and tells the rest of the
 * program when the user changes one. The free functions hold the arithmetic: with snap they work
 * on step indices, without it on plain numbers. A press or drag arrives in ApplyCursor, becomes a
 * fraction of the track and then a value for SetValueByUser; SetValue snaps and clamps it, and a
 * real change goes on to ReportUserChange. SetAttributes calls SetValue directly, which reports
 * nothing.
 */
#include "ui/slider.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"

const LRV_ClassInfo UI_Slider::classInfo{"UI_Slider", &UI_View::classInfo};
const LRV_ClassInfo UI_Slider2D::classInfo{"UI_Slider2D", &UI_View::classInfo};

// ---------------------------------------------------------------------------
// Value rules. Step counts stay in double: a value far outside the range, or a
// tiny step, never reaches an integer conversion.

namespace {

bool HasSnap(float snap)
{
    // Zero, negative, NaN and infinite snaps all mean no snapping, which also keeps them out of
    // the divisions below.
    return snap > 0 && std::isfinite(snap);
}

// The index of the whole step nearest to v.
double StepIndex(float v, float snap)
{
    // Halves go up: with snap 2, 4.9 gives floor(2.45 + 0.5) = 2 and 5 gives 3.
    return std::floor(double(v / snap + 0.5f));
}

double ClampIndex(double k, double lo, double hi)
{
    // NaN has to be caught here, since it would fail both comparisons and be returned as the
    // index.
    if (std::isnan(k) || k < lo)
        return lo;
    return k > hi ? hi : k;
}

// Reads "range" (one number fills both) into min and max, max at least min.
void ReadRange(const LRV_Dict& map, float* min, float* max)
{
    std::string text;
    float r[2];
    if (TryGetDictValue(map, "range", &text) && ParseVec2(text, r)) {
        *min = r[0];
        *max = std::max(r[1], r[0]);
    }
}

// The shared words of both sliders after "value" and "range".
void ReadSnapWords(const LRV_Dict& map, bool* exclusive, float* snap)
{
    std::string text;
    bool b;
    if (TryGetDictValue(map, "exclusive", &text) && ParseBool(text, &b))
        *exclusive = b;
    float s;
    if (TryGetDictValue(map, "snap", &text) && ParseFloat(text, &s))
        *snap = HasSnap(s) ? s : 0.0f;
}

// A value the user changed: published under "value" (through a binding to
// its setting), announced upward, and handed to the "onChange" command.
void ReportUserChange(UI_View* slider, const std::string& text)
{
    // Holds a shared reference so that the slider outlives the handlers, even if one of them
    // removes it. The attribute is set before the event and the command, so both can already read
    // the new value.
    const std::shared_ptr<UI_View> keep = slider->weak_from_this().lock();
    slider->SetAttribute("value", text);
    UI_ValueChangedEvent changed(slider);
    slider->SendUp(&changed);
    const std::string onChange = GetDictValue(slider->attributes, "onChange");
    if (!onChange.empty())
        slider->RunCommand(onChange + " " + text);
}

} // namespace

float UI_SliderSnapValue(float v, float min, float max, float snap, bool exclusive)
{
    if (HasSnap(snap)) {
        const double lo = StepIndex(min, snap);
        double hi = StepIndex(max, snap);
        // Leaves out the top step but keeps at least one: range 0 10 with snap 2 has steps 0 to 5,
        // so 9.7 rounds to step 5, is held at 4 and gives 8.
        if (exclusive)
            hi = std::max(lo, hi - 1);
        return float(ClampIndex(StepIndex(v, snap), lo, hi) * snap);
    }
    if (std::isnan(v) || v < min)
        return min;
    return std::min(max, v);
}

float UI_SliderFractionToValue(float t, float min, float max, float snap, bool exclusive)
{
    if (HasSnap(snap)) {
        const double lo = StepIndex(min, snap);
        const double hi = StepIndex(max, snap);
        const double n = (hi - lo) * t;
        // Range 0 10, snap 2 and t = 0.5 give n = 2.5: exclusive floors to step 2 and value 4,
        // otherwise it rounds to step 3 and value 6. A t outside 0..1 goes past the range, and
        // SetValue clamps it later.
        const double k = exclusive ? std::floor(n) : std::floor(n + 0.5);
        return float((lo + k) * snap);
    }
    return min + (max - min) * t;
}

float UI_SliderFillFraction(float value, float min, float max, float snap, bool exclusive)
{
    double f;
    if (HasSnap(snap)) {
        const double lo = StepIndex(min, snap);
        const double hi = StepIndex(max, snap);
        // Exclusive counts the current cell as full: value 4 with snap 2 in 0 10 gives 3/5, and
        // the highest value, 8, fills the bar. Without exclusive, 4 gives 2/5.
        const double k = exclusive ? std::floor(double(value / snap)) + 1 : StepIndex(value, snap);
        if (!(hi > lo))
            return value >= max ? 1.0f : 0.0f;
        f = (k - lo) / (hi - lo);
    } else {
        if (!(max > min))
            return value >= max ? 1.0f : 0.0f;
        f = (double(value) - min) / (double(max) - min);
    }
    if (std::isnan(f) || f < 0)
        return 0;
    return float(std::min(f, 1.0));
}

float UI_RangeFraction(float value, float min, float max)
{
    if (!(max > min))
        return 0;
    const float f = (value - min) / (max - min);
    return std::isnan(f) ? 0.0f : f;
}

float UI_TrackFraction(float p, float start, float length)
{
    if (!(length > 0))
        return 0;
    const float t = (p - start) / length;
    return std::isnan(t) ? 0.0f : t;
}

// ---------------------------------------------------------------------------
// UI_Slider

void UI_Slider::SetAttributes(const LRV_Dict& map)
{
    UI_View::SetAttributes(map);
    std::string text;
    float f;
    // Applied under the range in force before this map's "range".
    if (TryGetDictValue(map, "value", &text) && ParseFloat(text, &f))
        SetValue(f);
    ReadRange(map, &min, &max);
    ReadSnapWords(map, &exclusive, &snap);
    if (TryGetDictValue(map, "border", &text) && ParseFloat(text, &f))
        border = f;
    int d;
    if (TryGetDictValue(map, "dir", &text) && ParseInt(text, &d))
        dir = d;
    if (renderDelegate)
        renderDelegate->SetAttributes(map);
}

bool UI_Slider::SetValue(float v)
{
    // Compared after snapping, so a drag that stays within one step counts as no change and
    // SetValueByUser reports nothing.
    const float s = UI_SliderSnapValue(v, min, max, snap, exclusive);
    if (s == value)
        return false;
    value = s;
    SetNeedsDisplay();
    return true;
}

float UI_Slider::FractionToValue(float t) const
{
    return UI_SliderFractionToValue(t, min, max, snap, exclusive);
}

void UI_Slider::SetValueByUser(float v)
{
    if (SetValue(v))
        ReportUserChange(this, FormatString("%f", double(value)));
}

// The border shortens the track at both ends: a frame from x = 10, 100 wide, with border 5 has a
// track from 15, 90 long, so x = 60 is t = 0.5.
void UI_Slider::ApplyCursor(const LRV_Vec2f& p)
{
    // A track of no length (not laid out yet, or a border of half the frame)
    // maps every point to its start.
    const float t = dir == 1 ? UI_TrackFraction(p.y(), border + frame.y0, frame.Height() - 2 * border)
                             : UI_TrackFraction(p.x(), border + frame.x0, frame.Width() - 2 * border);
    SetValueByUser(FractionToValue(t));
}

// ---------------------------------------------------------------------------
// UI_Slider2D

void UI_Slider2D::SetAttributes(const LRV_Dict& map)
{
    UI_View::SetAttributes(map);
    std::string text;
    float v[2];
    if (TryGetDictValue(map, "value", &text) && ParseVec2(text, v))
        SetValue(LRV_Vec2f(v[0], v[1]));
    ReadRange(map, &min, &max);
    ReadSnapWords(map, &exclusive, &snap);
    if (renderDelegate)
        renderDelegate->SetAttributes(map);
}

bool UI_Slider2D::SetValue(const LRV_Vec2f& v)
{
    const LRV_Vec2f s(UI_SliderSnapValue(v.x(), min, max, snap, exclusive),
                      UI_SliderSnapValue(v.y(), min, max, snap, exclusive));
    if (s == value)
        return false;
    value = s;
    SetNeedsDisplay();
    return true;
}

void UI_Slider2D::SetValueByUser(const LRV_Vec2f& v)
{
    if (SetValue(v))
        ReportUserChange(this, FormatString("%f %f", double(value.x()), double(value.y())));
}

void UI_Slider2D::ApplyCursor(const LRV_Vec2f& p)
{
    // The whole frame is the track here and the mapping is linear; SetValue then snaps and clamps
    // each component.
    const LRV_Vec2f t(UI_TrackFraction(p.x(), frame.x0, frame.Width()),
                      UI_TrackFraction(p.y(), frame.y0, frame.Height()));
    SetValueByUser(LRV_Vec2f(min + t.x() * (max - min), min + t.y() * (max - min)));
}

