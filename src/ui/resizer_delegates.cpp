/*
 * Gives resizer drags their effect: editing an integer, a number or an image size in a
 * neighbouring text field, or sending colour changes as commands. BeginDrag finds and parses the
 * target where there is one and stores the start value. Drag then mostly computes the new value
 * from that start and the total distance, so rounding does not build up between events, and it
 * skips events that leave the value unchanged. The last class draws the handle, brighter while
 * hovered or dragged.
 */
#include "ui/resizer_delegates.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/lexer.h"
#include "base/text.h"
#include "ui/batch.h"
#include "ui/font.h"
#include "ui/text_field.h"

namespace {

// Whole steps of the drag: floor(total / space), kept in double.
double Steps(float total, float space)
{
    // Floor, not truncation, so the two directions differ near the press: with space 4, a total of
    // 3 gives 0 steps but -1 gives -1.
    const double n = std::floor(double(total) / double(space));
    return std::isfinite(n) ? n : 0.0;
}

// Below lo gives lo, otherwise at most hi.
double ClampLow(double v, double lo, double hi)
{
    return v < lo ? lo : std::min(v, hi);
}

void ReadSpace(const LRV_Dict& attrs, float* space)
{
    GetDictFloat(attrs, "space", space);
    // Written as a negation so that NaN is caught too. A space of at least 1 keeps Steps from
    // dividing by zero.
    if (!(*space >= 1))
        *space = 1;
}

bool ReadRange(const LRV_Dict& attrs, int* min, int* max)
{
    std::string s;
    LRV_Vec2i r;
    // Without a readable range, min and max keep their former values.
    if (!TryGetDictValue(attrs, "range", &s) || !ParseVec2i(s, &r))
        return false;
    *min = r.x();
    *max = r.y();
    return true;
}

} // namespace

bool UI_ResizerControlDelegate_Value::FindTarget()
{
    target = nullptr;
    UI_View* parent = widget ? widget->parent : nullptr;
    if (!parent)
        return false;
    // path is an offset among the siblings, by default the one just before the resizer: at index
    // 3, -1 leads to index 2. The sum is made in long long so that an extreme path cannot
    // overflow.
    int path = -1;
    GetDictInt(widget->attributes, "path", &path);
    const auto& siblings = parent->children;
    const auto at = std::find_if(siblings.begin(), siblings.end(),
                                 [this](const std::shared_ptr<UI_View>& v) { return v.get() == widget; });
    if (at == siblings.end())
        return false;
    const long long index = (at - siblings.begin()) + (long long)path;
    if (index < 0 || index >= (long long)siblings.size())
        return false;
    UI_View* v = siblings[size_t(index)].get();
    // The cast below is valid only for a text field; another kind of view leaves target null and
    // the drag does not start.
    if (IsKindOf<UI_TextField>(v))
        target = static_cast<UI_TextField*>(v);
    return target != nullptr;
}

bool UI_ResizerControlDelegate_Value::ReadTargetInts(int* out, int count) const
{
    if (!target)
        return false;
    // The copy has to outlive the lexer, which reads from its characters. On failure some of out
    // may already be written.
    const std::string text = target->GetText();
    LRV_Lexer lex(text.c_str(), 0);
    for (int i = 0; i < count; ++i)
        if (!lex.ReadInt(&out[i]))
            return false;
    return true;
}

// ---- Integer ----------------------------------------------------------------

void UI_ResizerControlDelegate_IntTextField::SetAttributes(const LRV_Dict& attrs)
{
    GetDictInt(attrs, "step", &step);
    ReadSpace(attrs, &space);
    ReadRange(attrs, &min, &max);
}

bool UI_ResizerControlDelegate_IntTextField::BeginDrag()
{
    int v;
    if (max < min || !FindTarget() || !ReadTargetInts(&v, 1))
        return false;
    start = current = v;
    return true;
}

void UI_ResizerControlDelegate_IntTextField::Drag(float total, float, const OS_MouseState&)
{
    if (!target)
        return;
    // Example: start 10, space 10, step 2 and total 25 make 2 whole steps, so 14, then limited to
    // the range.
    const int v = int(ClampLow(double(start) + Steps(total, space) * double(step), min, max));
    if (v == current)
        return;
    current = v;
    target->EnterText(FormatString("%d", v), true);
}

// ---- Number -----------------------------------------------------------------

void UI_ResizerControlDelegate_FloatTextField::SetAttributes(const LRV_Dict& attrs)
{
    GetDictFloat(attrs, "step", &step);
    ReadSpace(attrs, &space);
    std::string s;
    float r[2];
    if (TryGetDictValue(attrs, "range", &s) && ParseVec2(s, r)) {
        min = r[0];
        max = r[1];
    }
    GetDictInt(attrs, "mod", &mod);
}

bool UI_ResizerControlDelegate_FloatTextField::BeginDrag()
{
    if (min > max || !FindTarget())
        return false;
    const std::string text = target->GetText();
    LRV_Lexer lex(text.c_str(), 0);
    double v;
    if (!lex.ReadFloat(&v) || !std::isfinite(v))
        return false;
    start = current = float(v);
    return true;
}

