/*
 * Draws a selectable label and reports presses. A press leaves the selected flag alone: it sends
 * an event up, and the handler changes the flag, through SetSelected when the option's command
 * should run. Draw derives a colour suffix from selected and hover.
 */
#include "ui/option.h"

#include "base/text.h"
#include "ui/batch.h"

const LRV_ClassInfo UI_Option::classInfo{"UI_Option", &UI_View::classInfo};

void UI_Option::SetAttributes(const LRV_Dict& map)
{
    UI_View::SetAttributes(map);
    std::string t;
    int v;
    if (TryGetDictValue(map, "switch", &t) && ParseInt(t, &v))
        toggles = v;
    if (TryGetDictValue(map, "text", &t))
        text = t;
    background.Read(map);
    textStyle.Read(map);
    // The reads above may have replaced the colours, so the cached suffix is dropped and the next
    // Draw looks them up again.
    stateSuffix = nullptr;
}

bool UI_Option::OnMouseEnter(const OS_MouseState&)
{
    hover = 1;
    SetNeedsDisplay();
    return false;
}

bool UI_Option::OnMouseLeave(const OS_MouseState&)
{
    hover = 0;
    SetNeedsDisplay();
    return false;
}

bool UI_Option::OnLeftDown(const OS_MouseState&)
{
    if (!parent)
        return true;
    // Handling the event can run commands that drop this option; the extra reference keeps it
    // alive until the call returns.
    const std::shared_ptr<UI_View> self = weak_from_this().lock();
    if (toggles != 0 && selected != 0) {
        UI_Event_OptionUnselected e(this);
        parent->SendUp(&e);
    } else {
        UI_Event_OptionSelected e(this);
        parent->SendUp(&e);
    }
    return true;
}

void UI_Option::SetSelected(bool s)
{
    selected = s ? 1 : 0;
    SetNeedsDisplay();
    std::string line;
    if (TryGetDictValue(attributes, "onClick", &line))
        line += s ? " 1" : " 0";
    else if (!TryGetDictValue(attributes, s ? "onSelect" : "onDeselect", &line))
        return;
    RunCommand(line);
}

void UI_Option::Draw(UI_Batch& batch, const LRV_Rect&)
{
    const char* suffix = selected ? UI_SUFFIX_SELECTED : hover ? UI_SUFFIX_HOVERED : UI_SUFFIX_NONE;
    if (suffix != stateSuffix) {
        stateSuffix = suffix;
        background.bgColor = UI_GetStateColor(attributes, "bgColor", suffix);
        textStyle.color = UI_GetStateColor(attributes, "textColor", suffix);
    }
    batch.DrawBox(background, frame);
    batch.DrawText(textStyle, frame, text, 0, -1, true);
}
