/*
 * Ties panel visibility to option selection through the option's word list, calling SetHidden only
 * on views whose state has to change.
 */
#include "ui/option_group_delegates.h"

#include "ui/named_views.h"

void UI_OptionGroupControlDelegate_View::Select(UI_Option* option)
{
    // A hidden tab bar (the other mode's) shows none of its panels.
    if (!option || !widget || !widget->window || widget->hidden)
        return;
    UI_ForEachNamedView(widget, GetDictValue(option->attributes, "view"), [](UI_View* v) {
        if (v->hidden)
            v->SetHidden(false);
    });
}

void UI_OptionGroupControlDelegate_View::Deselect(UI_Option* option)
{
    // Unlike Select, this does not test widget->hidden, so a hidden bar still hides panels.
    if (!option || !widget || !widget->window)
        return;
    UI_ForEachNamedView(widget, GetDictValue(option->attributes, "view"), [](UI_View* v) {
        if (!v->hidden)
            v->SetHidden(true);
    });
}