void UI_ResizerControlDelegate_FloatTextField::Drag(float total, float stepDelta, const OS_MouseState& mouse)
{
    // The mask must be exactly Shift; Shift with another modifier gives the normal speed.
    const float fine = mouse.modifiers == OS_MOD_SHIFT ? 0.1f : 1.0f;
    const std::string& onResize = GetDictValue(widget->attributes, "onResize");
    if (!onResize.empty()) {
        // This way uses the distance since the last event, without whole steps or the range:
        // stepDelta 3 with space 2 and step 1 sends 1.5.
        widget->RunCommand(onResize + " " + FormatString("%f", double(stepDelta / space * step * fine)));
        return;
    }
    if (!target)
        return;
    double v = Steps(total, space) * double(step) * double(fine) + double(start);
    const double range = double(max) - double(min);
    if (!mod || !(range > 0)) {
        v = ClampLow(v, min, max);
    } else {
        const double w = v - min;
        // Wraps into the range, with max itself becoming min. Example for 0 to 360: 370 gives 370
        // - 360 = 10, and -10 gives -10 + 360 = 350.
        v = min + w - std::floor(w / range) * range;
    }
    // Compared as float, the type of current; the double could differ by rounding alone and enter
    // the same text again.
    if (float(v) == current)
        return;
    current = float(v);
    target->EnterText(FormatString("%f", double(current)), true);
}

// ---- Colour -----------------------------------------------------------------

void UI_ResizerControlDelegate_ColorField::SetAttributes(const LRV_Dict& attrs)
{
    GetDictInt(attrs, "step", &step);
    ReadSpace(attrs, &space);
    ReadRange(attrs, &min, &max);
    TryGetDictValue(attrs, "onChange", &onChange);
    GetDictInt(attrs, "mod", &mod);
}

bool UI_ResizerControlDelegate_ColorField::BeginDrag()
{
    if (max < min)
        return false;
    // No field is read: the drag counts from 0, and the command gets differences rather than a
    // value.
    current = start = 0;
    return true;
}

void UI_ResizerControlDelegate_ColorField::Drag(float total, float, const OS_MouseState&)
{
    double v = Steps(total, space) * double(step) + double(start);
    const long long span = (long long)max - (long long)min;
    if (mod && span < INT_MAX) {
        // Both ends belong to the range, hence the + 1. The second fmod handles negative values:
        // for 0 to 255, 256 gives 0, and -1 gives -1 + 256 = 255.
        const double r = double(span + 1);
        v = min + std::fmod(std::fmod(v - min, r) + r, r);
    } else {
        v = ClampLow(v, min, max);
    }
    const int value = int(std::clamp(v, double(INT_MIN), double(INT_MAX)));
    if (value == current || onChange.empty())
        return;
    // Sends the change since the last command: going from 3 to 5 sends 2. The subtraction is done
    // in long long because two ints can lie further apart than an int holds.
    widget->RunCommand(FormatString("%s %lld", onChange.c_str(), (long long)value - current));
    current = value;
}

// ---- Image size -------------------------------------------------------------

void UI_ResizerControlDelegate_ImageSize::SetAttributes(const LRV_Dict& attrs)
{
    GetDictInt(attrs, "step", &step);
    ReadSpace(attrs, &space);
    ReadRange(attrs, &min, &max);
}

bool UI_ResizerControlDelegate_ImageSize::BeginDrag()
{
    int size[2];
    if (max < min || !FindTarget() || !ReadTargetInts(size, 2))
        return false;
    start = current = LRV_Vec2i(size[0], size[1]);
    return true;
}

void UI_ResizerControlDelegate_ImageSize::Drag(float total, float, const OS_MouseState&)
{
    if (!target)
        return;
    const int w = int(ClampLow(double(start.x()) + Steps(total, space) * double(step), min, max));
    // The height follows the proportions at the press: 200 x 100 dragged to width 300 gives 300 *
    // 100 / 200 = 150. A start width of 0 or less divides by 1 instead. Width and height are
    // limited separately, so the proportions can change at the ends of the range.
    const long long divisor = start.x() <= 0 ? 1 : start.x();
    const int h = int(ClampLow(double((long long)w * start.y() / divisor), min, max));
    if (LRV_Vec2i(w, h) == current)
        return;
    current = LRV_Vec2i(w, h);
    target->EnterText(FormatString("%d %d", w, h), true);
}

// ---- Look -------------------------------------------------------------------

UI_ResizerRenderDelegate_Value::UI_ResizerRenderDelegate_Value()
{
    box.bgColor = LRV_RGBA8(80, 80, 80, 255);
}

void UI_ResizerRenderDelegate_Value::SetAttributes(const LRV_Dict& attrs)
{
    box.Read(attrs);
    GetDictFloat(attrs, "bnSize", &buttonSize);
}

void UI_ResizerRenderDelegate_Value::Draw(UI_Batch& batch, const LRV_Rect&)
{
    if (!widget || widget->hidden)
        return;
    const int raise = widget->dragging ? 60 : (widget->hover ? 30 : 0);
    // A copy, so the brightening does not add up from frame to frame. The sum is capped before the
    // cast: 240 + 60 would wrap to 44 in a uint8_t.
    UI_BoxStyle look = box;
    look.bgColor.r = uint8_t(std::min(255, look.bgColor.r + raise));
    look.bgColor.g = uint8_t(std::min(255, look.bgColor.g + raise));
    look.bgColor.b = uint8_t(std::min(255, look.bgColor.b + raise));
    const LRV_Rect& f = widget->frame;
    if (widget->axis == 0) {
        batch.DrawBox(look, f);
        return;
    }
    UI_TextStyle arrows;
    arrows.size = LRV_Vec2f(buttonSize, buttonSize);
    arrows.halign = 2;
    arrows.valign = 2;
    arrows.color = look.bgColor;
    arrows.font = UI_FONT_SYMBOL;
    // The up arrow's rectangle sits on the centre line and the down arrow's hangs below it, both
    // twice as wide as high.
    const float cx = (f.x0 + f.x1) * 0.5f, cy = (f.y0 + f.y1) * 0.5f, s = buttonSize;
    batch.DrawWideText(arrows, LRV_Rect{cx - s, cy, cx + s, cy + s}, u"\u25B2");
    batch.DrawWideText(arrows, LRV_Rect{cx - s, cy - s, cx + s, cy}, u"\u25BC");
}
