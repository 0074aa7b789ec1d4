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

void UI_Label::Draw(UI_Batch& batch, const LRV_Rect&)
{
    batch.DrawBox(background, frame);
    batch.DrawText(textStyle, frame, text, 0, -1, true);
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
    if (shown == text)
        return;
    text = shown;
    SetNeedsDisplay();
}
