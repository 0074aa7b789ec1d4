/*
 * Carries out what a switch's change does and draws its text look. The control delegates read the
 * switch's current value: one builds a command line from it, the other finds views by name or by
 * position and sets their hidden flags. The text look picks state suffixes at each draw, looks a
 * colour up again only when its suffix changed, and supplies the hit rectangle for the switch's
 * hover test.
 */
#include "ui/switch_delegates.h"

#include <algorithm>

#include "base/text.h"
#include "ui/batch.h"
#include "ui/font.h"
#include "ui/named_views.h"

namespace {

constexpr char16_t kArrowDown = 0x25BC;
constexpr char16_t kArrowRight = 0x25B6;

} // namespace

// ---------------------------------------------------------------------------
// Commands

void UI_SwitchControlDelegate_Cmd::OnValueChanged()
{
    if (!widget)
        return;
    const LRV_Dict& a = widget->attributes;
    const bool on = widget->value != 0;
    const std::string& click = GetDictValue(a, "onClick");
    // With "onClick" set to "mute", on gives "mute 1" and off gives "mute 0"; an empty "onClick"
    // counts as absent.
    const std::string line = !click.empty() ? click + (on ? " 1" : " 0") : GetDictValue(a, on ? "onSelect" : "onDeselect");
    widget->RunCommand(line);
}

// ---------------------------------------------------------------------------
// Panels

void UI_SwitchControlDelegate_Panel::OnValueChanged()
{
    if (!widget)
        return;
    const bool on = widget->value != 0;
    std::string names;
    if (TryGetDictValue(widget->attributes, "toggle", &names)) {
        // Each view flips its own flag, so views that start in opposite states swap; the switch's
        // value plays no part.
        UI_ForEachNamedView(widget, names, [](UI_View* v) { v->SetHidden(!v->hidden); });
        return;
    }
    if (TryGetDictValue(widget->attributes, "view", &names)) {
        UI_ForEachNamedView(widget, names, [on](UI_View* v) { v->SetHidden(!on); });
        return;
    }
    LRV_Vec2i path(0, 1);
    std::string text;
    if (TryGetDictValue(widget->attributes, "path", &text))
        ParseVec2i(text, &path);
    if (path.x() < 0)
        return;
    // Ends with null when the climb is longer than the parent chain, and then no view is touched.
    UI_View* v = widget;
    for (int i = 0; i < path.x() && v; ++i)
        v = v->parent;
    if (!v)
        return;
    UI_View* target = v;
    if (path.y() != 0) {
        UI_View* p = v->parent;
        if (!p)
            return;
        const auto& siblings = p->children;
        const auto it = std::find_if(siblings.begin(), siblings.end(), [v](const auto& c) { return c.get() == v; });
        // With v at index 2 and a count of 1 the index is 3, valid among four siblings and ignored
        // among three. The sum is done in 64 bits so that a huge count cannot overflow.
        const int64_t index = int64_t(it - siblings.begin()) + path.y();
        if (index < 0 || index >= int64_t(siblings.size()))
            return;
        target = siblings[size_t(index)].get();
    }
    target->SetHidden(!on);
}

// ---------------------------------------------------------------------------
// Text look

UI_SwitchRenderDelegate_Text::UI_SwitchRenderDelegate_Text()
{
    textStyle.halign = 2;
    textStyle.valign = 2;
}

void UI_SwitchRenderDelegate_Text::SetAttributes(const LRV_Dict& map)
{
    box.Read(map);
    textStyle.Read(map);
    // Makes the next draw look both colours up again; without this, an unchanged suffix would keep
    // the plain colours just read.
    lastBoxSuffix = lastTextSuffix = nullptr;
    std::string t;
    int s;
    if (TryGetDictValue(map, "style", &t) && ParseInt(t, &s))
        style = s;
    TryGetDictValue(map, "text", &text);
    if (!TryGetDictValue(map, "text2", &text2))
        TryGetDictValue(map, "text", &text2);
}

const std::string& UI_SwitchRenderDelegate_Text::Label() const
{
    return widget->value != 0 ? text : text2;
}

void UI_SwitchRenderDelegate_Text::Draw(UI_Batch& batch, const LRV_Rect&)
{
    if (!widget)
        return;
    const UI_Switch& w = *widget;
    auto chain = [](bool d, bool s, bool h) {
        // Disabled beats selected, and selected beats hovered.
        return d ? UI_SUFFIX_DISABLED : s ? UI_SUFFIX_SELECTED : h ? UI_SUFFIX_HOVERED : UI_SUFFIX_NONE;
    };
    const bool on = w.value != 0;
    const char* boxSuffix;
    const char* textSuffix;
    switch (style) {
    case 0: boxSuffix = textSuffix = chain(w.disabled, on, w.hover); break;
    case 1:
        boxSuffix = chain(false, w.pressed, w.hover);
        textSuffix = chain(false, on, w.hover);
        break;
    // The null box suffix skips the box colour lookup, as this style draws no box.
    case kDisclosureStyle: boxSuffix = nullptr, textSuffix = chain(false, on, false); break;
    default: boxSuffix = textSuffix = chain(w.disabled, w.pressed, w.hover); break;
    }
    if (boxSuffix && boxSuffix != lastBoxSuffix) {
        lastBoxSuffix = boxSuffix;
        box.bgColor = UI_GetStateColor(w.attributes, "bgColor", boxSuffix);
    }
    if (textSuffix != lastTextSuffix) {
        lastTextSuffix = textSuffix;
        textStyle.color = UI_GetStateColor(w.attributes, "textColor", textSuffix);
    }
    const LRV_Rect& f = w.frame;
    if (style != kDisclosureStyle) {
        batch.DrawBox(box, f);
        batch.DrawText(textStyle, f, Label(), 0, -1, true);
        return;
    }
    UI_TextStyle arrow = textStyle;
    arrow.font = UI_FONT_SYMBOL;
    // The arrow's column is as wide as the text's x offset, the same offset that moves the
    // left-aligned label clear of it.
    batch.DrawWideText(arrow, LRV_Rect{f.x0, f.y0, f.x0 + textStyle.offset.x(), f.y1},
                       std::u16string(1, on ? kArrowDown : kArrowRight));
    UI_TextStyle label = textStyle;
    label.halign = 1;
    batch.DrawText(label, f, Label(), 0, -1, true);
}

LRV_Rect UI_SwitchRenderDelegate_Text::GetHitRect(const LRV_Rect& frame)
{
    if (style != kDisclosureStyle || !widget)
        return frame;
    // With an x offset of 20 and a label 60 wide, the hit rectangle ends 80 to the right of x0 and
    // keeps the frame's full height.
    const float width = UI_TextWidth(textStyle, Utf8ToWide(Label()));
    return LRV_Rect{frame.x0, frame.y0, frame.x0 + textStyle.offset.x() + width, frame.y1};
}
