/*
 * Shows a text over a box and asks for room to fit it, unless told to keep its size. SetAttributes
 * fills the text and both styles; GetMinSize and DrawnText then measure the same shown text, the
 * first to ask for room, the second to cut to the room given. UI_Hint reuses the drawing but
 * refills the text on its visible ticks.
 */
#include "ui/label.h"

#include <algorithm>

#include "base/text.h"
#include "ui/batch.h"
#include "ui/window.h"

const LRV_ClassInfo UI_Label::classInfo{"UI_Label", &UI_View::classInfo};
// Not a label by record: searches for labels skip hints.
const LRV_ClassInfo UI_Hint::classInfo{"UI_Hint", &UI_View::classInfo};

void UI_Label::SetAttributes(const LRV_Dict& map)
{
    UI_View::SetAttributes(map);
    if (!TryGetDictValue(map, "text", &text))
        TryGetDictValue(map, "value", &text);
    std::string word;
    bool b = false;
    if (TryGetDictValue(map, "fixed", &word) && ParseBool(word, &b))
        fixed = b;
    background.Read(map);
    textStyle.Read(map);
}

LRV_Vec2f UI_Label::GetMinSize()
{
    LRV_Vec2f s = UI_View::GetMinSize();
    if (hidden || fixed || text.empty())
        return s;
    const float width = UI_TextWidth(textStyle, UI_ShownText(Utf8ToWide(text), true));
    if (width > 0)
        s.x() = std::max(s.x(), UI_TextFrameWidth(textStyle, width));
    return s;
}

std::u16string UI_Label::DrawnText() const
{
    std::u16string shown = UI_ShownText(Utf8ToWide(text), true);
    const float room = UI_TextRoom(textStyle, frame);
    if (!fixed || UI_TextWidth(textStyle, shown) <= room)
        return shown;
    // The longest beginning that fits with the ellipsis (widths grow with
    // the length), never ending inside a surrogate pair.
    const std::u16string ellipsis = u"\u2026";
    size_t lo = 0, hi = shown.size();
    while (lo < hi) {
        // Rounding up lets lo = mid make progress: with lo 3 and hi 4, rounding down would try 3
        // for ever. For ten characters of which six fit, mid runs 5, 8, 6, 7 and lo ends at 6.
        const size_t mid = (lo + hi + 1) / 2;
        if (UI_TextWidth(textStyle, shown.substr(0, mid) + ellipsis) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo > 0 && shown[lo - 1] >= 0xd800 && shown[lo - 1] < 0xdc00)
        --lo;
    return shown.substr(0, lo) + ellipsis;
}

void UI_Label::Draw(UI_Batch& batch, const LRV_Rect&)
{
    batch.DrawBox(background, frame);
    if (!fixed) {
        batch.DrawText(textStyle, frame, text, 0, -1, true);
        return;
    }
    batch.DrawWideText(textStyle, frame, DrawnText());
}

void UI_Hint::OnTick(double, double)
{
    if (hidden)
        return;
    std::string shown;
    for (UI_View* v = window ? window->hover : nullptr; v; v = v->parent) {
        const std::string& h = GetDictValue(v->attributes, "hint");
        if (!h.empty()) {
            shown = h;
            break;
        }
    }
    // When no view on the way up has a hint, shown is empty and clears the old text; an unchanged
    // text costs no redraw.
    if (shown == text)
        return;
    text = shown;
    SetNeedsDisplay();
}
