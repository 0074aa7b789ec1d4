/*
 * Keeps one selection among the collected options, along two paths. Programmatic selection writes
 * the flags directly and calls the delegate's Select and Deselect. A user's press arrives in
 * OnEvent and goes through the options' SetSelected, so their commands run, and then to the
 * delegate's OnOptionSelected and OnOptionDeselected.
 */
#include "ui/option_group.h"

#include <algorithm>

#include "base/text.h"
#include "ui/batch.h"
#include "ui/option_group_delegates.h"
#include "ui/rect.h"

const LRV_ClassInfo UI_OptionGroup::classInfo{"UI_OptionGroup", &UI_Group::classInfo};

UI_OptionGroup::UI_OptionGroup()
{
    masked = true;
}

UI_OptionGroup::~UI_OptionGroup() = default;

void UI_OptionGroup::SetAttributes(const LRV_Dict& map)
{
    UI_Group::SetAttributes(map);
    ApplySelection(map);
    if (controlDelegate)
        controlDelegate->SetAttributes(map);
}

void UI_OptionGroup::OnInit()
{
    ApplySelection(attributes);
}

void UI_OptionGroup::ApplySelection(const LRV_Dict& map)
{
    std::string text;
    if (TryGetDictValue(map, "value", &text))
        SelectById(text);
    int index;
    // An index out of range clears the selection: with three options, 2 selects the last, while 3
    // or -1 selects none.
    if (TryGetDictValue(map, "index", &text) && ParseInt(text, &index))
        SetSelection(index >= 0 && size_t(index) < options.size() ? options[size_t(index)] : nullptr);
}

void UI_OptionGroup::SelectById(const std::string& id)
{
    UI_Option* found = nullptr;
    for (UI_Option* o : options)
        if (GetDictValue(o->attributes, "select_id") == id) {
            found = o;
            break;
        }
    SetSelection(found);
}

void UI_OptionGroup::SetSelection(UI_Option* option)
{
    selected = option;
    // The local copy keeps the delegate alive even if a callback replaces controlDelegate.
    const std::shared_ptr<UI_OptionGroupControlDelegate> d = controlDelegate;
    for (UI_Option* o : options) {
        if (o == option)
            continue;
        // Deselect goes to the other options whether or not they were selected, so panels that
        // start out visible get hidden too. Select follows after the loop, so a panel shared with
        // the new option can be shown again.
        o->selected = 0;
        o->SetNeedsDisplay();
        if (d)
            d->Deselect(o);
    }
    if (option) {
        option->selected = 1;
        option->SetNeedsDisplay();
    }
    if (d)
        d->Select(option);
}

void UI_OptionGroup::OnOptionSelected(UI_Option* option)
{
    const std::shared_ptr<UI_View> self = weak_from_this().lock();
    const std::shared_ptr<UI_OptionGroupControlDelegate> d = controlDelegate;
    // Set before any command runs, so a command that looks at the group finds the new option
    // already current.
    selected = option;
    // Commands may change the options: walk a copy.
    const std::vector<UI_Option*> all = options;
    for (UI_Option* o : all) {
        if (o == option || o->selected == 0)
            continue;
        o->SetSelected(false);
        if (d)
            d->OnOptionDeselected(o);
    }
    // A press on an option that is already selected stops here: its command does not run again.
    if (!option || option->selected != 0)
        return;
    option->SetSelected(true);
    if (d)
        d->OnOptionSelected(option);
    const std::string id = GetDictValue(option->attributes, "select_id");
    if (id.empty())
        return;
    SetAttribute("value", id);
    std::string line;
    if (TryGetDictValue(attributes, "onSelect", &line))
        RunCommand(line + " " + id);
}

void UI_OptionGroup::OnOptionUnselected()
{
    UI_Option* option = selected;
    if (option) {
        const std::shared_ptr<UI_View> self = weak_from_this().lock();
        option->SetSelected(false);
        if (controlDelegate)
            controlDelegate->OnOptionDeselected(option);
        // Matches OnOptionSelected, which publishes "value" only for an option with a select_id.
        if (!GetDictValue(option->attributes, "select_id").empty())
            SetAttribute("value", "");
    }
    selected = nullptr;
}

void UI_OptionGroup::OnEvent(UI_Event* event)
{
    if (!event)
        return;
    if (auto* e = UI_EventCast<UI_Event_OptionSelected>(event)) {
        // A sender that is not a UI_Option becomes null, which deselects the current options and
        // selects nothing.
        OnOptionSelected(IsKindOf<UI_Option>(e->option) ? static_cast<UI_Option*>(e->option) : nullptr);
        event->unhandled = false;
        return;
    }
    if (UI_EventCast<UI_Event_OptionUnselected>(event)) {
        OnOptionUnselected();
        event->unhandled = false;
        return;
    }
    UI_Group::OnEvent(event);
}

void UI_OptionGroup::RemoveChild(UI_View* child)
{
    // Options leaving with the child must not stay behind as pointers.
    auto below = [child](const UI_View* v) {
        for (; v; v = v->parent)
            if (v == child)
                return true;
        return false;
    };
    if (selected && below(selected))
        selected = nullptr;
    options.erase(std::remove_if(options.begin(), options.end(), below), options.end());
    // Comes last because the test above climbs parent links, which must still join the options to
    // the child.
    UI_Group::RemoveChild(child);
}

void UI_OptionGroup::Draw(UI_Batch& batch, const LRV_Rect& clipRect)
{
    if (hidden || UI_RectIsEmpty(UI_IntersectRect(clipRect, frame)))
        return;
    batch.DrawBox(box, frame);
    UI_Group::Draw(batch, clipRect);
}
